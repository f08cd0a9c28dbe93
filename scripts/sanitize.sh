#!/usr/bin/env bash
# Builds the core, the sandbox and the controller with a sanitizer and runs their tests.
#   scripts/sanitize.sh address   AddressSanitizer with UndefinedBehaviorSanitizer (build-asan/)
#   scripts/sanitize.sh thread    ThreadSanitizer (build-tsan/)
# Extra arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."

kind="${1:-address}"
shift || true
case "$kind" in
address) dir=build-asan sanitizers=address,undefined ;;
thread) dir=build-tsan sanitizers=thread ;;
*) echo "usage: $0 address|thread [ctest arguments]" >&2; exit 2 ;;
esac

bash scripts/install-deps.sh
# -O1 with line tables only (-g1): the sanitizers' own advice for useful reports, and far quicker
# to build than the developers' -O2 -g.
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_SANITIZE="$sanitizers" \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
    -DVELMORA_WARNINGS_AS_ERRORS=ON \
    -DVELMORA_BUILD_WINDOW=OFF -DVELMORA_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$dir" -j2
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/scripts/tsan.supp"
ctest --test-dir "$dir" --output-on-failure -j2 "$@"
