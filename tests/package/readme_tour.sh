#!/usr/bin/env bash
# The README's tour must show what the tool really prints. The console blocks of its
# "A short tour" section are a shell session: each "$ " line is a command, the lines
# after it what the command prints (standard output, then standard error). The
# session is run with the built varc first on PATH, in a copy of the examples.
set -euo pipefail
varc=$1 source=$2

readme=$source/README.md
# The tour works below the temporary directory, as the README says, because varc
# sees no more than 63 characters of its working directory. This one holds all of
# it and is removed at the end.
scratch=$(mktemp -d)
trap 'cd / && rm -rf "$scratch"' EXIT
export TMPDIR=$scratch
mkdir "$scratch/session"
cp -R "$source/examples" "$scratch/session/examples"

commands=()
expected=()
in_tour=0 in_block=0
while IFS= read -r line; do
  case $line in
    "## A short tour") in_tour=1; continue ;;
    "## "*) in_tour=0 ;;
  esac
  [ "$in_tour" -eq 1 ] || continue
  if [ "$line" = '```console' ]; then in_block=1; continue; fi
  if [ "$line" = '```' ]; then in_block=0; continue; fi
  [ "$in_block" -eq 1 ] || continue
  if [[ $line == '$ '* ]]; then
    commands+=("${line#\$ }")
    expected+=("")
  elif [ "${#commands[@]}" -gt 0 ]; then
    last=$((${#commands[@]} - 1))
    expected[last]+="$line"$'\n'
  fi
done <"$readme"
[ "${#commands[@]}" -gt 0 ] || { echo "no tour found in $readme"; exit 1; }

# The README shows the banner once, at the first run of varc, and leaves it out after.
banner=""
failed=0
last_status=0
set_status() { return "$1"; }
PATH="$(cd "$(dirname "$varc")" && pwd):$PATH"
export PATH
cd "$scratch/session"
for i in "${!commands[@]}"; do
  set +e
  set_status "$last_status"
  eval "${commands[i]}" >"$scratch/out" 2>"$scratch/err"
  last_status=$?
  set -e
  out=$(cat "$scratch/out"; echo x)
  out=${out%x}
  if [ -z "$banner" ] && [[ $out == $'\nVELK '* ]]; then
    banner=$(head -n 5 "$scratch/out"; echo x)
    banner=${banner%x}
  elif [ -n "$banner" ] && [[ ${commands[i]} =~ (^|[[:space:]\;\&\|])varc[[:space:]] ]]; then
    if [[ $out == "$banner"* ]]; then
      out=${out#"$banner"}
    else
      echo "FAIL: \$ ${commands[i]} printed no banner"
      failed=1
    fi
  fi
  actual=$out$(cat "$scratch/err"; echo x)
  actual=${actual%x}
  if [ "$actual" != "${expected[i]}" ]; then
    echo "FAIL: \$ ${commands[i]}"
    diff <(printf '%s' "${expected[i]}") <(printf '%s' "$actual") | sed 's/^/  /' || true
    failed=1
  fi
done

[ "$failed" -eq 0 ] || exit 1
echo "the tour's ${#commands[@]} commands print what the README shows"
