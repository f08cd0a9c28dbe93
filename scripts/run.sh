#!/usr/bin/env bash
# Installs what is missing, builds Velmora and starts it on the bundled sandbox marketplace.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
bash scripts/build.sh
echo "The window is not built yet: only the service clients and the configuration reader exist." >&2
