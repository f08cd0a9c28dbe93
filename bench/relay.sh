#!/usr/bin/env bash
# What velmora-relay costs in front of the gateway, on 127.0.0.1 with the sandbox as the gateway
# (its 2010 dialect, plain http):
#   1. the added time of a relayed item search over the direct one, the relay's cache off:
#      wrk -t2 -c64 -d10s --latency on item searches sent signed to the sandbox and unsigned
#      through the relay (--cache-bytes 0 --rate 0 --quiet), each asking for a compressed answer
#      as the program does, the two taking turns ROUNDS times,
#      and the same on one connection;
#      the searches differ only in the affiliate nick, 1,000 of them in turn, so that no two under
#      way are the same and each relayed one is a gateway call of its own (the relay answers
#      identical searches under way with one call); the sandbox stands in for a gateway on another
#      machine and runs on a processor of its own, wrk and the relay on the rest (sharing every
#      processor, the three saturate them and the added median is the relay's processor time,
#      also printed, queued 64 deep); under the 64 connections the sandbox's own tail (a thread
#      per connection on its one processor) sets the direct 99th percentile, where the relay
#      reaches it over its 8 kept connections; the run on one connection shows the relay's time
#      alone;
#   2. answers from the cache: the same search through the relay with its cache on (a first
#      request fills it), the sandbox answering 20,480 bytes, against nginx serving those bytes as
#      a static file (2 workers, as the relay has 2 threads taking requests), wrk -t2 -c64 -d10s
#      on kept connections, taking turns ROUNDS times;
#   3. the relay's resident memory (VmRSS) with 1,000 connections open, each having had one
#      answer from the cache and kept, against the cache's bound (--cache-bytes 64 MiB);
#   4. 1,000 identical searches sent at once, each on a connection of its own, while the gateway
#      takes 500 ms to answer: the relay's gateway calls (its /metrics) and the answers that came.
#
#   bench/relay.sh [BUILD_DIR] [ROUNDS]      (default: build, 3 rounds)
#
# Prints key=value lines for scripts/bench.sh (medians over the rounds; milliseconds, requests
# per second, MiB):
#   relay_direct_p50_ms relay_direct_p99_ms relay_direct_rps relay_relayed_p50_ms
#   relay_relayed_p99_ms relay_relayed_rps relay_added_p50_ms relay_added_p99_ms
#   relay_gateway_calls_per_search (gateway calls per relayed search in 1.: 1 when none is shared)
#   relay_cpu_ms_per_search (the relay's processor time per relayed search in 1.)
#   relay_direct_one_* relay_relayed_one_* relay_added_one_p50_ms relay_added_one_p99_ms (the
#   same searches on one connection, wrk -t1 -c1 -d5s: the relay's own time, no request waiting
#   for another)
#   relay_cached_rps relay_nginx_rps relay_cached_ratio (relay / nginx)
#   relay_idle_rss_mib (before the connections, with the one answer in the cache)
#   relay_held_answered relay_held_open relay_rss_mib relay_cache_bound_mib
#   relay_rss_above_cache_mib
#   relay_burst_searches relay_burst_answers relay_burst_gateway_calls
#   relay_errors (wrk's socket errors and answers other than 2xx or 3xx from the relay, in 1. and
#   2.), relay_other_errors (the same from the sandbox and nginx)
# A figure that could not be measured is left out. Takes about four minutes.
set -euo pipefail
cd "$(dirname "$0")/.."

build="${1:-build}"
rounds="${2:-3}"
relay="$build/relay/velmora-relay"
sandbox="$build/sandbox/velmora-sandbox"
clients="$PWD/bench/relay_clients.py"
connections=1000
cache_bytes=67108864

bash scripts/install-deps.sh wrk >&2
for tool in "$relay" "$sandbox"; do
    if [ ! -x "$tool" ]; then
        echo "relay.sh: $tool is not built" >&2
        exit 1
    fi
done

# A descriptor for each of the held connections, in the client and in the relay.
descriptors="$(ulimit -Hn)"
if [ "$descriptors" = unlimited ] || [ "$descriptors" -gt 8192 ]; then
    descriptors=8192
fi
ulimit -n "$descriptors"

work="$(mktemp -d)"
# nginx's workers run as an unprivileged user and read the answer from here.
chmod 755 "$work"
declare -A running=()

stop_pid() {
    kill "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
    unset "running[$1]"
}

cleanup() {
    local pid
    for pid in "${!running[@]}"; do
        stop_pid "$pid"
    done
    rm -rf "$work"
}
trap cleanup EXIT

# Waits for the port that a server started in the background prints as its first line.
wait_port() { # pid, file -> the port
    local pid="$1" file="$2"
    for _ in $(seq 100); do
        if [ -s "$file" ]; then
            head -n 1 "$file"
            return 0
        fi
        if ! kill -0 "$pid" 2>/dev/null; then
            break
        fi
        sleep 0.05
    done
    return 1
}

sandbox_pid=""
sandbox_port=""
start_sandbox() { # name, sandbox options...
    local name="$1"
    shift
    : >"$work/$name.port"
    "${gateway_processor[@]}" "$sandbox" --port 0 --dialect 2010 --quiet "$@" \
        >"$work/$name.port" 2>"$work/$name.log" &
    sandbox_pid=$!
    running[$sandbox_pid]=1
    if ! sandbox_port="$(wait_port "$sandbox_pid" "$work/$name.port")"; then
        echo "relay.sh: the sandbox did not start:" >&2
        cat "$work/$name.log" >&2
        exit 1
    fi
    # The private document, with the secret, as the sandbox serves it to the relay's publisher.
    local document
    document="$(sed -n 's/.*configuration at \(http[^ )]*\).*/\1/p' "$work/$name.log")"
    curl -sf -m 5 -o "$work/$name.xml" "$document"
}

# For the added time of a relayed search, the sandbox stands in for a gateway on another machine:
# it runs on a processor of its own (the last), wrk and the relay on the others, as the search
# benchmark does; otherwise the three share every processor and each search's own processor
# time, queued behind 64 connections, is what the median shows. Empty: no pinning (one processor,
# or the other measurements).
gateway_processor=()
client_processors=()
pin_gateway() {
    local last
    last=$(($(nproc) - 1))
    if [ "$last" -ge 1 ]; then
        gateway_processor=(taskset -c "$last")
        client_processors=(taskset -c "0-$((last - 1))")
    fi
}
unpin() {
    gateway_processor=()
    client_processors=()
}

relay_pid=""
relay_port=""
start_relay() { # name (of the sandbox whose document it keeps), relay options...
    local name="$1"
    shift
    # Emptied here, not by the redirection: that happens in the background, after a look for the
    # port that could read the last relay's.
    : >"$work/relay.port"
    "${client_processors[@]}" "$relay" --document "$work/$name.xml" --port 0 --rate 0 --quiet "$@" \
        >"$work/relay.port" 2>"$work/relay.log" &
    relay_pid=$!
    running[$relay_pid]=1
    if ! relay_port="$(wait_port "$relay_pid" "$work/relay.port")"; then
        echo "relay.sh: the relay did not start:" >&2
        cat "$work/relay.log" >&2
        exit 1
    fi
}

nginx_pid=""
nginx_port=""
start_nginx() { # file to serve at /router/rest
    local prefix="$work/nginx"
    mkdir -p "$prefix"
    nginx_port="$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
    cat >"$prefix/nginx.conf" <<EOF
worker_processes 2;
worker_rlimit_nofile $descriptors;
pid $prefix/nginx.pid;
error_log $prefix/error.log warn;
events {
    worker_connections 1024;
}
http {
    access_log off;
    sendfile on;
    tcp_nopush on;
    keepalive_requests 1000000;
    client_body_temp_path $prefix/body;
    server {
        listen 127.0.0.1:$nginx_port;
        location = /router/rest {
            types { }
            default_type "text/xml;charset=utf-8";
            alias $1;
        }
    }
}
EOF
    nginx -p "$prefix" -e "$prefix/error.log" -c "$prefix/nginx.conf" -g 'daemon off;' &
    nginx_pid=$!
    running[$nginx_pid]=1
    for _ in $(seq 50); do
        if curl -sf -m 2 -o /dev/null "http://127.0.0.1:$nginx_port/router/rest"; then
            return 0
        fi
        sleep 0.1
    done
    echo "relay.sh: nginx did not start:" >&2
    tail -n 5 "$prefix/error.log" >&2
    exit 1
}

# Whether PORT answers PATH with an item search's answer (and not the gateway's error answer).
answers_items() { # port, path
    local body
    body="$(curl -sf -m 10 "http://127.0.0.1:$1$2")" || return 1
    grep -q '<taobaoke_items_get_response' <<<"$body" && ! grep -q '<error_response' <<<"$body"
}

# wrk's latency in milliseconds, from its own units.
milliseconds() {
    awk -v v="$1" 'BEGIN {
        n = v + 0
        if (v ~ /us$/) n /= 1000
        else if (v ~ /ms$/) n += 0
        else if (v ~ /m$/) n *= 60000
        else if (v ~ /s$/) n *= 1000
        printf "%.3f", n }'
}

# The median of a space-separated list of numbers.
median() {
    tr ' ' '\n' <<<"$1" | grep . | sort -g | awk '{ v[NR] = $1 }
        END { if (NR) printf "%.3f\n", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# The value of a Prometheus series in the relay's /metrics.
metric() { # series name
    curl -sf -m 5 "http://127.0.0.1:$relay_port/metrics" | awk -v n="$1" '$1 == n { print $2 }'
}

# Each of wrk's threads takes its own share of the paths, in turn: no two of its connections,
# nor two threads, ask for the same path at once while the share outnumbers the connections.
# Every search asks for a compressed answer, as the program does, straight or through the relay.
cat >"$work/paths.lua" <<'EOF'
wrk.headers["Accept-Encoding"] = "gzip"
local paths = {}
local threads = 0
function setup(thread)
    thread:set("first", threads)
    threads = threads + 1
end
function init(args)
    for line in io.lines(args[1]) do
        paths[#paths + 1] = line
    end
    share = math.floor(#paths / tonumber(args[2]))
    sent = 0
end
function request()
    local path = paths[first * share + sent % share + 1]
    sent = sent + 1
    return wrk.format("GET", path)
end
EOF

declare -A rate p50 p99 errors
run_wrk() { # label, port, path, [file of paths to take in turn, [connections]]
    local label="$1" port="$2" path="$3" script=() arguments=() load=(-t2 -c64 -d10s)
    if [ "${5:-64}" -eq 1 ]; then
        load=(-t1 -c1 -d5s)
    fi
    if [ -n "${4:-}" ]; then
        script=(-s "$work/paths.lua")
        arguments=(-- "$4" "${load[0]#-t}") # the file and wrk's threads
    fi
    timeout 30 "${client_processors[@]}" wrk "${load[@]}" --latency "${script[@]}" "http://127.0.0.1:$port$path" \
        "${arguments[@]}" >"$work/wrk" || true
    local r median_latency tail_latency e
    r="$(awk '/^Requests\/sec:/ { print $2 }' "$work/wrk")"
    median_latency="$(milliseconds "$(awk '$1 == "50%" { print $2 }' "$work/wrk")")"
    tail_latency="$(milliseconds "$(awk '$1 == "99%" { print $2 }' "$work/wrk")")"
    # Socket errors (connect, read, write, timeout) and answers other than 2xx or 3xx.
    e="$(awk '/Socket errors:/ { gsub(",", ""); n += $4 + $6 + $8 + $10 }
              /Non-2xx/ { n += $NF } END { print n + 0 }' "$work/wrk")"
    echo "relay.sh: $label: requests/s=$r p50_ms=$median_latency p99_ms=$tail_latency errors=$e" >&2
    rate[$label]+=" $r"
    p50[$label]+=" $median_latency"
    p99[$label]+=" $tail_latency"
    errors[$label]=$((${errors[$label]:-0} + e))
}

# 1. The added time of a relayed search, the cache off.
pin_gateway
start_sandbox plain
python3 "$clients" paths "$work/plain.xml" 1000 "$work/unsigned" "$work/signed"
start_relay plain --cache-bytes 0
first_unsigned="$(head -n 1 "$work/unsigned")"
if ! answers_items "$sandbox_port" "$(head -n 1 "$work/signed")" ||
    ! answers_items "$relay_port" "$first_unsigned"; then
    echo "relay.sh: the item search is not answered directly and through the relay" >&2
    exit 1
fi
calls_before="$(metric velmora_relay_gateway_seconds_count)"
searches_before="$(metric 'velmora_relay_requests_total{method="taobao.taobaoke.items.get",outcome="miss"}')"
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; } # pid -> user + system time
relay_ticks=0
for round in $(seq "$rounds"); do
    echo "relay.sh: round $round of $rounds: direct and relayed searches" >&2
    run_wrk direct "$sandbox_port" "$(head -n 1 "$work/signed")" "$work/signed"
    ticks="$(cpu_ticks "$relay_pid")"
    run_wrk relayed "$relay_port" "$first_unsigned" "$work/unsigned"
    relay_ticks=$((relay_ticks + $(cpu_ticks "$relay_pid") - ticks))
    # On one connection, where no request waits for another: the relay's own time.
    run_wrk direct_one "$sandbox_port" "$(head -n 1 "$work/signed")" "$work/signed" 1
    run_wrk relayed_one "$relay_port" "$first_unsigned" "$work/unsigned" 1
done
calls="$(($(metric velmora_relay_gateway_seconds_count) - calls_before))"
searches="$(($(metric 'velmora_relay_requests_total{method="taobao.taobaoke.items.get",outcome="miss"}') - searches_before))"
# The relay's processor time per relayed search under the 64 connections' load.
relay_cpu_ms="$(awk -v t="$relay_ticks" -v hz="$(getconf CLK_TCK)" -v r="${rate[relayed]}" \
    'BEGIN { n = split(r, v, " "); for (i = 1; i <= n; i++) s += v[i] * 10
             if (s) printf "%.3f", t / hz * 1000 / s }')"
stop_pid "$relay_pid"
stop_pid "$sandbox_pid"
unpin

# 2. Answers from the cache against nginx's static file.
start_sandbox sized --answer-size taobao.taobaoke.items.get=20480
python3 "$clients" paths "$work/sized.xml" 1 "$work/sized-unsigned" "$work/sized-signed"
search="$(cat "$work/sized-unsigned")"
start_relay sized
curl -sf -m 10 -o "$work/answer.xml" "http://127.0.0.1:$relay_port$search"
chmod 644 "$work/answer.xml"
size="$(stat -c %s "$work/answer.xml")"
if [ "$size" -ne 20480 ] || ! answers_items "$relay_port" "$search"; then
    echo "relay.sh: the relay's cached answer is $size bytes, not the sandbox's 20,480" >&2
    exit 1
fi
start_nginx "$work/answer.xml"
for round in $(seq "$rounds"); do
    echo "relay.sh: round $round of $rounds: the cache and nginx" >&2
    # Item searches stay in the cache a minute: each round starts with the answer in it.
    answers_items "$relay_port" "$search"
    run_wrk cached "$relay_port" "$search"
    run_wrk nginx "$nginx_port" "$search"
done
stop_pid "$nginx_pid"
stop_pid "$relay_pid"

# 3. Memory with 1,000 kept connections.
echo "relay.sh: $connections connections held" >&2
start_relay sized --max-connections 2000 --cache-bytes "$cache_bytes"
answers_items "$relay_port" "$search"
idle_kib="$(awk '/^VmRSS:/ { print $2 }' "/proc/$relay_pid/status")"
held="$(timeout 60 python3 "$clients" hold --port "$relay_port" --pid "$relay_pid" \
    --count "$connections" --path "$search" --deadline 20 --hold 2 || true)"
echo "relay.sh: held: $held" >&2
stop_pid "$relay_pid"
stop_pid "$sandbox_pid"

# 4. A thousand identical searches at once while the gateway is slow.
echo "relay.sh: $connections identical searches at once" >&2
start_sandbox slow --delay taobao.taobaoke.items.get=500
python3 "$clients" paths "$work/slow.xml" 1 "$work/slow-unsigned" "$work/slow-signed"
start_relay slow --max-connections 2000
burst="$(timeout 60 python3 "$clients" burst --port "$relay_port" --count "$connections" \
    --path "$(cat "$work/slow-unsigned")" --deadline 20 || true)"
burst_calls="$(metric velmora_relay_gateway_seconds_count)"
echo "relay.sh: burst: $burst gateway_calls=$burst_calls" >&2
stop_pid "$relay_pid"
stop_pid "$sandbox_pid"

field() { sed -n "s/.*\<$2=\([^ ]*\).*/\1/p" <<<"$1"; } # key=value line, key -> value
figure() { # name, value (printed only when measured)
    if [ -n "$2" ]; then
        echo "relay_$1=$2"
    fi
}
difference() { [ -n "$1" ] && [ -n "$2" ] && awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a - b }'; }
whole() { [ -n "$1" ] && awk -v a="$1" 'BEGIN { printf "%.0f", a }'; }
quotient() { [ -n "$1" ] && [ -n "$2" ] && awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

for label in direct relayed direct_one relayed_one; do
    figure "${label}_p50_ms" "$(median "${p50[$label]}")"
    figure "${label}_p99_ms" "$(median "${p99[$label]}")"
    figure "${label}_rps" "$(whole "$(median "${rate[$label]}")")"
done
for suffix in "" _one; do
    figure "added${suffix}_p50_ms" \
        "$(difference "$(median "${p50[relayed$suffix]}")" "$(median "${p50[direct$suffix]}")" || true)"
    figure "added${suffix}_p99_ms" \
        "$(difference "$(median "${p99[relayed$suffix]}")" "$(median "${p99[direct$suffix]}")" || true)"
done
figure cpu_ms_per_search "$relay_cpu_ms"
figure gateway_calls_per_search "$(quotient "$calls" "$searches" || true)"
figure cached_rps "$(whole "$(median "${rate[cached]}")")"
figure nginx_rps "$(whole "$(median "${rate[nginx]}")")"
figure cached_ratio "$(quotient "$(median "${rate[cached]}")" "$(median "${rate[nginx]}")" || true)"
figure held_answered "$(field "$held" answered)"
figure held_open "$(field "$held" open)"
rss_kib="$(field "$held" rss_kib)"
figure idle_rss_mib "$(awk -v k="$idle_kib" 'BEGIN { printf "%.1f", k / 1024 }')"
if [ -n "$rss_kib" ]; then
    figure rss_mib "$(awk -v k="$rss_kib" 'BEGIN { printf "%.1f", k / 1024 }')"
    figure cache_bound_mib "$((cache_bytes / 1048576))"
    figure rss_above_cache_mib "$(awk -v k="$rss_kib" -v c="$cache_bytes" \
        'BEGIN { printf "%.1f", k / 1024 - c / 1048576 }')"
fi
figure burst_searches "$connections"
figure burst_answers "$(field "$burst" answered)"
figure burst_gateway_calls "$burst_calls"
figure errors "$((${errors[relayed]:-0} + ${errors[relayed_one]:-0} + ${errors[cached]:-0}))"
figure other_errors "$((${errors[direct]:-0} + ${errors[direct_one]:-0} + ${errors[nginx]:-0}))"
