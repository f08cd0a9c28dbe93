#!/usr/bin/env bash
# Start-up time and peak memory of the program against the floor of its toolkit.
#
#   bench/startup.sh [BUILD_DIR] [RUNS] [LATENCY_MS]      (default: build, 20 runs, 0 ms)
#
# Starts the sandbox marketplace on the port the build's deployment values name, over https as a
# demo's own sandbox serves (bench/sandbox.sh; VELMORA_BENCH_SCHEME=http for plain http), in the
# dialect VELMORA_BENCH_DIALECT names (2010, the default, or today, with today's document), adding
# LATENCY_MS before every answer it gives (gateway, configuration document, pictures, badges: a
# shopper far from the servers), then times with hyperfine, one run of each in turn RUNS times,
# from process start to the first results page shown (loaded, pictures included, and painted):
#   program  the start-up probe (build/bench/velmora_startup_probe): the program's own window,
#            with the compiled deployment values moved to that sandbox as a demo moves them
#            (https, trusting the sandbox's authority), ending at its first results page
#   floor    a minimal QWebEngineView program (bench/floor/) showing the same results page
#            from a file, its pictures from the same sandbox, taking the certificate that the
#            sandbox's authority issued as the program does, ending at the same point; its
#            browser has the program's size and place in an otherwise empty window of the
#            program's size
# and samples the memory of each one's whole process tree (the program and the engine's helper
# processes) every 20 ms, up to 1.5 s after that paint. Runs under xvfb-run -a (it restarts
# itself there when no display is set), with QTWEBENGINE_DISABLE_SANDBOX=1 as root.
# Prints key=value lines (milliseconds, MiB) for scripts/bench.sh; a program that is not built
# is left out.
set -euo pipefail
cd "$(dirname "$0")/.."

build="${1:-build}"
runs="${2:-20}"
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
sandbox_start "$build" "$work" --every-answer-latency-ms "$latency" \
    --dialect "${VELMORA_BENCH_DIALECT:-2010}"
site="$sandbox_site"
trust=()
if [ -n "$sandbox_ca_file" ]; then
    trust=(--ca-file "$sandbox_ca_file")
fi
"$sample" "$site" "${trust[@]}" >"$work/page.html"

# The floor shows the page in a browser of the program's size and place, in a window of the
# program's size (the engine's pictures are composed into the whole window), which one run of the
# program tells; it also warms the caches as the other runs find them.
size=699x596
window=945x681+237+76
names=()
commands=()
if [ -x "$probe" ]; then
    "$probe" --site-root "$site" "${trust[@]}" >"$work/probe" 2>/dev/null
    size="$(sed -n 's/^browser=//p' "$work/probe")"
    window="$(sed -n 's/^window=//p' "$work/probe")"
    names+=(program)
    commands+=("$probe --site-root $site ${trust[*]}")
else
    echo "startup.sh: $probe is not built; timing the floor only" >&2
fi
names+=(floor)
commands+=("$floor $work/page.html --size $size --window $window ${trust[*]}")

# The helper processes of a run that has ended leave within moments; the pause keeps them out
# of the next run. The runs alternate, one of each command per round, so that a drift in the
# machine's speed during the benchmark weighs on both alike.
hyperfine_args=(--prepare "sleep 0.3" --style basic)
for i in "${!names[@]}"; do
    hyperfine_args+=(-n "${names[$i]}" "${commands[$i]}")
done
hyperfine --warmup 2 --runs 1 "${hyperfine_args[@]}" >/dev/null 2>&1
for round in $(seq "$runs"); do
    hyperfine --runs 1 --export-csv "$work/round.csv" "${hyperfine_args[@]}" >/dev/null
    # name,mean,... (seconds)
    awk -F, 'NR > 1 { print $1, $2 }' "$work/round.csv" >>"$work/times"
    echo "startup.sh: round $round of $runs" >&2
done

for name in "${names[@]}"; do
    awk -v n="$name" '$1 == n { print $2 * 1000 }' "$work/times" | sort -n |
        awk -v n="$name" '
            { t[NR] = $1; sum += $1; sumsq += $1 * $1 }
            END {
                mean = sum / NR
                sd = NR > 1 ? sqrt((sumsq - NR * mean * mean) / (NR - 1)) : 0
                median = NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2
                printf "startup_%s_ms=%.0f\nstartup_%s_sd_ms=%.0f\nstartup_%s_median_ms=%.0f\n", n, mean, n, sd, n, median
                printf "startup_%s_min_ms=%.0f\nstartup_%s_max_ms=%.0f\n", n, t[1], n, t[NR]
            }'
done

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
