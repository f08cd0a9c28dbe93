#!/usr/bin/env bash
# Builds everything as a user's or packager's Release build does (-O3, which shows the compiler
# other warnings than the developers' RelWithDebInfo build), but with warnings as errors, into
# build-release/. CI runs it so that the plain Release build cannot regress.
# Extra arguments go to cmake's configure step.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_WARNINGS_AS_ERRORS=ON \
    "$@" >/dev/null
cmake --build build-release -j2
