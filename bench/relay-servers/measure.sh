#!/usr/bin/env bash
# Measures the HTTP server libraries that Debian 12 offers velmora-relay, on the relay's
# cached-answer path: cpp-httplib, Boost.Beast and libmicrohttpd, each in a prototype server of
# its own (the *_server.cpp files beside this script), with nginx serving the same 20 KiB answer as
# a static file for scale.
#
#   bench/relay-servers/measure.sh [ROUNDS]      (default: 3)
#
# Installs what it needs, builds the prototypes into /tmp/relay-servers-build and, for each
# server, on 127.0.0.1:
#   1. throughput and latency: wrk -t2 -c64 -d10s --latency on one request of 16 parameters, ROUNDS
#      times, the servers taking turns so that a busy moment of the shared machine falls on all
#      of them; the medians are shown;
#   2. 1,000 connections opened at once, one request on each, then held idle: how many were
#      answered within 15 s and are still open 2 s later, and the server's resident memory then;
#   3. 10,000 connections attempted at once (the same way, 20 s to settle): how many were answered,
#      closed unanswered, refused or left pending, the memory while they are held and a second
#      after they close, and whether the server still answers;
#   4. slow and oversized requests (probe_limits.py, all servers at once): when a silent client
#      and a client that trickles its header are cut, and the answer to headers of 7 KB and 12 KB
#      in one line and of 40 and 400 lines of 1 KB.
# Each prototype and nginx may keep 4,096 connections open (nginx: 2 workers of 2,048).
# Prints the raw figures as they come, then two tables; what a server logs is shown only when it
# fails to start. Takes about eight minutes.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
build=/tmp/relay-servers-build
rounds="${1:-3}"
connection_limit=4096
servers=(httplib_server beast_server microhttpd_server nginx)

bash "$repo/scripts/install-deps.sh" wrk nginx-light libboost-dev libmicrohttpd-dev

# The client of the 10,000 connections and the server each need a descriptor per connection.
descriptors="$(ulimit -Hn)"
if [ "$descriptors" = unlimited ] || [ "$descriptors" -gt 65536 ]; then
    descriptors=65536
fi
ulimit -n "$descriptors"
if [ "$descriptors" -lt 10240 ]; then
    echo "measure.sh: only $descriptors descriptors per process; 10,000 connections will hit it" >&2
fi

mkdir -p "$build"
echo "measure.sh: building the prototypes into $build" >&2
flags=(-O2 -std=c++20 -Wall -Wextra -Werror)
read -r -a httplib_flags <<<"$(pkg-config --cflags --libs cpp-httplib)"
g++ "${flags[@]}" "$here/httplib_server.cpp" -o "$build/httplib_server" "${httplib_flags[@]}" -pthread
g++ "${flags[@]}" "$here/beast_server.cpp" -o "$build/beast_server" -pthread
g++ "${flags[@]}" "$here/microhttpd_server.cpp" -o "$build/microhttpd_server" -lmicrohttpd

work="$(mktemp -d)"
# nginx's workers run as an unprivileged user and read the answer from here.
chmod 755 "$work"
server_pid=""
server_port=""
declare -A running=()

stop_pid() {
    kill "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
    unset "running[$1]"
}

stop_server() {
    if [ -n "$server_pid" ]; then
        stop_pid "$server_pid"
        server_pid=""
    fi
}

cleanup() {
    local pid
    for pid in "${!running[@]}"; do
        stop_pid "$pid"
    done
    rm -rf "$work"
}
trap cleanup EXIT

# A search's answer as the gateway gives it: 20,480 bytes of JSON.
python3 - "$work/answer.json" <<'EOF'
import json
import sys

size = 20480
items = []
while True:
    n = len(items)
    items.append({"num_iid": 100000 + n, "title": f"连衣裙 夏季 新款 {n}",
                  "nick": f"velmora_shop_{n}", "price": f"{50 + n}.00",
                  "pic_url": f"http://img.example.test/i/{n}.jpg",
                  "click_url": f"http://s.click.example.test/t?e={n}",
                  "commission": f"{n}.50"})
    answer = {"taobaoke_items_get_response": {"taobaoke_items": {"taobaoke_item": items},
                                              "total_results": len(items), "pad": ""}}
    if len(json.dumps(answer, ensure_ascii=False).encode()) > size - 200:
        break
used = len(json.dumps(answer, ensure_ascii=False).encode())
answer["taobaoke_items_get_response"]["pad"] = "x" * (size - used)
with open(sys.argv[1], "wb") as out:
    out.write(json.dumps(answer, ensure_ascii=False).encode())
EOF
chmod 644 "$work/answer.json"

query="method=taobao.taobaoke.items.get&app_key=12345678&timestamp=2024-05-01%2012%3A00%3A00"
query+="&format=json&v=2.0&sign_method=md5"
query+="&fields=num_iid%2Ctitle%2Cnick%2Cpic_url%2Cprice%2Cclick_url%2Ccommission&nick=velmora"
query+="&keyword=%E8%BF%9E%E8%A1%A3%E8%A3%99&cid=16&start_price=10&end_price=500"
query+="&sort=commissionNum_desc&page_no=1&page_size=40&area=%E6%9D%AD%E5%B7%9E"
target="/router/rest?$query"

free_port() {
    python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

start_nginx() {
    local prefix="$work/nginx"
    mkdir -p "$prefix"
    server_port="$(free_port)"
    cat >"$prefix/nginx.conf" <<EOF
worker_processes 2;
worker_rlimit_nofile $descriptors;
pid $prefix/nginx.pid;
error_log $prefix/error.log warn;
events {
    worker_connections $((connection_limit / 2));
}
http {
    access_log off;
    sendfile on;
    tcp_nopush on;
    client_body_temp_path $prefix/body;
    server {
        listen 127.0.0.1:$server_port;
        location = /router/rest {
            types { }
            default_type "application/json;charset=utf-8";
            alias $work/answer.json;
        }
        location / {
            return 404;
        }
    }
}
EOF
    nginx -p "$prefix" -e "$prefix/error.log" -c "$prefix/nginx.conf" -g 'daemon off;' &
    server_pid=$!
    running[$server_pid]=1
}

start_prototype() {
    local name="$1"
    : >"$work/port"
    "$build/$name" 0 "$query" "$work/answer.json" "$connection_limit" >"$work/port" \
        2>>"$work/$name.log" &
    server_pid=$!
    running[$server_pid]=1
    for _ in $(seq 50); do
        if [ -s "$work/port" ]; then
            break
        fi
        sleep 0.1
    done
    server_port="$(head -n 1 "$work/port")"
}

# Starts NAME and waits until it gives the cached answer whole.
start_server() {
    local name="$1" answer=""
    if [ "$name" = nginx ]; then
        start_nginx
    else
        start_prototype "$name"
    fi
    for _ in $(seq 50); do
        answer="$(curl -s -m 2 -o /dev/null -w '%{http_code} %{size_download}' \
            "http://127.0.0.1:$server_port$target" || true)"
        if [ "$answer" = "200 20480" ]; then
            return 0
        fi
        sleep 0.1
    done
    echo "measure.sh: $name did not answer the cached request (got: $answer)" >&2
    cat "$work/$name.log" "$work/nginx/error.log" 2>/dev/null >&2 || true
    exit 1
}

# VmRSS of the server and of its workers (nginx's), in KiB.
rss_kib() {
    local pid total=0
    for pid in "$server_pid" $(pgrep -P "$server_pid" || true); do
        total=$((total + $(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status")))
    done
    echo "$total"
}

# wrk's latency in milliseconds, from its own units.
milliseconds() {
    awk -v v="$1" 'BEGIN {
        n = v + 0
        if (v ~ /us$/) n /= 1000
        else if (v ~ /ms$/) n += 0
        else if (v ~ /m$/) n *= 60000
        else if (v ~ /s$/) n *= 1000
        printf "%.2f", n }'
}

# The median of a space-separated list of numbers.
median() {
    tr ' ' '\n' <<<"$1" | grep . | sort -g | awk '{ v[NR] = $1 }
        END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.2f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

declare -A rate p50 p99 errors idle_rss held
for name in "${servers[@]}"; do
    rate[$name]=""
    p50[$name]=""
    p99[$name]=""
    errors[$name]=0
done

for round in $(seq "$rounds"); do
    for name in "${servers[@]}"; do
        start_server "$name"
        wrk -t2 -c64 -d10s --latency "http://127.0.0.1:$server_port$target" >"$work/wrk"
        stop_server
        r="$(awk '/^Requests\/sec:/ { print $2 }' "$work/wrk")"
        median_latency="$(milliseconds "$(awk '$1 == "50%" { print $2 }' "$work/wrk")")"
        tail_latency="$(milliseconds "$(awk '$1 == "99%" { print $2 }' "$work/wrk")")"
        # Socket errors (connect, read, write, timeout) and answers other than 2xx or 3xx.
        e="$(awk '/Socket errors:/ { gsub(",", ""); n += $4 + $6 + $8 + $10 }
                  /Non-2xx/ { n += $NF } END { print n + 0 }' "$work/wrk")"
        echo "round $round $name: requests/s=$r p50_ms=$median_latency p99_ms=$tail_latency errors=$e"
        rate[$name]+=" $r"
        p50[$name]+=" $median_latency"
        p99[$name]+=" $tail_latency"
        errors[$name]=$((${errors[$name]} + e))
    done
done

for name in "${servers[@]}"; do
    for count in 1000 10000; do
        start_server "$name"
        sleep 0.5
        if [ "$count" -eq 1000 ]; then
            idle_rss[$name]="$(rss_kib)"
        fi
        deadline=15
        if [ "$count" -eq 10000 ]; then
            deadline=20
        fi
        figures="$(python3 "$here/hold_connections.py" --port "$server_port" --pid "$server_pid" \
            --count "$count" --target "$target" --deadline "$deadline" --hold 2)"
        still="$(curl -s -m 5 -o /dev/null -w '%{http_code}' "http://127.0.0.1:$server_port$target" ||
            true)"
        stop_server
        echo "$name $count connections: $figures answers_after=$still"
        held[$name,$count]="$figures answers_after=$still"
    done
done

# All servers at once, since each probe waits a minute for the server to cut a slow client.
echo "measure.sh: probing slow and oversized requests (about a minute)" >&2
declare -A limits
probes=()
for name in "${servers[@]}"; do
    start_server "$name"
    python3 "$here/probe_limits.py" --port "$server_port" --target "$target" \
        --limit 65 >"$work/limits-$name" &
    probes+=($!)
done
wait "${probes[@]}"
for pid in "${!running[@]}"; do
    stop_pid "$pid"
done
for name in "${servers[@]}"; do
    limits[$name]="$(cat "$work/limits-$name")"
    echo "$name limits: ${limits[$name]}"
done

# The value of KEY in a line of key=value figures.
field() {
    sed -n "s/.* $2=\([^ ]*\).*/\1/p" <<<" $1"
}

figure() {
    field "${held[$1]}" "$2"
}

mib() {
    awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'
}

echo
echo "Cached 20 KiB answer on 127.0.0.1, 2 cores shared with wrk and the clients;"
echo "throughput: median of $rounds runs of wrk -t2 -c64 -d10s; memory: VmRSS (nginx: master and workers)"
printf '%-18s %9s %8s %8s %6s | %7s | %-22s %8s | %-38s %8s %8s %5s\n' \
    server 'req/s' 'p50 ms' 'p99 ms' errors 'idle' '1,000: answered/open' 'RSS' \
    '10,000: answered/closed/refused/pending' 'RSS held' 'after' 'up'
for name in "${servers[@]}"; do
    one="$name,1000"
    ten="$name,10000"
    pending=$(($(figure "$ten" pending_connect) + $(figure "$ten" pending_answer)))
    up="no"
    if [ "$(figure "$ten" server_alive)" = 1 ] && [ "$(figure "$ten" answers_after)" = 200 ]; then
        up="yes"
    fi
    printf '%-18s %9.0f %8s %8s %6s | %5sMi | %-22s %6sMi | %-38s %6sMi %6sMi %5s\n' \
        "$name" \
        "$(median "${rate[$name]}")" \
        "$(median "${p50[$name]}")" \
        "$(median "${p99[$name]}")" \
        "${errors[$name]}" \
        "$(mib "${idle_rss[$name]}")" \
        "$(figure "$one" answered)/$(figure "$one" open_after_hold) in $(figure "$one" settle_seconds)s" \
        "$(mib "$(figure "$one" rss_held_kib)")" \
        "$(figure "$ten" answered)/$(figure "$ten" closed_unanswered)/$(figure "$ten" refused)/$pending" \
        "$(mib "$(figure "$ten" rss_held_kib)")" \
        "$(mib "$(figure "$ten" rss_after_close_kib)")" \
        "$up"
done

echo
echo "Slow and oversized requests (closed@: when the server closed; open@: still open then)"
printf '%-18s %-12s %-12s %-8s %-8s %-9s %-9s\n' \
    server silent trickle 'line 7K' 'line 12K' '40x1K' '400x1K'
for name in "${servers[@]}"; do
    probed=()
    for key in silent trickle line_7k line_12k lines_40k lines_400k; do
        probed+=("$(field "${limits[$name]}" "$key")")
    done
    printf '%-18s %-12s %-12s %-8s %-8s %-9s %-9s\n' "$name" "${probed[@]}"
done
