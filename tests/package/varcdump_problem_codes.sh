#!/usr/bin/env bash
# Every problem code and every departure code that varcdump writes in its JSON forms
# must be documented where scripts' authors look for it: a tag of its own in the
# PROBLEM CODES section of varcdump(1), and the word in backquotes in the README.
set -euo pipefail
page=$1 readme=$2 codes=$3 departures=$4

section=$(groff -man -Tascii -P-c -P-b -P-u -P-o -rLL=250n "$page" 2>/dev/null |
          sed -n '/^PROBLEM CODES$/,/^DIAGNOSTICS$/p')
[ -n "$section" ] || { echo "no PROBLEM CODES section in $page"; exit 1; }

words=()
while IFS= read -r word; do words+=("$word"); done < <(
  sed -n 's/^ *{PROBLEM_[A-Z_]*, "\([a-z_]*\)"},$/\1/p' "$codes")
declared=$(grep -cE '^  PROBLEM_[A-Z_]+,$' "${codes%.cc}.h" || true)
declared=$((declared - 1))  # PROBLEM_CODE_COUNT is the number of codes, not one of them
if [ "${#words[@]}" -eq 0 ] || [ "${#words[@]}" -ne "$declared" ]; then
  echo "read ${#words[@]} words of the $declared codes in $codes"
  exit 1
fi

# The departures of the canonical form, rows of a word and its text.
departure_words=()
while IFS= read -r word; do departure_words+=("$word"); done < <(
  sed -n 's/^ *{"\([a-z_]*\)", "[^"]*"},$/\1/p' "$departures")
if [ "${#departure_words[@]}" -eq 0 ]; then
  echo "read no departure codes in $departures"
  exit 1
fi
words+=("${departure_words[@]}")

missing=0
for word in "${words[@]}"; do
  grep -qE "^ +$word\$" <<<"$section" || { echo "no entry for $word in $page"; missing=1; }
  grep -qF "\`$word\`" "$readme" || { echo "$word is not in the README"; missing=1; }
done
[ "$missing" -eq 0 ] || exit 1
echo "all ${#words[@]} problem and departure codes are documented"
