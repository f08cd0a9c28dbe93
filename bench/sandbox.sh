#!/usr/bin/env bash
# Starts and stops the sandbox marketplace for a benchmark that runs the program against it.
# Sourced by bench/startup.sh and bench/soak.sh:
#
#   sandbox_start BUILD_DIR WORK_DIR [SANDBOX OPTIONS...]
#       starts BUILD_DIR's sandbox on the port that the build's deployment values name (the
#       compiled program looks for it there), in the background, and waits until it listens;
#       sets sandbox_pid, sandbox_site (its root address) and sandbox_ca_file. Fails when the port
#       is taken. It serves https, as the demo's own sandbox does, with its authority's
#       certificate written to sandbox_ca_file in WORK_DIR; with VELMORA_BENCH_SCHEME=http it
#       serves plain http, as the compiled values say, and sandbox_ca_file is empty.
#   sandbox_stop
#       stops it, if it runs; safe to call from an EXIT trap.

sandbox_pid=""
sandbox_site=""
sandbox_ca_file=""

sandbox_start() {
    local build="$1" work="$2"
    shift 2
    local sandbox="$build/sandbox/velmora-sandbox" port scheme="${VELMORA_BENCH_SCHEME:-https}"
    local tls=()
    case "$scheme" in
    https)
        sandbox_ca_file="$work/sandbox-ca.pem"
        tls=(--https --ca-file "$sandbox_ca_file")
        ;;
    http) sandbox_ca_file="" ;;
    *)
        echo "sandbox.sh: VELMORA_BENCH_SCHEME is https or http, not $scheme" >&2
        return 1
        ;;
    esac
    if [ ! -x "$sandbox" ]; then
        echo "sandbox.sh: $sandbox is not built" >&2
        return 1
    fi
    port="$(sed -n 's/^VELMORA_SANDBOX_PORT:[A-Z]*=//p' "$build/CMakeCache.txt")"
    port="${port:-18964}"
    if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
        echo "sandbox.sh: port $port is in use; stop what listens there (a sandbox started by hand?)" >&2
        return 1
    fi
    # It prints its port once it listens, and once its authority's certificate is written.
    "$sandbox" --port "$port" --quiet "${tls[@]}" "$@" >"$work/sandbox.port" 2>"$work/sandbox.log" &
    sandbox_pid=$!
    for _ in $(seq 100); do
        if [ -s "$work/sandbox.port" ]; then
            # shellcheck disable=SC2034 # for the scripts that source this file
            sandbox_site="$scheme://127.0.0.1:$port/"
            return 0
        fi
        if ! kill -0 "$sandbox_pid" 2>/dev/null; then
            break
        fi
        sleep 0.05
    done
    echo "sandbox.sh: the sandbox did not start on port $port:" >&2
    cat "$work/sandbox.log" >&2
    sandbox_stop
    return 1
}

sandbox_stop() {
    if [ -n "$sandbox_pid" ]; then
        kill "$sandbox_pid" 2>/dev/null || true
        wait "$sandbox_pid" 2>/dev/null || true
        sandbox_pid=""
    fi
}
