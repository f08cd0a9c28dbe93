#!/usr/bin/env bash
# Builds the programs and their libraries as a packager's Release build does (-O3, which shows the
# compiler other warnings than the developers' RelWithDebInfo build; no tests or benchmarks, as
# scripts/package.sh), but with warnings as errors, into build-release/. CI runs it so that the
# plain Release build cannot regress; the tests are built and run in the developers' tree.
# Extra arguments go to cmake's configure step.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_WARNINGS_AS_ERRORS=ON \
    -DVELMORA_BUILD_TESTS=OFF -DVELMORA_BUILD_BENCHMARKS=OFF \
    "$@" >/dev/null
cmake --build build-release -j2
