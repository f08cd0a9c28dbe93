#!/usr/bin/env bash
# Builds Velmora (RelWithDebInfo, build/), runs every benchmark and prints one table of the
# figures with their goals:
#   - in-process costs (Google Benchmark, build/bench/velmora_clients_bench), beside the same work
#     done by a Python peer on the same answer files (bench/peer/velmora_peer.py); goals: signing
#     at least 10 times and each parse at least 5 times faster than the peer (CPU time)
#   - a search through the main window's logic against its two raw requests, at 0 and 20 ms of
#     added latency (build/bench/velmora_search_bench); goal at 20 ms: at most 1.05 times
#   - start-up to the first results page painted, and the peak memory of the whole process
#     tree, against a minimal Qt WebEngine program (bench/startup.sh); goals: at most 1.3 and
#     1.2 times
#   scripts/bench.sh [RUNS]    RUNS: timed runs of each start-up program (default 10)
set -euo pipefail
cd "$(dirname "$0")/.."

runs="${1:-10}"
bash scripts/install-deps.sh
bash scripts/build.sh
build=build

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

echo "Running the in-process benchmarks..." >&2
"$build/bench/velmora_clients_bench" --benchmark_format=csv >"$work/clients.csv" 2>/dev/null
echo "Running the Python peer..." >&2
python3 bench/peer/velmora_peer.py >"$work/peer.csv"
"$build/bench/velmora_clients_bench" --dump >"$work/clients.dump"
python3 bench/peer/velmora_peer.py --dump >"$work/peer.dump"
echo "Running the search benchmark..." >&2
"$build/bench/velmora_search_bench" --benchmark_format=csv >"$work/search.csv" 2>/dev/null
echo "Running the start-up benchmark..." >&2
bash bench/startup.sh "$build" "$runs" >"$work/startup.txt"

# Google Benchmark's csv: name,iterations,real_time,cpu_time,time_unit,...,then the counters.
# The in-process figures are CPU times, as the peer's are, so that the machine's load does not
# tilt the ratio.
clients() { # benchmark name -> its CPU time in microseconds
    awk -F, -v n="\"$1\"" '$1 == n {
        scale = $5 == "ns" ? 0.001 : $5 == "ms" ? 1000 : 1
        printf "%.2f", $4 * scale }' "$work/clients.csv"
}
peer() { awk -F, -v n="$1" '$1 == n { printf "%.2f", $2 }' "$work/peer.csv"; }
search() { # latency, column (search_ms raw_ms ratio) -> value
    awk -F, -v lat="latency_ms:$1/" -v col="\"$2\"" '
        NR == 1 { for (i = 1; i <= NF; i++) if ($i == col) c = i; next }
        index($1, lat) { printf "%.3g", $c }' "$work/search.csv"
}
startup() { sed -n "s/^$1=//p" "$work/startup.txt"; }
ratio() { [ -n "$1" ] && [ -n "$2" ] && awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
met() { # value, limit
    if [ -z "$1" ]; then echo "not measured"; else
        awk -v v="$1" -v l="$2" 'BEGIN { print (v <= l ? "met" : "MISSED") }'
    fi
}
met_at_least() { # value, floor
    if [ -z "$1" ]; then echo "not measured"; else
        awk -v v="$1" -v l="$2" 'BEGIN { print (v >= l ? "met" : "MISSED") }'
    fi
}

row() { printf "| %-62s | %-14s | %-7s | %-12s |\n" "$1" "$2" "$3" "$4"; }
echo
echo "Velmora benchmarks, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo
row "Figure" "Value" "Goal" "Result"
row "$(printf '%062d' 0 | tr 0 -)" "--------------" "-------" "------------"
for figure in "BuildAndSignItemSearchRequest:Build and sign an item-search request:10" \
    "ParseFortyItemAnswer:Parse a 40-item answer:5" \
    "ParseSixtyFourCategoryAnswer:Parse a 64-category answer:5"; do
    IFS=: read -r name label goal <<<"$figure"
    row "$label" "$(clients "$name") us" "" ""
    row "$label: Python peer" "$(peer "$name") us" "" ""
    r="$(ratio "$(peer "$name")" "$(clients "$name")" || true)"
    row "$label: peer / C++" "${r:-?}" ">= $goal" "$(met_at_least "$r" "$goal")"
done
if cmp -s "$work/clients.dump" "$work/peer.dump"; then same=yes; else same=NO; fi
row "The peer sent the same request and read the same rows" "$same" "yes" "$([ "$same" = yes ] && echo met || echo MISSED)"
row "Build a 40-item page" "$(clients BuildFortyItemPage) us" "" ""
for latency in 0 20; do
    row "Search, ${latency} ms added latency: through the window's logic" "$(search $latency search_ms) ms" "" ""
    row "Search, ${latency} ms added latency: the two raw requests" "$(search $latency raw_ms) ms" "" ""
    if [ "$latency" = 20 ]; then
        r="$(search 20 ratio)"
        row "Search, 20 ms added latency: ratio" "$r" "<= 1.05" "$(met "$r" 1.05)"
    else
        row "Search, 0 ms added latency: ratio" "$(search 0 ratio)" "" ""
    fi
done
for name in program floor; do
    value="$(startup "startup_${name}_ms")"
    sd="$(startup "startup_${name}_sd_ms")"
    row "Start-up to the first results page painted: $name" "${value:-?} ms, sd ${sd:-?}" "" ""
done
r="$(ratio "$(startup startup_program_ms)" "$(startup startup_floor_ms)" || true)"
row "Start-up: program / floor" "${r:-?}" "<= 1.3" "$(met "$r" 1.3)"
for kind in rss pss; do
    label="$(echo "$kind" | tr '[:lower:]' '[:upper:]')"
    row "Peak $label of the process tree: program" "$(startup "${kind}_program_mib") MiB" "" ""
    row "Peak $label of the process tree: floor" "$(startup "${kind}_floor_mib") MiB" "" ""
    r="$(ratio "$(startup "${kind}_program_mib")" "$(startup "${kind}_floor_mib")" || true)"
    row "Peak $label: program / floor" "${r:-?}" "<= 1.2" "$(met "$r" 1.2)"
done
