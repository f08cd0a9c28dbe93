#!/usr/bin/env bash
# Installs what is missing, builds Velmora and opens its window. A demo build (the default
# deployment values) starts a sandbox marketplace of its own, over https, and stops it when the
# window closes.
#
#   scripts/run.sh [--dialect 2010|today] [--relay] [--screenshot FILE [--after SECONDS]]
#                  [-- SANDBOX OPTIONS...]
#
# --dialect today runs the demo on today's affiliate methods with today's configuration document
# (the default is 2010's). --relay puts the publisher's relay (velmora-relay) in front of the
# sandbox: it holds the secret and signs the window's requests, whose document has none.
# Without a display (no $DISPLAY) the window opens on a virtual one (Xvfb) and stays invisible;
# stop it with Ctrl+C. --screenshot always uses a virtual display: once the first results page
# is shown it waits SECONDS more (default 3) for the pictures, saves a PNG of the window to
# FILE and closes the program. SANDBOX OPTIONS (fault flags, --config-file FILE) go to the
# demo's sandbox.
set -euo pipefail

usage() {
    sed -n '2,19s/^# \{0,1\}//p' "$0"
}

screenshot=""
after=3
dialect=()
relay=()
while [ $# -gt 0 ]; do
    case "$1" in
    --dialect)
        if [ $# -lt 2 ] || ! [[ "$2" =~ ^(2010|today)$ ]]; then
            usage >&2
            exit 2
        fi
        dialect=(--dialect "$2")
        shift 2
        ;;
    --relay)
        relay=(--relay)
        shift
        ;;
    --screenshot)
        [ $# -ge 2 ] || { usage >&2; exit 2; }
        screenshot="$2"
        shift 2
        ;;
    --after)
        if [ $# -lt 2 ] || ! [[ "$2" =~ ^[0-9]+([.][0-9]+)?$ ]]; then
            usage >&2
            exit 2
        fi
        after="$2"
        shift 2
        ;;
    -h | --help)
        usage
        exit 0
        ;;
    --)
        shift
        break
        ;;
    *)
        echo "run.sh: unknown argument: $1" >&2
        usage >&2
        exit 2
        ;;
    esac
done
# A relative FILE names a place in the caller's folder, so it is resolved before leaving it; the
# program runs in the caller's folder too, for the files its sandbox's options name.
if [ -n "$screenshot" ]; then
    screenshot="$(realpath -m "$screenshot")"
fi
caller="$PWD"
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
bash scripts/build.sh

program="$PWD/build/app/velmora"
if [ ! -x "$program" ]; then
    echo "run.sh: the build did not produce app/velmora" >&2
    exit 1
fi

work="$(mktemp -d)"
pids=()
# One after the other, the program first: it closes its window and stops its sandbox while its
# display is still there.
cleanup() {
    local pid
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

if [ -z "${DISPLAY:-}" ] || [ -n "$screenshot" ]; then
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" \
        >"$work/xvfb.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do
        [ -s "$work/display" ] && break
        sleep 0.1
    done
    if [ ! -s "$work/display" ]; then
        echo "run.sh: Xvfb did not start:" >&2
        cat "$work/xvfb.log" >&2
        exit 1
    fi
    DISPLAY=":$(head -n1 "$work/display")"
    export DISPLAY
    unset WAYLAND_DISPLAY
    # Xvfb has no GPU, only Mesa's software GL, which the browser engine refuses for its GPU work
    # once it has looked at it: a page drawn before then tries GPU compositing first, fails with an
    # error line and falls back. Told at its start, the engine draws in software from the first
    # page. The program adds its own switches after these.
    QTWEBENGINE_CHROMIUM_FLAGS="${QTWEBENGINE_CHROMIUM_FLAGS:+$QTWEBENGINE_CHROMIUM_FLAGS }--disable-gpu"
    export QTWEBENGINE_CHROMIUM_FLAGS
    echo "No display in use: running on the virtual display $DISPLAY (Xvfb); nothing is shown." >&2
    if [ -z "$screenshot" ]; then
        echo "Stop with Ctrl+C, or run with --screenshot FILE to see the window." >&2
    fi
fi

# In the background, so that Ctrl+C or a TERM reach the trap while the window is open. The
# program names its sandbox's address and the file of its authority (and its relay's address) on
# stderr.
(cd "$caller" && exec "$program" "${dialect[@]}" "${relay[@]}" "$@") &
program_pid=$!
pids=("$program_pid" "${pids[@]}")
if [ -z "$screenshot" ]; then
    status=0
    wait "$program_pid" || status=$?
    exit "$status"
fi

# The caption reads "VelmoraV7.2 ..." again once the first search has ended. A look at the
# windows that fails (xwininfo, while the program's windows come and go) is followed by the next
# one, where set -e would end the script without a word.
geometry=""
for _ in $(seq 600); do
    kill -0 "$program_pid" 2>/dev/null || { echo "run.sh: the program ended early" >&2; exit 1; }
    geometry="$({ xwininfo -root -tree 2>/dev/null || true; } \
        | sed -n 's/.*"VelmoraV7\.2[^"]*": ("[^)]*) *\([0-9]\+x[0-9]\++[0-9]\++[0-9]\+\) .*/\1/p' \
        | head -n1)"
    [ -n "$geometry" ] && break
    sleep 0.1
done
if [ -z "$geometry" ]; then
    echo "run.sh: the first results page did not appear within a minute" >&2
    exit 1
fi
sleep "$after"
import -window root -crop "$geometry" +repage "$screenshot"
echo "Saved a picture of the window to $screenshot" >&2
