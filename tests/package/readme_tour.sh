#!/usr/bin/env bash
# The README must show what the tools really print. Its console blocks are shell
# sessions: each "$ " line is a command, the lines after it what the command prints
# (standard output, then standard error). Four parts of the README are run, each as a
# session of its own in a fresh copy of the examples, with the built varc and varcdump
# first on PATH: the "Before you start" box at the top (a quoted block, whose "> " is
# taken off), the section "A short tour", the examples of the varcdump section and
# the section "Reproducible builds".
set -euo pipefail
varc=$1 source=$2 varcdump=${3:-}

readme=$source/README.md
# The sessions work below the temporary directory, as the README says, because varc
# sees no more than 63 characters of its working directory. This one holds all of
# them and is removed at the end.
scratch=$(mktemp -d)
trap 'cd / && rm -rf "$scratch"' EXIT
export TMPDIR=$scratch
PATH="$(cd "$(dirname "$varc")" && pwd):$PATH"
[ -z "$varcdump" ] || PATH="$(cd "$(dirname "$varcdump")" && pwd):$PATH"
export PATH
failed=0
set_status() { return "$1"; }

# Reads the console blocks of one part of the README into `commands` and `expected`.
# The part is the section under the heading `heading`, or, with the heading "> ", the
# quoted block that begins with "> **Before you start.**".
read_session() {
  local heading=$1 line in_part=0 in_block=0 last
  commands=()
  expected=()
  while IFS= read -r line; do
    if [ "$heading" = "> " ]; then
      case $line in
        "> **Before you start."*) in_part=1 ;;
        ">"*) ;;
        *) in_part=0 ;;
      esac
      [ "$in_part" -eq 1 ] || continue
      line=${line#>}
      line=${line# }
    else
      case $line in
        "$heading") in_part=1; continue ;;
        "## "*) in_part=0 ;;
      esac
      [ "$in_part" -eq 1 ] || continue
    fi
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
}

# Runs one part as a session in a directory of its own, the commands in this
# function's scope: its own variables begin with "_", so that no command of the
# README changes them. With `_banner_shown` 1, the README
# shows varc's banner once, at the first run of varc, and leaves it out after; else
# every command shows exactly what it prints.
run_session() {
  local _heading=$1 _banner_shown=$2 _name=$3 _i _out _actual _banner="" _last_status=0
  read_session "$_heading"
  [ "${#commands[@]}" -gt 0 ] || { echo "FAIL: no console blocks in $_name"; failed=1; return; }
  mkdir "$scratch/$_name"
  cp -R "$source/examples" "$scratch/$_name/examples"
  cd "$scratch/$_name"
  for _i in "${!commands[@]}"; do
    set +e
    set_status "$_last_status"
    eval "${commands[_i]}" >"$scratch/out" 2>"$scratch/err"
    _last_status=$?
    set -e
    _out=$(cat "$scratch/out"; echo x)
    _out=${_out%x}
    if [ "$_banner_shown" -eq 1 ] && [ -z "$_banner" ] && [[ $_out == $'\nVELK '* ]]; then
      _banner=$(head -n 5 "$scratch/out"; echo x)
      _banner=${_banner%x}
    elif [ -n "$_banner" ] && [[ ${commands[_i]} =~ (^|[[:space:]\;\&\|])varc[[:space:]] ]]; then
      if [[ $_out == "$_banner"* ]]; then
        _out=${_out#"$_banner"}
      else
        echo "FAIL: $_name: \$ ${commands[_i]} printed no banner"
        failed=1
      fi
    fi
    _actual=$_out$(cat "$scratch/err"; echo x)
    _actual=${_actual%x}
    if [ "$_actual" != "${expected[_i]}" ]; then
      echo "FAIL: $_name: \$ ${commands[_i]}"
      diff <(printf '%s' "${expected[_i]}") <(printf '%s' "$_actual") | sed 's/^/  /' || true
      failed=1
    fi
  done
  echo "$_name: ${#commands[@]} commands"
  cd "$scratch"
}

run_session "> " 0 before-you-start
run_session "## A short tour" 1 tour
if [ -n "$varcdump" ]; then
  run_session "## varcdump: looking inside a library" 0 varcdump
  # Last, since it exports VARC_DRIVES.
  run_session "## Reproducible builds" 0 reproducible
fi

[ "$failed" -eq 0 ] || exit 1
echo "the README's sessions print what the README shows"
