#!/usr/bin/env bash
# The bash completion of varc and varcdump (the files varc and varcdump of the folder
# given), driven as bash drives it: for each command line of the table, COMP_WORDS,
# COMP_CWORD, COMP_LINE and COMP_POINT are set as bash sets them (words split at
# blanks, and at '=' as COMP_WORDBREAKS splits them), the function that `complete -p`
# names for the command is called, and COMPREPLY, sorted, must be the table's. The
# completion prints nothing, whatever fails.
#
# Member names come from `varcdump --names` of the varcdump under test, found on
# PATH as an installed one is.
set -euo pipefail
completions=$1 varc=$2 varcdump=$3 examples=$4

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
PATH="$(cd "$(dirname "$varcdump")" && pwd):$PATH"
export PATH

# A library of the example sources, another library, a file that is none, and
# directories with and without a library in them.
mkdir "$scratch/work"
cd "$scratch/work"
cp "$examples"/src/* .
"$varc" u app chart.prg invoice.prg logo.frm menu.prg orders.prg >/dev/null
rm chart.prg invoice.prg logo.frm menu.prg orders.prg
cp app.ilf OTHER.ILF
printf 'not a library\n' >notes.txt
mkdir out sub
cp app.ilf sub/inner.ilf

failed=0

# Each file registers its command's function, varcdump's through the file varc
# beside it, whatever the working directory.
for command in varc varcdump; do
  registered=$(cd / && bash -c '. "$1" && complete -p "$2"' - "$completions/$command" "$command" 2>&1) ||
    true
  [ "$registered" = "complete -F _$command $command" ] ||
    { echo "FAIL: the file $command registers: $registered"; failed=1; }
done

# shellcheck source=/dev/null
. "$completions/varc"

# The completion's source of member names.
names=$(varcdump --names app 2>&1 </dev/null) ||
  { echo "FAIL: varcdump --names app ended with status $?: $names"; failed=1; }

# complete_line <line>: COMPREPLY for the line with the cursor at its end, sorted,
# one line; what the completion printed goes to $scratch/printed.
complete_line() {
  local line=$1 word function
  local -a words=()
  # Blanks separate words; '=' is a word of its own, as COMP_WORDBREAKS has it.
  for word in $line; do
    while [[ $word == *=* ]]; do
      [ -n "${word%%=*}" ] && words+=("${word%%=*}")
      words+=("=")
      word=${word#*=}
    done
    [ -n "$word" ] && words+=("$word")
  done
  [[ $line == *' ' ]] && words+=("")
  function=$(complete -p "${words[0]}" | sed -n 's/.*-F \([^ ]*\) .*/\1/p')
  COMP_WORDS=("${words[@]}")
  COMP_CWORD=$((${#words[@]} - 1))
  COMP_LINE=$line
  COMP_POINT=${#line}
  COMPREPLY=()
  "$function" "${words[0]}" "${words[COMP_CWORD]}" "${words[COMP_CWORD - 1]:-}" \
    >"$scratch/printed" 2>&1
  printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd ' '
}

# A case: "line|expected replies, sorted, blank-separated".
cases=(
  # varc: the command, the library, files for u, members for d, t and x.
  "varc |d t u x|"
  "varc T|t|"
  "varc q||"
  "varc t |OTHER.ILF app.ilf out sub|"
  "varc t sub/|sub/inner.ilf|"
  "varc t O|OTHER.ILF|"
  "varc t o|out|"
  "varc u app |OTHER.ILF app.ilf notes.txt out sub|"
  "varc u app no|notes.txt|"
  "varc d app |chart.prg invoice.prg logo.frm menu.prg orders.prg|"
  "varc d app menu.prg |chart.prg invoice.prg logo.frm orders.prg|"
  "varc t app LOGO.FRM i|invoice.prg|"
  "varc t sub/inner m|menu.prg|"
  "varc x app out/m|out/menu.prg|"
  "varc x app o|orders.prg out|"
  "varc x app out/orders.prg o|out|"
  "varc d nosuch ||"
  "varc d notes.txt ||"
  "varc x nosuch o|out|"
  # varcdump: options, their arguments, the library, then members.
  "varcdump -|--check --extract= --force --help --json --names --null --print --salvage= --source --textconv --tokens --verify --version -V -c -h -j -p -s -t -x -z|"
  "varcdump --|--check --extract= --force --help --json --names --null --print --salvage= --source --textconv --tokens --verify --version|"
  "varcdump --ex|--extract=|"
  "varcdump --s|--salvage= --source|"
  "varcdump --n|--names --null|"
  "varcdump -x |out sub|"
  "varcdump --extract o|out|"
  "varcdump --extract=|out sub|"
  "varcdump --extract=s|sub|"
  "varcdump --salvage=|out sub|"
  "varcdump |OTHER.ILF app.ilf out sub|"
  "varcdump -c |OTHER.ILF app.ilf out sub|"
  "varcdump -x out |OTHER.ILF app.ilf out sub|"
  "varcdump -sx out a|app.ilf|"
  "varcdump --extract=out a|app.ilf|"
  "varcdump --salvage new a|app.ilf|"
  "varcdump -t app |chart.prg invoice.prg menu.prg orders.prg logo.frm|"
  "varcdump app menu.prg |chart.prg invoice.prg logo.frm orders.prg|"
  "varcdump -x out app m|menu.prg|"
  "varcdump --extract=out app m|menu.prg|"
  "varcdump -sx out app c|chart.prg|"
  "varcdump --print app i|invoice.prg|"
  "varcdump -c app ||"
  "varcdump --check app ||"
  "varcdump -jc app ||"
  "varcdump --textconv app ||"
  "varcdump --names app ||"
  "varcdump --names -z app ||"
  "varcdump --salvage new app ||"
  "varcdump --salvage=new app ||"
  "varcdump -t nosuch ||"
  "varcdump -- -||"
  "varcdump -- a|app.ilf|"
)

for case in "${cases[@]}"; do
  IFS='|' read -r line expected <<<"$case"
  expected=$(tr ' ' '\n' <<<"$expected" | LC_ALL=C sort | paste -sd ' ')
  actual=$(complete_line "$line")
  if [ "$actual" != "$expected" ]; then
    echo "FAIL: '$line' completes to '$actual', not '$expected'"
    failed=1
  fi
  if [ -s "$scratch/printed" ]; then
    echo "FAIL: '$line' printed: $(cat "$scratch/printed")"
    failed=1
  fi
done

[ "$failed" -eq 0 ] || exit 1
echo "the bash completion completes as expected"
