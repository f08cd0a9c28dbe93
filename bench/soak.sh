#!/usr/bin/env bash
# A soak of the program's own window: many searches in a row against the sandbox marketplace.
#
#   bench/soak.sh [BUILD_DIR] [SEARCHES]      (default: build, 1000 searches)
#
# Starts the sandbox on the port the build's deployment values name, over https as a demo's own
# sandbox serves (bench/sandbox.sh; VELMORA_BENCH_SCHEME=http for plain http), and runs
# build/bench/soak/velmora_soak against it, trusting its authority as a demo does, which types
# keywords, clicks nodes of the category tree
# and follows the pager's links in turn, timing each search from the click to its results page
# painted and sampling the memory of its whole process tree. Runs under xvfb-run -a (it restarts
# itself there when no display is set), with QTWEBENGINE_DISABLE_SANDBOX=1 as root.
# Prints the soak's key=value lines (milliseconds, MiB, percent) for scripts/bench.sh; fails
# when a search showed no results page.
set -euo pipefail
cd "$(dirname "$0")/.."

build="${1:-build}"
searches="${2:-1000}"
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$build" "$searches"
fi
if [ "$(id -u)" -eq 0 ]; then
    export QTWEBENGINE_DISABLE_SANDBOX=1
fi
# shellcheck source=bench/sandbox.sh
source bench/sandbox.sh

soak="$build/bench/soak/velmora_soak"
if [ ! -x "$soak" ]; then
    echo "soak.sh: $soak is not built" >&2
    exit 1
fi

work="$(mktemp -d)"
cleanup() {
    sandbox_stop
    rm -rf "$work"
}
trap cleanup EXIT
sandbox_start "$build" "$work"
trust=()
if [ -n "$sandbox_ca_file" ]; then
    trust=(--ca-file "$sandbox_ca_file")
fi
"$soak" "$searches" --site-root "$sandbox_site" "${trust[@]}"
