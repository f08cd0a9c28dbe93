#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and UndefinedBehaviorSanitizer) into
# build-fuzz/ and runs each for a bounded time, starting from the corpus kept in fuzz/corpus/.
#   scripts/fuzz.sh [SECONDS_PER_TARGET] [--update-corpus]
# --update-corpus merges what the run found into fuzz/corpus/, keeping it minimal.
# Crashes are written to build-fuzz/artifacts/ and make the script fail.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=60
update=0
for arg in "$@"; do
    case "$arg" in
    --update-corpus) update=1 ;;
    *) seconds="$arg" ;;
    esac
done

# clang with its compiler runtime (libFuzzer and the sanitizers), of the matching version.
bash scripts/install-deps.sh clang libclang-rt-dev
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVELMORA_BUILD_TESTS=OFF -DVELMORA_BUILD_BENCHMARKS=OFF -DVELMORA_BUILD_WINDOW=OFF \
    -DVELMORA_BUILD_FUZZERS=ON -DVELMORA_SANITIZE=address,undefined -DVELMORA_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build build-fuzz -j2

mkdir -p build-fuzz/artifacts
failed=0
for seeds in fuzz/corpus/*/; do
    target=$(basename "$seeds")
    work="build-fuzz/corpus/$target"
    mkdir -p "$work"
    echo "== $target: ${seconds}s" >&2
    if ! "build-fuzz/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="build-fuzz/artifacts/$target-" -print_final_stats=1 \
        "$work" "$seeds" 2>"build-fuzz/$target.log"; then
        echo "!! $target found a failure: see build-fuzz/$target.log and build-fuzz/artifacts/" >&2
        failed=1
    fi
    grep -E '^stat::number_of_executed_units|^Done' "build-fuzz/$target.log" >&2 || true
    if [ "$update" = 1 ]; then
        "build-fuzz/fuzz/$target" -merge=1 "$seeds" "$work" 2>/dev/null
    fi
done
exit $failed
