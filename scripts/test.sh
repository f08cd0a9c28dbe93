#!/usr/bin/env bash
# Installs what is missing, builds Velmora and runs every test.
# Extra arguments go to ctest (for example -R Sandbox or -L faults).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
bash scripts/build.sh
ctest --test-dir build --output-on-failure -j2 "$@"
