#!/usr/bin/env bash
# The clean-machine check of a Velmora Debian package. Root only, and not part of the test run:
# it makes a Debian 12 system and reaches deb.debian.org.
#
#   scripts/check-package.sh [PACKAGE.deb]
#
# PACKAGE defaults to the one scripts/package.sh made last (build-package/packages/). On a fresh
# Debian 12 (bookworm) system made with debootstrap, entered with bubblewrap, the check
#   - installs the package with `apt-get install ./PACKAGE.deb`,
#   - starts the program from its desktop entry's Exec line as an ordinary user, with the
#     browser engine's own sandbox on, in a network of its own, on a virtual display (Xvfb),
#   - waits for the first results page, saves a picture of the window outside that system,
#   - checks that the sandbox marketplace the program started serves https with an authority
#     whose certificate lies in a folder of the user's alone,
#   - closes the program (SIGTERM, as an ending session does) and checks that the sandbox
#     marketplace it started has stopped and that its folder is gone,
#   - removes the package with `apt-get remove` and checks that nothing it installed is left.
# It prints each step and a verdict; the exit status is 0 only when every check passed.
#
# Scratch folder: $VELMORA_CHECK_DIR (default /var/tmp/velmora-package-check). The base system is
# made once and kept there (base/), and so are the downloaded packages (apt-archives/); each
# run works on a fresh copy of the base (system/), removed at the end. Since that system runs as
# root, the check refuses a scratch folder that anyone but root owns or can write to, or that
# lies below such a folder; it makes a missing one for root alone.
set -euo pipefail

usage() {
    sed -n '2,24s/^# \{0,1\}//p' "$0"
}
case "${1:-}" in
-h | --help)
    usage
    exit 0
    ;;
esac
if [ "$(id -u)" -ne 0 ]; then
    echo "check-package.sh: run this as root: it makes and enters a Debian system" >&2
    exit 2
fi
cd "$(dirname "$0")/.."

scratch="${VELMORA_CHECK_DIR:-/var/tmp/velmora-package-check}"

refuse_scratch() {
    echo "check-package.sh: will not use $scratch: $*" >&2
    echo "check-package.sh: the system kept there runs as root, so only root may have been able to" \
        "write to it; remove it, or set VELMORA_CHECK_DIR to a folder of root's" >&2
    exit 2
}

# A folder root alone can change: a real folder (no symbolic link), root's, writable by no one
# else. A folder above the scratch folder may also be shared with the sticky bit (/var/tmp), which
# keeps others from renaming or removing the entries root made there.
check_folder() {
    local path="$1" above="$2" owner mode
    if [ -L "$path" ] || [ ! -d "$path" ]; then
        refuse_scratch "$path is a $(stat -c %F -- "$path"), not a folder"
    fi
    read -r owner mode < <(stat -c '%u %a' -- "$path")
    if [ "$owner" -ne 0 ]; then
        refuse_scratch "$path belongs to $(stat -c %U -- "$path") (uid $owner), not to root"
    fi
    if (((8#$mode & 8#022) != 0)) && ! { [ "$above" = above ] && (((8#$mode & 8#1000) != 0)); }; then
        refuse_scratch "$path is writable by others than root (mode $mode)"
    fi
}

# Checks the scratch folder and every folder above it, and makes it when it is missing; the kept
# base system and packages in it must be root's alone too.
secure_scratch() {
    local name parent folder part parts
    name="$(basename -- "$scratch")"
    if [ "$name" = . ] || [ "$name" = .. ] || [ "$name" = / ]; then
        refuse_scratch "it names no folder of its own"
    fi
    if ! parent="$(realpath -e -- "$(dirname -- "$scratch")" 2>/dev/null)"; then
        echo "check-package.sh: the folder above $scratch does not exist" >&2
        exit 2
    fi
    scratch="${parent%/}/$name"
    folder=""
    check_folder / above
    IFS=/ read -r -a parts <<<"${parent#/}"
    for part in "${parts[@]}"; do
        folder="$folder/$part"
        check_folder "$folder" above
    done
    if [ ! -e "$scratch" ] && [ ! -L "$scratch" ]; then
        # Fails when someone made it in the meantime; the check below then decides.
        mkdir -m 0700 -- "$scratch" 2>/dev/null || true
    fi
    check_folder "$scratch" scratch
    # Nobody else needs to look inside: the kept system has folders that other groups may write.
    chmod 0700 -- "$scratch"
    for folder in "$scratch/base" "$scratch/apt-archives"; do
        if [ -e "$folder" ] || [ -L "$folder" ]; then
            check_folder "$folder" scratch
        fi
    done
}
secure_scratch

package="${1:-}"
if [ -z "$package" ]; then
    # The newest program package that scripts/package.sh made (the relay's is checked apart).
    package="$(find build-package/packages -maxdepth 1 -name '*.deb' ! -name 'velmora-relay_*' \
        -printf '%T@ %p\n' 2>/dev/null \
        | sort -rn | head -n1 | cut -d' ' -f2- || true)"
fi
if [ -z "$package" ] || [ ! -f "$package" ]; then
    echo "check-package.sh: no package${package:+ at $package}; make one with scripts/package.sh" >&2
    exit 2
fi
package="$(realpath "$package")"

bash scripts/install-deps.sh debootstrap bubblewrap procps

base="$scratch/base"
system="$scratch/system"
archives="$scratch/apt-archives"
work="$scratch/run"
picture="$scratch/velmora-check.png"
mirror=http://deb.debian.org/debian
user=shopper
uid=1000
app_id=org.velmora.Velmora
name="$(dpkg-deb --field "$package" Package)"
if [[ ! "$name" =~ ^[a-z0-9][a-z0-9+.-]+$ ]]; then
    echo "check-package.sh: $package names no valid package" >&2
    exit 2
fi

failures=0
started=$SECONDS
step() { printf '\n[%3ds] %s\n' "$((SECONDS - started))" "$*"; }
ok() { printf '    ok: %s\n' "$*"; }
bad() {
    printf '    FAILED: %s\n' "$*"
    failures=$((failures + 1))
}
verdict() {
    echo
    if [ "$failures" -eq 0 ]; then
        echo "VERDICT: PASS: $(basename "$package") installs, runs as $user and is removed cleanly"
    else
        echo "VERDICT: FAIL: $failures check(s) failed for $(basename "$package")"
    fi
}
abort() {
    bad "$*"
    verdict
    exit 1
}
show_log() { sed 's/^/      | /' "$1" | tail -n "${2:-15}"; }

xvfb_pid=""
cleanup() {
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    # A debootstrap that stopped half-way leaves its mounts inside the base.
    awk -v s="$scratch/" 'index($2, s) == 1 { print $2 }' /proc/mounts | sort -r \
        | while read -r mount; do umount -l "$mount" || true; done
    rm -rf "$system" "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Runs a command as root inside the system: its own process, IPC and host name namespaces, the
# host's network (for apt), the kept packages as apt's archive.
in_system() {
    bwrap --bind "$system" / --proc /proc --dev /dev --perms 1777 --tmpfs /dev/shm \
        --ro-bind /sys /sys --bind "$archives" /var/cache/apt/archives \
        --unshare-pid --unshare-ipc --unshare-uts --hostname velmora-check \
        --die-with-parent --cap-add ALL --clearenv \
        --setenv PATH /usr/sbin:/usr/bin:/sbin:/bin --setenv HOME /root \
        --setenv LANG C.UTF-8 --setenv DEBIAN_FRONTEND noninteractive "$@"
}

echo "Clean-machine check of $package (package $name)"
mkdir -p "$scratch" "$archives"
rm -rf "$system" "$work"
mkdir -p "$work"

step "1. A clean Debian 12 system"
if [ -f "$base/.complete" ]; then
    ok "reusing the base system made on $(date -r "$base/.complete" '+%Y-%m-%d %H:%M')"
else
    rm -rf "$base"
    echo "    debootstrap --variant=minbase bookworm (a few minutes, once)"
    if ! debootstrap --variant=minbase bookworm "$base" "$mirror" >"$scratch/debootstrap.log" 2>&1; then
        show_log "$scratch/debootstrap.log"
        abort "debootstrap failed (log: $scratch/debootstrap.log)"
    fi
    touch "$base/.complete"
    ok "made $base"
fi
cp -a "$base" "$system"
rm -f "$system/.complete"
cp -L /etc/resolv.conf "$system/etc/resolv.conf"
ok "fresh copy in $system ($(du -sh "$system" | cut -f1))"

step "2. apt-get install ./$name.deb"
cp "$package" "$system/tmp/$name.deb"
# The inner shell expands $1 (the package's name), not this one.
# shellcheck disable=SC2016
if ! in_system sh -c 'apt-get update -q && cd /tmp && apt-get install -y "./$1.deb"' install "$name" \
    >"$work/install.log" 2>&1; then
    show_log "$work/install.log"
    abort "apt-get install failed"
fi
grep -E '^[0-9]+ upgraded, [0-9]+ newly installed' "$work/install.log" | sed 's/^/    /'
in_system dpkg-query -L "$name" >"$work/files.txt"
# dpkg-query's own ${...} fields, not the shell's.
# shellcheck disable=SC2016
version="$(in_system dpkg-query -W -f='${Version}' "$name")"
ok "$name $version installed, $(wc -l <"$work/files.txt") paths"
entry="$system/usr/share/applications/$app_id.desktop"
[ -f "$entry" ] || abort "no desktop entry /usr/share/applications/$app_id.desktop"

step "3. An ordinary user"
in_system sh -c "useradd --create-home --uid $uid --user-group --shell /bin/bash $user &&
    install -d -m 0700 -o $user -g $user /run/user/$uid"
ok "$user (uid $uid) with a home and a runtime folder"

step "4. The demo from the desktop entry, as $user, on a virtual display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
[ -s "$work/display" ] || abort "Xvfb did not start"
display="$(head -n1 "$work/display")"
export DISPLAY=":$display"
exec_line="$(sed -n 's/^Exec=//p' "$entry" | head -n1)"
exec_line="${exec_line//%[a-zA-Z]/}"
read -r -a command <<<"$exec_line"
echo "    Exec=$exec_line, display :$display"
mkdir -p "$system/tmp/.X11-unix"
# The program runs in a network of its own (only loopback), so that it can reach nothing on this
# machine but the sandbox it starts. After it ends, the shell looks for a sandbox left behind.
# The inner bash expands "$@" (the Exec line) and its own variables; this one fills in the user
# and the display.
# shellcheck disable=SC2016
in_system --unshare-net --bind "/tmp/.X11-unix/X$display" "/tmp/.X11-unix/X$display" \
    --info-fd 4 bash -c '
        setpriv --reuid='"$uid"' --regid='"$uid"' --init-groups --reset-env \
            env DISPLAY=:'"$display"' XDG_RUNTIME_DIR=/run/user/'"$uid"' "$@" \
            >/tmp/velmora.log 2>&1 &
        wait $!
        echo "status $?"
        for process in /proc/[0-9]*; do
            if [ "$(cat "$process/comm" 2>/dev/null)" = velmora-sandbox ]; then
                echo "left ${process#/proc/}"
            fi
        done' demo "${command[@]}" 4>"$work/info" >"$work/demo.out" 2>&1 &
bwrap_pid=$!

# The program: the process named like the Exec line's command in the system's process namespace.
program=""
for _ in $(seq 100); do
    child="$(sed -n 's/.*"child-pid": *\([0-9]*\).*/\1/p' "$work/info" 2>/dev/null)"
    if [ -n "$child" ]; then
        namespace="$(readlink "/proc/$child/ns/pid" 2>/dev/null || true)"
        for pid in $(pgrep -x "$(basename "${command[0]}")" || true); do
            [ "$(readlink "/proc/$pid/ns/pid" 2>/dev/null)" = "$namespace" ] && program="$pid"
        done
    fi
    [ -n "$program" ] && break
    sleep 0.1
done
[ -n "$program" ] || abort "the program did not start"
program_uid="$(awk '/^Uid:/ { print $2 }' "/proc/$program/status")"
if [ "$program_uid" = "$uid" ]; then ok "running as $user"; else bad "running as uid $program_uid"; fi

echo "    waiting (at most two minutes) for the first results page"
# A look at the windows that fails (xwininfo, while the program's windows come and go) is followed
# by the next one, where set -e would end the check without a verdict.
geometry=""
for _ in $(seq 1200); do
    kill -0 "$program" 2>/dev/null || break
    geometry="$({ xwininfo -root -tree 2>/dev/null || true; } |
        sed -n 's/.*"VelmoraV7\.2[^"]*": ("[^)]*) *\([0-9]\+x[0-9]\++[0-9]\++[0-9]\+\) .*/\1/p' |
        head -n1)"
    [ -n "$geometry" ] && break
    sleep 0.1
done
if [ -z "$geometry" ]; then
    show_log "$system/tmp/velmora.log"
    abort "no results page within two minutes"
fi
ok "first results page after $((SECONDS - started))s (since the start of the check)"
sleep 3 # the pictures of the page
import -window root -crop "$geometry" +repage "$picture"
ok "picture of the window: $picture"
boxes="$(xwininfo -root -tree | grep -c '"VelmoraV7\.2' || true)"
if [ "$boxes" -eq 1 ]; then ok "no message box"; else bad "a message box is shown (the search failed?)"; fi

sandbox="$(pgrep -P "$program" -x velmora-sandbox || true)"
ca_folder=""
if [ -n "$sandbox" ]; then
    ok "the program started its sandbox marketplace: $(tr '\0' ' ' <"/proc/$sandbox/cmdline")"
    # The file the demo's window trusts: the last --ca-file, which the program adds itself.
    ca_file="$(tr '\0' '\n' <"/proc/$sandbox/cmdline" | sed -n '/^--ca-file$/{n;p}' | tail -n1)"
    if ! tr '\0' '\n' <"/proc/$sandbox/cmdline" | grep -qx -- --https || [ -z "$ca_file" ]; then
        bad "the sandbox marketplace does not serve https with an authority of its run"
    else
        ca_folder="$(dirname -- "$ca_file")"
        read -r folder_owner folder_mode < <(stat -c '%u %a' -- "$system$ca_folder")
        if [ "$folder_owner" = "$uid" ] && [ "$folder_mode" = 700 ] && [ -s "$system$ca_file" ]; then
            ok "it serves https; its authority's certificate is in $ca_folder, $user's alone"
        else
            bad "its authority's folder $ca_folder belongs to uid $folder_owner with mode $folder_mode"
        fi
    fi
    if grep -q '^velmora: demo marketplace on https://' "$system/tmp/velmora.log"; then
        ok "the window runs on $(sed -n 's/^velmora: demo marketplace on \([^ ]*\).*/\1/p' \
            "$system/tmp/velmora.log")"
    else
        bad "the program names no https address of its sandbox marketplace"
    fi
else
    bad "no sandbox marketplace started by the program"
fi
# The engine's helpers: none told --no-sandbox, and the sandboxed ones (the zygote and the
# renderers it forks) in a user namespace of their own.
descendants="$(ps -e -o pid=,ppid= | awk -v root="$program" '
    { parent[$1] = $2 }
    END { for (p in parent) for (q = parent[p]; q > 1; q = parent[q]) if (q == root) { print p; break } }')"
unsandboxed=""
isolated=0
for helper in $descendants; do
    if tr '\0' ' ' <"/proc/$helper/cmdline" 2>/dev/null | grep -q -- '--no-sandbox'; then
        unsandboxed="$unsandboxed $helper"
    fi
    if [ "$(readlink "/proc/$helper/ns/user")" != "$(readlink "/proc/$program/ns/user")" ]; then
        isolated=$((isolated + 1))
    fi
done
if [ -z "$unsandboxed" ] && [ "$isolated" -gt 0 ]; then
    ok "the browser engine's sandbox is on: $isolated helper(s) in their own user namespace"
else
    bad "the browser engine's sandbox is off (told --no-sandbox:${unsandboxed:- none}; isolated: $isolated)"
fi

step "5. Closing the program"
kill -TERM "$program"
for _ in $(seq 300); do
    kill -0 "$bwrap_pid" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$bwrap_pid" 2>/dev/null; then
    kill -KILL "$bwrap_pid"
    bad "the program did not end within 30 s of SIGTERM"
fi
wait "$bwrap_pid" 2>/dev/null || true
status="$(sed -n 's/^status //p' "$work/demo.out")"
if [ "$status" = 0 ]; then ok "the program ended normally"; else bad "the program ended with status ${status:-?}"; fi
if grep -q '^left ' "$work/demo.out"; then
    bad "a sandbox marketplace was left running: $(grep '^left ' "$work/demo.out" | tr '\n' ' ')"
elif [ -n "$status" ]; then
    ok "no sandbox marketplace left running"
fi
if [ -n "$ca_folder" ]; then
    if [ -e "$system$ca_folder" ]; then
        bad "the folder of the sandbox's authority is left: $ca_folder"
    else
        ok "the folder of the sandbox's authority is gone"
    fi
fi
echo "    the program's messages:"
show_log "$system/tmp/velmora.log" 8

step "6. apt-get remove $name"
if ! in_system apt-get remove -y "$name" >"$work/remove.log" 2>&1; then
    show_log "$work/remove.log"
    abort "apt-get remove failed"
fi
# shellcheck disable=SC2016
state="$(in_system dpkg-query -W -f='${db:Status-Status}' "$name" 2>/dev/null || echo not-installed)"
if [ "$state" = not-installed ]; then ok "dpkg: $name is not installed"; else bad "dpkg: $name is $state"; fi
left=0
while read -r path; do
    [ "$path" = /. ] && continue
    if [ -L "$system$path" ] || [ -f "$system$path" ]; then
        bad "left behind: $path"
        left=$((left + 1))
    elif [ -d "$system$path" ] && ! in_system dpkg-query -S "$path" >/dev/null 2>&1; then
        bad "left behind, owned by no package: $path/"
        left=$((left + 1))
    fi
done <"$work/files.txt"
if [ "$left" -eq 0 ]; then
    ok "none of its $(wc -l <"$work/files.txt") paths is left (folders other packages own stay)"
fi

verdict
[ "$failures" -eq 0 ]
