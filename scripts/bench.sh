#!/usr/bin/env bash
# Builds Velmora (RelWithDebInfo, build/), runs every benchmark and prints one table of the
# figures with their goals:
#   - in-process costs (Google Benchmark, build/bench/velmora_clients_bench), beside the same work
#     done by a Python peer on the same answer files (bench/peer/velmora_peer.py); goals: signing
#     at least 10 times and each parse (the XML answers, and today's JSON answer against Python's
#     json module) at least 5 times faster than the peer (CPU time)
#   - a search through the main window's logic against its two raw requests, at 0, 20 and 100 ms
#     of added latency (build/bench/velmora_search_bench); goals: at most 1.25 times at 0 ms,
#     1.05 times at 20 and 100 ms; and the same on today's gateway with today's document, where a
#     search is the one item search (0 and 20 ms; the same goals); the sandbox runs on a processor
#     of its own, as a gateway on another machine would
#   - the bytes a search's two answers take on the wire, compressed as the program asks for them
#     against uncompressed; goal: at most a quarter
#   - a search that follows another over https, with 100 ms before each answer and 200 ms on each
#     new connection; goal: at most 1.1 times its two answers' 200 ms (both connections kept)
#   - start-up to the first results page shown, against a minimal Qt WebEngine program, at 0 and
#     100 ms added to every answer (bench/startup.sh); goals: at most 1.05 and 1.15 times; and
#     the peak memory of the whole process tree (at 0 ms), at most 1.2 times; and the program's
#     start-up on today's gateway with today's document against on 2010's, at most 1.05 times;
#     and, at 100 ms added to every answer on each gateway, what the program takes beyond the
#     floor against the answers that must follow one another (the floor pays none): 2010's
#     document, item search and seller lookup (3 x 100 ms), today's document and item search
#     (2 x 100 ms); goal: at most those plus 5 %; the same start-up through the window's logic
#     alone, to the first results page handed to a fake window (build/bench/velmora_search_bench),
#     against those answers; goal: at most those plus 5 %
#   - a soak of the window through many searches (bench/soak.sh); goals: no search without its
#     results page, and the memory grows from a tenth of the way to the end by at most the bound
#     of the browser's cache of pictures plus 5 % of what it was a tenth of the way in
#   - the pictures and badges fetched when the window shows the same results page again
#     (bench/repeat.sh); goal: none
#   - the peak memory of the whole process tree for a search whose answer holds forty items
#     with 8,000,000 '"' in their titles and nicks, against an ordinary search (bench/hostile.sh);
#     goal: at most 1.2 times; and the same for an answer of four items whose links are
#     2,090,000 characters each, on 2010's gateway (XML) and on today's (JSON, against today's
#     ordinary search)
#   - the relay (bench/relay.sh, the sandbox as its gateway): an item search through the relay,
#     its cache off, against the same search sent signed to the gateway, 64 connections, the
#     sandbox on a processor of its own as a gateway on another machine; goals:
#     a median at most 0.3 ms and a 99th percentile at most 2 ms longer; a 20 KB answer from the
#     relay's cache against nginx serving the same bytes as a file, 64 kept connections; goal:
#     at least half nginx's requests per second; the relay's resident memory with 1,000 kept
#     connections; goal: at most 64 MiB above its cache's bound; and 1,000 identical searches at
#     once while the gateway takes 500 ms; goals: one gateway call and 1,000 answers
#   scripts/bench.sh [RUNS] [SEARCHES]    RUNS: timed runs of each start-up program (default
#                                         20); SEARCHES: the soak's searches (default 1000)
set -euo pipefail
cd "$(dirname "$0")/.."

runs="${1:-20}"
searches="${2:-1000}"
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
# One run per benchmark: the csv format wants the same counters in every row of a run. The
# searches' ratios move by a few hundredths from one run to the next on a loaded machine (a
# virtual machine's processors change speed from moment to moment), so each is the median of five
# runs.
for bench in SearchOverhead:search:5 TodaySearchOverhead:today:5 SearchWireBytes:wire:1 \
    SecondSearchOverHttps:reuse:1 StartUp:startup-logic:5 TodayStartUp:today-startup-logic:5; do
    IFS=: read -r name file repetitions <<<"$bench"
    "$build/bench/velmora_search_bench" --benchmark_format=csv --benchmark_filter="^$name/" \
        --benchmark_repetitions="$repetitions" --benchmark_report_aggregates_only=true \
        >"$work/$file.csv" 2>/dev/null
done
for latency in 0 100; do
    echo "Running the start-up benchmark at $latency ms..." >&2
    bash bench/startup.sh "$build" "$runs" "$latency" >"$work/startup-$latency.txt"
done
echo "Running the start-up benchmark on today's gateway..." >&2
VELMORA_BENCH_DIALECT=today bash bench/startup.sh "$build" "$runs" 0 >"$work/startup-today.txt"
echo "Running the start-up benchmark on today's gateway at 100 ms..." >&2
VELMORA_BENCH_DIALECT=today bash bench/startup.sh "$build" "$runs" 100 >"$work/startup-today-100.txt"
echo "Running the page shown again..." >&2
bash bench/repeat.sh "$build" >"$work/repeat.txt" || true
echo "Running the hostile answer..." >&2
bash bench/hostile.sh "$build" >"$work/hostile.txt" || true
echo "Running the relay..." >&2
bash bench/relay.sh "$build" >"$work/relay.txt" || true
echo "Running the soak ($searches searches)..." >&2
# A soak with failed searches still reports its figures: the table marks them.
bash bench/soak.sh "$build" "$searches" >"$work/soak.txt" || true

# Google Benchmark's csv: name,iterations,real_time,cpu_time,time_unit,...,then the counters.
# The in-process figures are CPU times, as the peer's are, so that the machine's load does not
# tilt the ratio.
clients() { # benchmark name -> its CPU time in microseconds
    awk -F, -v n="\"$1\"" '$1 == n {
        scale = $5 == "ns" ? 0.001 : $5 == "ms" ? 1000 : 1
        printf "%.2f", $4 * scale }' "$work/clients.csv"
}
peer() { awk -F, -v n="$1" '$1 == n { printf "%.2f", $2 }' "$work/peer.csv"; }
search() { # latency, column (search_ms raw_ms ratio)[, run: search or today] -> its median
    awk -F, -v lat="latency_ms:$1/" -v col="\"$2\"" '
        NR == 1 { for (i = 1; i <= NF; i++) if ($i == col) c = i; next }
        index($1, lat) && $1 ~ /_median"$/ { printf "%.3g", $c }' "$work/${3:-search}.csv"
}
counter() { # csv file, column -> the value in its one row
    awk -F, -v col="\"$2\"" '
        NR == 1 { for (i = 1; i <= NF; i++) if ($i == col) c = i; next }
        c && NR == 2 { printf "%s", $c }' "$work/$1.csv"
}
startup() { sed -n "s/^$2=//p" "$work/startup-$1.txt"; } # latency, key -> value
soak() { sed -n "s/^soak_$1=//p" "$work/soak.txt"; }
repeat() { sed -n "s/^repeat_$1=//p" "$work/repeat.txt"; }
hostile() { sed -n "s/^hostile_$1=//p" "$work/hostile.txt"; }
relay() { sed -n "s/^relay_$1=//p" "$work/relay.txt"; }
ratio() { [ -n "$1" ] && [ -n "$2" ] && awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
difference() { [ -n "$1" ] && [ -n "$2" ] && awk -v a="$1" -v b="$2" 'BEGIN { printf "%.0f", a - b }'; }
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

row() { printf "| %-62s | %-16s | %-10s | %-12s |\n" "$1" "$2" "$3" "$4"; }
echo
echo "Velmora benchmarks, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo
row "Figure" "Value" "Goal" "Result"
row "$(printf '%062d' 0 | tr 0 -)" "----------------" "----------" "------------"
for figure in "BuildAndSignItemSearchRequest:Build and sign an item-search request:10" \
    "ParseFortyItemAnswer:Parse a 40-item answer:5" \
    "ParseFortyItemJsonAnswer:Parse a 40-item JSON answer (today's):5" \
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
for goal in 0:1.25 20:1.05 100:1.05; do
    IFS=: read -r latency limit <<<"$goal"
    row "Search, ${latency} ms added latency: through the window's logic" "$(search "$latency" search_ms) ms" "" ""
    row "Search, ${latency} ms added latency: the two raw requests" "$(search "$latency" raw_ms) ms" "" ""
    r="$(search "$latency" ratio)"
    row "Search, ${latency} ms added latency: ratio" "$r" "<= $limit" "$(met "$r" "$limit")"
done
for goal in 0:1.25 20:1.05; do
    IFS=: read -r latency limit <<<"$goal"
    row "Today's gateway, ${latency} ms: search through the window's logic" "$(search "$latency" search_ms today) ms" "" ""
    row "Today's gateway, ${latency} ms: the one raw request" "$(search "$latency" raw_ms today) ms" "" ""
    r="$(search "$latency" ratio today)"
    row "Today's gateway, ${latency} ms: ratio" "$r" "<= $limit" "$(met "$r" "$limit")"
done
row "Bytes on the wire of one search's two answers: uncompressed" "$(counter wire plain_bytes) B" "" ""
row "Bytes on the wire of one search's two answers: compressed" "$(counter wire compressed_bytes) B" "" ""
r="$(counter wire ratio)"
row "Bytes on the wire: compressed / uncompressed" "$r" "<= 0.25" "$(met "$r" 0.25)"
row "Second search over https (100 ms per answer, 200 per connection)" "$(counter reuse search_ms) ms" "" ""
row "  new connections per search" "$(counter reuse new_connections)" "" ""
r="$(counter reuse ratio)"
row "  search / its two answers' 200 ms" "$r" "<= 1.1" "$(met "$r" 1.1)"
for goal in 0:1.05 100:1.15; do
    IFS=: read -r latency limit <<<"$goal"
    for name in program floor; do
        value="$(startup "$latency" "startup_${name}_ms")"
        sd="$(startup "$latency" "startup_${name}_sd_ms")"
        row "Start-up, ${latency} ms added latency: $name" "${value:-?} ms, sd ${sd:-?}" "" ""
    done
    r="$(ratio "$(startup "$latency" startup_program_ms)" "$(startup "$latency" startup_floor_ms)" || true)"
    row "Start-up, ${latency} ms added latency: program / floor" "${r:-?}" "<= $limit" "$(met "$r" "$limit")"
done
# The answers a start-up cannot overlap, at 100 ms each: what the program takes beyond the floor.
for dialect in "100:3:2010's" "today-100:2:today's"; do
    IFS=: read -r file answers label <<<"$dialect"
    over="$(difference "$(startup "$file" startup_program_ms)" "$(startup "$file" startup_floor_ms)" || true)"
    limit="$(awk -v n="$answers" 'BEGIN { printf "%.0f", n * 100 * 1.05 }')"
    row "Start-up, 100 ms, ${label} gateway: program - floor ($answers answers)" "${over:-?} ms" "<= $limit ms" "$(met "$over" "$limit")"
done
for dialect in "startup-logic:3:2010's" "today-startup-logic:2:today's"; do
    IFS=: read -r file answers label <<<"$dialect"
    value="$(search 100 startup_ms "$file")"
    limit="$(awk -v n="$answers" 'BEGIN { printf "%.0f", n * 100 * 1.05 }')"
    row "Start-up, 100 ms, ${label} gateway: the window's logic alone" "${value:-?} ms" "<= $limit ms" "$(met "$value" "$limit")"
done
row "Start-up on today's gateway, 0 ms: program" "$(startup today startup_program_ms) ms, sd $(startup today startup_program_sd_ms)" "" ""
r="$(ratio "$(startup today startup_program_ms)" "$(startup 0 startup_program_ms)" || true)"
row "Start-up: today's gateway / 2010's" "${r:-?}" "<= 1.05" "$(met "$r" 1.05)"
for kind in rss pss; do
    label="$(echo "$kind" | tr '[:lower:]' '[:upper:]')"
    program="$(startup 0 "${kind}_program_mib")"
    floor="$(startup 0 "${kind}_floor_mib")"
    row "Peak $label of the process tree at start-up: program" "$program MiB" "" ""
    row "Peak $label of the process tree at start-up: floor" "$floor MiB" "" ""
    r="$(ratio "$program" "$floor" || true)"
    row "Peak $label at start-up: program / floor" "${r:-?}" "<= 1.2" "$(met "$r" 1.2)"
done
fetched="$(repeat again_fetched)"
row "Pictures and badges fetched for a new page" "$(repeat first_fetched)" "" ""
row "Pictures and badges fetched when the same page is shown again" "${fetched:-?}" "0" "$(met "$fetched" 0)"
for kind in rss pss; do
    label="$(echo "$kind" | tr '[:lower:]' '[:upper:]')"
    ordinary="$(hostile "ordinary_${kind}_mib")"
    huge="$(hostile "huge_${kind}_mib")"
    row "Peak $label of the process tree, one search: ordinary answer" "${ordinary:-?} MiB" "" ""
    row "Peak $label, one search: 40 items with 8,000,000 '\"' in fields" "${huge:-?} MiB" "" ""
    r="$(ratio "$huge" "$ordinary" || true)"
    row "Peak $label, one search: hostile / ordinary" "${r:-?}" "<= 1.2" "$(met "$r" 1.2)"
    for dialect in "ordinary:links:2010's" "today_ordinary:today_links:today's"; do
        IFS=: read -r plain long name <<<"$dialect"
        ordinary="$(hostile "${plain}_${kind}_mib")"
        links="$(hostile "${long}_${kind}_mib")"
        if [ "$plain" != ordinary ]; then
            row "Peak $label, one search on $name gateway: ordinary" "${ordinary:-?} MiB" "" ""
        fi
        row "Peak $label, one search on $name gateway: 4 links of 2,090,000" "${links:-?} MiB" "" ""
        r="$(ratio "$links" "$ordinary" || true)"
        row "Peak $label, $name gateway: long links / ordinary" "${r:-?}" "<= 1.2" "$(met "$r" 1.2)"
    done
done
for kind in direct relayed; do
    row "Relay, item search, cache off, 64 connections: $kind p50/p99" \
        "$(relay "${kind}_p50_ms") / $(relay "${kind}_p99_ms") ms" "" ""
done
added="$(relay added_p50_ms)"
row "Relay: added median (p50) time" "${added:-?} ms" "<= 0.3 ms" "$(met "$added" 0.3)"
added="$(relay added_p99_ms)"
row "Relay: added 99th percentile time" "${added:-?} ms" "<= 2 ms" "$(met "$added" 2)"
row "Relay: added p50 / p99 time on one connection" \
    "$(relay added_one_p50_ms) / $(relay added_one_p99_ms) ms" "" ""
row "Relay: its processor time per relayed search" "$(relay cpu_ms_per_search) ms" "" ""
row "Relay: socket errors, failed answers (relay / sandbox, nginx)" \
    "$(relay errors) / $(relay other_errors)" "" ""
row "Relay, 20 KB answer from its cache, 64 kept connections" "$(relay cached_rps) req/s" "" ""
row "nginx, the same 20 KB as a static file" "$(relay nginx_rps) req/s" "" ""
r="$(relay cached_ratio)"
row "Relay's cache / nginx" "${r:-?}" ">= 0.5" "$(met_at_least "$r" 0.5)"
row "Relay: RSS with $(relay held_open) of 1000 connections kept" "$(relay rss_mib) MiB" "" ""
above="$(relay rss_above_cache_mib)"
row "Relay: RSS above its cache's bound ($(relay cache_bound_mib) MiB)" "${above:-?} MiB" \
    "<= 64 MiB" "$(met "$above" 64)"
calls="$(relay burst_gateway_calls)"
row "Relay: gateway calls for 1000 identical searches at once" "${calls:-?}" "1" \
    "$([ -n "$calls" ] && [ "$calls" -eq 1 ] && echo met || echo MISSED)"
answers="$(relay burst_answers)"
row "Relay: answers to those 1000 searches" "${answers:-?}" "1000" \
    "$([ -n "$answers" ] && [ "$answers" -eq 1000 ] && echo met || echo MISSED)"
failed="$(soak failed)"
row "Soak, $(soak searches) searches: searches without a results page" "${failed:-?}" "0" "$(met "$failed" 0)"
row "Soak: click to results page painted, median" "$(soak median_ms) ms" "" ""
row "Soak: click to results page painted, 99th percentile" "$(soak p99_ms) ms" "" ""
for kind in rss pss; do
    label="$(echo "$kind" | tr '[:lower:]' '[:upper:]')"
    row "Soak: peak $label of the process tree" "$(soak "peak_${kind}_mib") MiB" "" ""
    # The growth may use up the cache of pictures, which is bounded, and 5 % besides.
    growth="$(soak "${kind}_growth_mib")"
    limit="$(awk -v c="$(soak cache_bound_mib)" -v e="$(soak "early_${kind}_mib")" \
        'BEGIN { if (c != "" && e != "") printf "%.0f", c + 0.05 * e }')"
    row "Soak: $label growth, search $(soak early_search) to $(soak searches) (cache $(soak cache_bound_mib) MiB + 5 %)" \
        "${growth:-?} MiB, $(soak "${kind}_growth_pct") %" "<= ${limit:-?} MiB" \
        "$([ -n "$limit" ] && met "$growth" "$limit" || echo "not measured")"
done
