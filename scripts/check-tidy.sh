#!/usr/bin/env bash
# Runs clang-tidy (version 14, pinned here: another version has other checks) with the checks of
# .clang-tidy over the project's own sources: the programs' and their libraries', not the tests,
# benchmarks or fuzz targets. Any finding fails it. Builds first (scripts/build.sh), since the
# compile commands and the generated sources come from the build.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh clang-tidy-14
bash scripts/build.sh >/dev/null

mapfile -t sources < <(git ls-files 'app/*.cpp' 'checker/*.cpp' 'cli/*.cpp' 'clients/*.cpp' \
    'common/*.cpp' 'config/*.cpp' 'controller/*.cpp' 'relay/*.cpp' 'sandbox/*.cpp' 'window/*.cpp')
echo "clang-tidy: checking ${#sources[@]} sources" >&2
if ! run-clang-tidy-14 -clang-tidy-binary clang-tidy-14 -p build -j 2 -quiet "${sources[@]}" \
    >build/clang-tidy.log 2>&1; then
    grep -E 'error:|warning:' build/clang-tidy.log | grep -v 'warnings generated' >&2 || true
    echo "check-tidy.sh: clang-tidy found faults (the whole report: build/clang-tidy.log)" >&2
    exit 1
fi
echo "clang-tidy: no findings" >&2
