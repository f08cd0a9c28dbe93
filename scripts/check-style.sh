#!/usr/bin/env bash
# Checks what the tree already meets and CI keeps it meeting:
#   - every C++ file is formatted as .clang-format says (clang-format 14, pinned here, since
#     another version formats some constructs differently);
#   - every shell script in scripts/, bench/ and .ci/ passes shellcheck.
# Prints each offence and fails when there is any. Run from anywhere; installs both tools first.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh clang-format-14 shellcheck

status=0
echo "clang-format: checking the C++ files" >&2
git ls-files -z '*.cpp' '*.h' '*.h.in' | xargs -0 clang-format-14 --dry-run --Werror || status=1

echo "shellcheck: checking the shell scripts" >&2
mapfile -t scripts < <(git ls-files scripts bench .ci | while read -r file; do
    if head -n1 "$file" | grep -qE '^#!.*(ba)?sh'; then echo "$file"; fi
done)
shellcheck "${scripts[@]}" || status=1

if [ "$status" -ne 0 ]; then
    echo "check-style.sh: the tree does not meet its style checks (see above)" >&2
fi
exit "$status"
