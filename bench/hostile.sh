#!/usr/bin/env bash
# Peak memory of a search whose answer is hostile, against an ordinary one.
#
#   bench/hostile.sh [BUILD_DIR] [RUNS]      (default: build, 3 runs of each)
#
# Runs the program's start-up probe (build/bench/velmora_startup_probe: the program's own window,
# ending at its first results page, which the start-up search brings) under the memory sampler of
# its whole process tree (build/bench/velmora_tree_memory), RUNS times for each kind of search:
#   ordinary        the sandbox as it answers every day (2010's XML answer)
#   huge            its huge-fields fault on the item search: forty items whose titles and nicks
#                   hold 8,000,000 '"' in all, the character that costs the most once escaped on
#                   a page
#   links           its long-links fault on the item search: four items whose links are
#                   2,090,000 characters each, '\'' after the host
#   today_ordinary  today's gateway with today's document (a JSON answer), as it answers
#   today_links     today's gateway with the long-links fault on its item search
# Over https as a demo's own sandbox serves (bench/sandbox.sh). Runs under xvfb-run -a (it
# restarts itself there when no display is set), with QTWEBENGINE_DISABLE_SANDBOX=1 as root.
# Prints key=value lines for scripts/bench.sh: the median peaks in MiB of each kind of search
# (hostile_KIND_rss_mib and hostile_KIND_pss_mib, KIND as above); a kind whose runs did not all
# end at a results page prints nothing.
set -euo pipefail
cd "$(dirname "$0")/.."

build="${1:-build}"
runs="${2:-3}"
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$build" "$runs"
fi
if [ "$(id -u)" -eq 0 ]; then
    export QTWEBENGINE_DISABLE_SANDBOX=1
fi
# shellcheck source=bench/sandbox.sh
source bench/sandbox.sh

probe="$build/bench/velmora_startup_probe"
memory="$build/bench/velmora_tree_memory"
for tool in "$probe" "$memory"; do
    if [ ! -x "$tool" ]; then
        echo "hostile.sh: $tool is not built" >&2
        exit 1
    fi
done

work="$(mktemp -d)"
cleanup() {
    sandbox_stop
    rm -rf "$work"
}
trap cleanup EXIT

for kind in ordinary huge links today_ordinary today_links; do
    dialect=2010
    items=taobao.taobaoke.items.get
    if [[ "$kind" == today_* ]]; then
        dialect=today
        items=taobao.tbk.dg.material.optional
    fi
    faults=()
    case "$kind" in
    huge) faults=(--huge-fields "$items") ;;
    *links) faults=(--long-links "$items") ;;
    esac
    # A sandbox of its own, in a folder of its own: the start waits for its port file.
    mkdir "$work/$kind-sandbox"
    sandbox_start "$build" "$work/$kind-sandbox" --dialect "$dialect" "${faults[@]}"
    trust=()
    if [ -n "$sandbox_ca_file" ]; then
        trust=(--ca-file "$sandbox_ca_file")
    fi
    for _ in $(seq "$runs"); do
        # The probe holds 1.5 s after the paint, so that the sampler sees the memory settle.
        "$memory" "$probe" --site-root "$sandbox_site" "${trust[@]}" --hold 1500 2>/dev/null |
            tail -n 1
        sleep 0.3
    done >"$work/$kind"
    sandbox_stop
    echo "hostile.sh: $kind searches done" >&2
    # A run that ended without its results page (exit status 1) counts for nothing.
    if [ "$(grep -c ' exit=0$' "$work/$kind")" -ne "$runs" ]; then
        echo "hostile.sh: not every $kind run showed its results page:" >&2
        cat "$work/$kind" >&2
        continue
    fi
    for figure in rss pss; do
        sed -n "s/.*peak_${figure}_kib=\([0-9]*\).*/\1/p" "$work/$kind" | sort -n |
            awk -v k="$kind" -v f="$figure" '{ v[NR] = $1 }
                END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
                      printf "hostile_%s_%s_mib=%.0f\n", k, f, m / 1024 }'
    done
done
