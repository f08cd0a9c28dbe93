#!/usr/bin/env bash
# Start-up time and peak memory of the program against the floor of its toolkit.
#
#   bench/startup.sh [BUILD_DIR] [RUNS] [LATENCY_MS]      (default: build, 10 runs, 0 ms)
#
# Starts the sandbox marketplace on the port the build's deployment values name, adding
# LATENCY_MS before every answer it gives (gateway, configuration document, pictures, badges: a
# shopper far from the servers), then times with hyperfine, from process start to the first
# results page shown (loaded, pictures included, and painted):
#   program  the start-up probe (build/bench/velmora_startup_probe): the program's own window,
#            with the compiled deployment values, ending at its first results page
#   floor    a minimal QWebEngineView program (bench/floor/) showing the same results page
#            from a file, its pictures from the same sandbox, ending at the same point
# and samples the memory of each one's whole process tree (the program and the engine's helper
# processes) every 20 ms, up to 1.5 s after that paint. Runs under xvfb-run -a (it restarts
# itself there when no display is set), with QTWEBENGINE_DISABLE_SANDBOX=1 as root.
# Prints key=value lines (milliseconds, MiB) for scripts/bench.sh; a program that is not built
# is left out.
set -euo pipefail
cd "$(dirname "$0")/.."

build="${1:-build}"
runs="${2:-10}"
latency="${3:-0}"
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$build" "$runs" "$latency"
fi
if [ "$(id -u)" -eq 0 ]; then
    export QTWEBENGINE_DISABLE_SANDBOX=1
fi
# shellcheck source=bench/sandbox.sh
source bench/sandbox.sh

sample="$build/bench/velmora_page_sample"
floor="$build/bench/floor/velmora_floor"
probe="$build/bench/velmora_startup_probe"
memory="$build/bench/velmora_tree_memory"
for tool in "$sample" "$floor" "$memory"; do
    if [ ! -x "$tool" ]; then
        echo "startup.sh: $tool is not built" >&2
        exit 1
    fi
done

work="$(mktemp -d)"
cleanup() {
    sandbox_stop
    rm -rf "$work"
}
trap cleanup EXIT
sandbox_start "$build" "$work" --every-answer-latency-ms "$latency"
site="$sandbox_site"
"$sample" "$site" >"$work/page.html"

# The floor shows the page in a browser of the program's size, which one run of the program
# tells (it also warms the caches as the other runs find them).
size=699x596
names=()
commands=()
if [ -x "$probe" ]; then
    size="$("$probe" 2>/dev/null | sed -n 's/^browser=//p')"
    names+=(program)
    commands+=("$probe")
else
    echo "startup.sh: $probe is not built; timing the floor only" >&2
fi
names+=(floor)
commands+=("$floor $work/page.html --size $size")

# The helper processes of a run that has ended leave within moments; the pause keeps them out
# of the next run.
hyperfine_args=(--warmup 2 --runs "$runs" --prepare "sleep 0.3" --export-csv "$work/times.csv"
    --style basic)
for i in "${!names[@]}"; do
    hyperfine_args+=(-n "${names[$i]}" "${commands[$i]}")
done
hyperfine "${hyperfine_args[@]}" >&2

# name,mean,stddev,median,user,system,min,max (seconds)
while IFS=, read -r name mean stddev median _ _ min max; do
    [ "$name" = command ] && continue
    awk -v n="$name" -v mean="$mean" -v sd="$stddev" -v med="$median" -v lo="$min" -v hi="$max" \
        'BEGIN { printf "startup_%s_ms=%.0f startup_%s_sd_ms=%.0f startup_%s_median_ms=%.0f startup_%s_min_ms=%.0f startup_%s_max_ms=%.0f\n",
                 n, mean * 1000, n, sd * 1000, n, med * 1000, n, lo * 1000, n, hi * 1000 }' |
        tr ' ' '\n'
done <"$work/times.csv"

# Peak memory: the median of three runs each.
for i in "${!names[@]}"; do
    name="${names[$i]}"
    for _ in 1 2 3; do
        # shellcheck disable=SC2086
        "$memory" ${commands[$i]} --hold 1500 2>/dev/null | tail -n 1
        sleep 0.3
    done >"$work/memory-$name"
    sed -n 's/.*peak_rss_kib=\([0-9]*\).*/\1/p' "$work/memory-$name" | sort -n | sed -n 2p |
        awk -v n="$name" '{ printf "rss_%s_mib=%.0f\n", n, $1 / 1024 }'
    sed -n 's/.*peak_pss_kib=\([0-9]*\).*/\1/p' "$work/memory-$name" | sort -n | sed -n 2p |
        awk -v n="$name" '{ printf "pss_%s_mib=%.0f\n", n, $1 / 1024 }'
done
