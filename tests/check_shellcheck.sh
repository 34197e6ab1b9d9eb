#!/bin/bash
# Every shell script of the project passes shellcheck, warnings and notes
# included (its settings: .shellcheckrc at the top of the sources). A script
# is a file named *.sh or one that starts with a shell's #! line.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
command -v shellcheck > /dev/null ||
  { echo "check_shellcheck: shellcheck is missing (scripts/setup.sh's TEST_PACKAGES install it)" >&2; exit 1; }

scripts=()
while IFS= read -r -d '' file; do
  if [[ "$file" == *.sh ]] || head -n 1 "$file" | grep -qE '^#!(/usr)?/bin/(env +)?(ba|da)?sh\b'; then
    scripts+=("$file")
  fi
done < <(find "$root" \( -path "$root/.git" -o -path "$root/.ci" -o -path "$root/build*" -o -path "$root/dist" \) \
           -prune -o -type f -print0 | sort -z)
[ "${#scripts[@]}" -ge 10 ] || { echo "FAILED: only ${#scripts[@]} scripts found under $root"; exit 1; }
cd "$root"   # the scripts' own source= directives name files from here
shellcheck "${scripts[@]#"$root"/}"
echo "ok: shellcheck finds nothing in ${#scripts[@]} scripts"
