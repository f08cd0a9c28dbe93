#!/usr/bin/env bash
# Pictures and badges fetched again when the window shows the same results page again.
#
#   bench/repeat.sh [BUILD_DIR]      (default: build)
#
# Runs build/bench/soak/velmora_repeat_search, which brings its own sandbox marketplace, under
# xvfb-run -a (it restarts itself there when no display is set), with QTWEBENGINE_DISABLE_SANDBOX=1
# as root. Prints its key=value lines for scripts/bench.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

build="${1:-build}"
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$build"
fi
if [ "$(id -u)" -eq 0 ]; then
    export QTWEBENGINE_DISABLE_SANDBOX=1
fi
repeat="$build/bench/soak/velmora_repeat_search"
if [ ! -x "$repeat" ]; then
    echo "repeat.sh: $repeat is not built" >&2
    exit 1
fi
"$repeat"
