# The zsh completion of varc and varcdump (the files _varc and _varcdump of the folder
# given): both load without error and compinit gives them their commands; then, in an
# interactive zsh on a pseudo-terminal, each command line of the table is typed and
# completed, and the matches offered (each word handed to compadd that matches what
# was typed) and, where the table says, the line as completion left it must be the
# table's. The completion prints nothing on the standard error stream, whatever
# fails.
#
# Member names come from `varcdump --names` of the varcdump under test, found on
# path as an installed one is.
setopt err_exit no_unset pipe_fail
completions=$1 varc=$2 varcdump=$3 examples=$4
zmodload zsh/zpty

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
path=(${varcdump:A:h} $path)
integer failed=0

registered=$(zsh -f -c 'fpath=($1 $fpath); autoload -Uz compinit && compinit -u -D &&
  print -r -- $_comps[varc] $_comps[varcdump] && autoload +X _varc _varcdump' - \
  $completions 2>&1) || true
if [[ $registered != '_varc _varcdump' ]]; then
  print -r -- "FAIL: loading the functions gives: $registered"
  failed=1
fi

# The libraries and files of the bash completion's test.
mkdir $scratch/work
cd $scratch/work
cp $examples/src/* .
$varc u app chart.prg invoice.prg logo.frm menu.prg orders.prg >/dev/null
rm chart.prg invoice.prg logo.frm menu.prg orders.prg
cp app.ilf OTHER.ILF
print 'not a library' >notes.txt
mkdir out sub
cp app.ilf sub/inner.ilf

# The completion's source of member names.
if ! names=$(varcdump --names app 2>&1 </dev/null); then
  print -r -- "FAIL: varcdump --names app failed: $names"
  failed=1
fi

# An interactive zsh without start-up files, its completion system on, listing
# nothing (so that no question waits for an answer); every compadd of a completion
# writes the words it would add to the file `matches`.
zpty shell zsh -f -i
zpty -w shell "PS1='> '; unsetopt auto_list auto_menu; fpath=(${(q)completions} \$fpath)"
zpty -w shell "autoload -Uz compinit && compinit -u -D"
zpty -w shell 'compadd() {
  local -a offered
  builtin compadd -O offered "$@"
  (( $#offered )) && print -rl -- $offered >>'${(q)scratch}'/matches
  builtin compadd "$@"
}'
# Ctrl-X writes the line as completion left it to the file `line`, and empties it.
zpty -w shell 'keep-line() { print -r -- "$BUFFER" >'${(q)scratch}'/line; BUFFER=; }'
zpty -w shell "zle -N keep-line && bindkey '^X' keep-line"
zpty -w shell "exec 2>>${(q)scratch}/errors"
# Typed ahead while the shell is busy, a line may be dropped: each line is typed once
# the shell has answered the one before.
zpty -w shell "print READY-\$((1+1))"
zpty -r shell answer "*READY-2*"

integer turn=0
# Completes the line: `matches` is what was offered, sorted and each once,
# blank-separated, and `completed` the line that completion left.
complete_line() {
  local line=$1 answer
  : >$scratch/matches
  turn+=1
  zpty -n -w shell "$1"$'\t\C-x'
  zpty -w shell "print DONE-$turn-\$((1+1))"
  zpty -r shell answer "*DONE-$turn-2*"
  matches=${(j: :)${(ou)${(f)"$(<$scratch/matches)"}}}
  completed=$(<$scratch/line)
}

# A case: "line|the matches, sorted, blank-separated|the line completed"; the line
# completed is checked where the table gives it. (A path's directories are offered too, as
# completion goes down to them: out for out/m.)
cases=(
  "varc |d t u x|"
  "varc t |OTHER.ILF app.ilf out sub|"
  "varc t sub/|inner.ilf sub|varc t sub/inner.ilf "
  "varc u app no|notes.txt|varc u app notes.txt "
  "varc d app |chart.prg invoice.prg logo.frm menu.prg orders.prg|"
  "varc d app menu.prg |chart.prg invoice.prg logo.frm orders.prg|"
  "varc t app LOGO.FRM i|invoice.prg|varc t app LOGO.FRM invoice.prg "
  "varc x app out/m|menu.prg out|varc x app out/menu.prg "
  "varc x app o|orders.prg out|"
  "varc d nosuch ||varc d nosuch "
  "varc d notes.txt ||"
  "varcdump --ex|--extract|varcdump --extract="
  "varcdump --n|--names --null|"
  "varcdump -x |out sub|"
  "varcdump --extract=|out sub|"
  "varcdump --salvage=|out sub|"
  "varcdump |OTHER.ILF app.ilf out sub|"
  "varcdump -c |OTHER.ILF app.ilf out sub|"
  "varcdump -x out a|app.ilf|varcdump -x out app.ilf "
  "varcdump -t app |chart.prg invoice.prg logo.frm menu.prg orders.prg|"
  "varcdump app menu.prg |chart.prg invoice.prg logo.frm orders.prg|"
  "varcdump -x out app m|menu.prg|varcdump -x out app menu.prg "
  "varcdump -c app ||"
  "varcdump --textconv app ||"
  "varcdump --names app ||"
  "varcdump -p app m|menu.prg|varcdump -p app menu.prg "
  "varcdump --salvage=new app ||"
  "varcdump -t nosuch ||"
)
for case in $cases; do
  parts=("${(@s:|:)case}")
  line=$parts[1] expected=$parts[2] expected_line=$parts[3]
  complete_line $line
  if [[ $matches != $expected ]]; then
    print -r -- "FAIL: '$line' offers '$matches', not '$expected'"
    failed=1
  fi
  if [[ -n $expected_line && $completed != $expected_line ]]; then
    print -r -- "FAIL: '$line' is completed to '$completed', not '$expected_line'"
    failed=1
  fi
done
zpty -d shell
if [[ -s $scratch/errors ]]; then
  print -r -- "FAIL: the completion printed on the standard error stream:"
  cat $scratch/errors
  failed=1
fi

(( failed == 0 )) || exit 1
print "the zsh completion completes as expected"
