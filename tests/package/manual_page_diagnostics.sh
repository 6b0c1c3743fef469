#!/usr/bin/env bash
# Every message of the tool's message table must have its own entry in the DIAGNOSTICS
# section of the manual page: a tag line that reads as the message does, with the
# tool's name filled in and a word standing for each value (file, member, ...).
set -euo pipefail
page=$1
messages=$2

# The section as a reader sees it, one tag per line (wide lines, so none is broken).
section=$(groff -man -Tascii -P-c -P-b -P-u -P-o -rLL=250n "$page" 2>/dev/null |
          sed -n '/^DIAGNOSTICS$/,/^EXIT STATUS$/p')
[ -n "$section" ] || { echo "no DIAGNOSTICS section in $page"; exit 1; }

formats=()
while IFS= read -r line; do
  text=${line#*\"}
  formats+=("${text%\"*}")
done < <(grep -E '^constexpr const char\* MSG_[A-Z_]+ = ".*";' "$messages")
declared=$(grep -cE '^constexpr const char\* MSG_[A-Z_]+ =' "$messages")
if [ "${#formats[@]}" -eq 0 ] || [ "${#formats[@]}" -ne "$declared" ]; then
  echo "read ${#formats[@]} formats of the $declared messages in $messages"
  exit 1
fi

missing=0
for format in "${formats[@]}"; do
  message=${format%\\n}
  message=${message/\%s/varc}  # the tool's name fills the first value
  pattern=$(printf '%s' "$message" | sed -e 's/[][\.*^$(){}+?|/]/\\&/g' -e 's/%s/[^ ]+/g')
  if ! grep -qE "^ +$pattern *\$" <<<"$section"; then
    echo "no entry for \"$format\" in the DIAGNOSTICS section"
    missing=1
  fi
done
[ "$missing" -eq 0 ] || exit 1
echo "all ${#formats[@]} messages have an entry"
