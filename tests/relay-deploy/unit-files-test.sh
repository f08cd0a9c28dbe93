#!/usr/bin/env bash
# The relay's systemd units as the build installs them: systemd reads them without a complaint,
# the program they start is installed, the private document reaches the relay as a credential
# only, and their sandboxing keeps the exposure systemd-analyze measures today.
#
#   unit-files-test.sh CMAKE BUILD_DIR SCRATCH SYSTEMD_ANALYZE
#
# The relay component is installed into SCRATCH/root (emptied first, kept when a check fails)
# beside a copy of systemd's own units, which the relay's name (multi-user.target, ...).
set -euo pipefail

cmake="$1" build="$2" scratch="$3" analyze="$4"
# The exposure of the shipped units times ten (1.1, in the "OK" band of systemd 252, whose upper
# end is 4.9). Every sandboxing option dropped or loosened raises it.
threshold=11
units=(velmora-relay.service velmora-relay@8471.service)
root="$scratch/root"
unit_dir="$root/usr/lib/systemd/system"
document=/etc/velmora-relay/private.xml

failures=0
fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}

rm -rf "$scratch"
mkdir -p "$unit_dir"
find /usr/lib/systemd/system -maxdepth 1 ! -name 'velmora-relay*' \( -type f -o -type l \) \
    -exec cp -P -t "$unit_dir" {} +
DESTDIR="$root" "$cmake" --install "$build" --component relay --prefix /usr >/dev/null

# Warnings (an unknown option, a value systemd cannot parse and ignores) leave the status at 0.
if ! output="$("$analyze" verify --root="$root" "${units[@]}" 2>&1)"; then
    fail "systemd-analyze verify: $output"
elif [ -n "$output" ]; then
    fail "systemd-analyze verify complains: $output"
fi

for unit in "${units[@]}"; do
    if ! output="$("$analyze" security --offline=true --root="$root" --threshold="$threshold" \
        "$unit" 2>&1)"; then
        fail "$unit is more exposed than $((threshold / 10)).$((threshold % 10)):"
        grep -E '^✗|Overall' <<<"$output" || true
    else
        grep 'Overall' <<<"$output"
        if grep -v -e '^[✓✗]' -e 'Overall' -e 'NAME *DESCRIPTION' <<<"$output" | grep -q .; then
            fail "systemd-analyze security complains about $unit: $output"
        fi
    fi
done

# The document reaches the relay as the credential the unit loads, and the unit waits for it.
for file in "$unit_dir"/velmora-relay.service "$unit_dir"/velmora-relay@.service; do
    name="$(basename "$file")"
    credential="$(sed -n "s|^LoadCredential=\([^:]*\):$document$|\1|p" "$file")"
    if [ -z "$credential" ]; then
        fail "$name loads no credential from $document"
    elif ! grep -q "^ExecStart=.* --document %d/$credential\( \|$\)" "$file"; then
        fail "$name does not start the relay on its credential %d/$credential"
    fi
    if ! grep -qx "ConditionPathExists=$document" "$file"; then
        fail "$name does not wait for $document"
    fi
done

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed; the installed units are kept in $root"
    exit 1
fi
rm -rf "$scratch"
echo "The relay's units load cleanly and keep their exposure at or below" \
    "$((threshold / 10)).$((threshold % 10))"
