#!/usr/bin/env bash
# Starts and stops the sandbox marketplace for a benchmark that runs the program against it.
# Sourced by bench/startup.sh and bench/soak.sh:
#
#   sandbox_start BUILD_DIR WORK_DIR [SANDBOX OPTIONS...]
#       starts BUILD_DIR's sandbox on the port that the build's deployment values name (the
#       compiled program looks for it there), in the background, and waits until it listens;
#       sets sandbox_pid and sandbox_site (its root address). Fails when the port is taken.
#   sandbox_stop
#       stops it, if it runs; safe to call from an EXIT trap.

sandbox_pid=""
sandbox_site=""

sandbox_start() {
    local build="$1" work="$2"
    shift 2
    local sandbox="$build/sandbox/velmora-sandbox" port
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
    # It prints its port once it listens.
    "$sandbox" --port "$port" --quiet "$@" >"$work/sandbox.port" 2>"$work/sandbox.log" &
    sandbox_pid=$!
    for _ in $(seq 100); do
        if [ -s "$work/sandbox.port" ]; then
            # shellcheck disable=SC2034 # for the scripts that source this file
            sandbox_site="http://127.0.0.1:$port/"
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
