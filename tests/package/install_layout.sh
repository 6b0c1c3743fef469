#!/usr/bin/env bash
# `cmake --install` must put varc and varcdump in bin/, their manual pages (compressed)
# in share/man/man1/, the README and the changelog (compressed) and the copyright file
# in share/doc/varc/, varcdump's JSON Schemas in share/varc/schema/, and the shell
# completions where bash-completion and zsh look for them, under any prefix and below
# a DESTDIR, and nothing else: not the test build of the tool, the tests or the
# benchmarks. The installed programs must be the ones built, must run, and `man` must
# find both pages.
set -euo pipefail
cmake=$1 build=$2 built_tool=$3 source=$4 built_dump=$5

# Everything the test installs lies in this directory, which goes at the end.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# The regular files below a directory, relative to it, sorted.
files_below() { (cd "$1" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort); }

expected_files="bin/varc
bin/varcdump
share/bash-completion/completions/varc
share/bash-completion/completions/varcdump
share/doc/varc/README.md.gz
share/doc/varc/changelog.gz
share/doc/varc/copyright
share/man/man1/varc.1.gz
share/man/man1/varcdump.1.gz
share/varc/schema/varcdump-check.schema.json
share/varc/schema/varcdump-directory.schema.json
share/varc/schema/varcdump-tokens.schema.json
share/zsh/vendor-completions/_varc
share/zsh/vendor-completions/_varcdump"

check_tree() {  # check_tree <prefix as installed> <what it is>
  local prefix=$1 what=$2
  local found
  found=$(files_below "$prefix")
  [ "$found" = "$expected_files" ] ||
    fail "$what holds"$'\n'"$found"$'\n'"instead of"$'\n'"$expected_files"
  [ -x "$prefix/bin/varc" ] || fail "$what: bin/varc is not executable"
  cmp -s "$prefix/bin/varc" "$built_tool" || fail "$what: bin/varc is not the tool that was built"
  [ -x "$prefix/bin/varcdump" ] || fail "$what: bin/varcdump is not executable"
  cmp -s "$prefix/bin/varcdump" "$built_dump" ||
    fail "$what: bin/varcdump is not the program that was built"
  local page
  for page in varc varcdump; do
    gzip -dc "$prefix/share/man/man1/$page.1.gz" | cmp -s - "$source/doc/$page.1" ||
      fail "$what: the manual page $page.1 is not doc/$page.1"
  done
  gzip -dc "$prefix/share/doc/varc/changelog.gz" | cmp -s - "$source/doc/changelog" ||
    fail "$what: the changelog is not doc/changelog"
  cmp -s "$prefix/share/doc/varc/copyright" "$source/doc/copyright" ||
    fail "$what: the copyright file is not doc/copyright"
  gzip -dc "$prefix/share/doc/varc/README.md.gz" | cmp -s - "$source/README.md" ||
    fail "$what: the README is not the project's"
  local schema
  for schema in directory check tokens; do
    cmp -s "$prefix/share/varc/schema/varcdump-$schema.schema.json" \
      "$source/doc/schema/varcdump-$schema.schema.json" ||
      fail "$what: the schema varcdump-$schema.schema.json is not doc/schema's"
  done
  local completion
  for completion in bash-completion/completions/varc bash-completion/completions/varcdump \
                    zsh/vendor-completions/_varc zsh/vendor-completions/_varcdump; do
    cmp -s "$prefix/share/$completion" "$source/completions/${completion%%[-/]*}/${completion##*/}" ||
      fail "$what: share/$completion is not the project's"
  done
}

"$cmake" --install "$build" --prefix "$scratch/prefix" >"$scratch/install.log"
check_tree "$scratch/prefix" "--prefix $scratch/prefix"

DESTDIR="$scratch/stage" "$cmake" --install "$build" --prefix /opt/varc >"$scratch/stage.log"
[ "$(ls -A "$scratch/stage")" = opt ] || fail "the staged install wrote outside opt/"
check_tree "$scratch/stage/opt/varc" "DESTDIR with --prefix /opt/varc"

# The installed tool runs: the banner, the usage line, status 1.
status=0
"$scratch/prefix/bin/varc" >"$scratch/out" 2>"$scratch/err" || status=$?
[ "$status" -eq 1 ] || fail "varc without arguments ended with status $status"
[ "$(cat "$scratch/err")" = "usage: varc {udtx} afile [files ...]" ] ||
  fail "varc without arguments printed on stderr: $(cat "$scratch/err")"
grep -qx 'VELK VARC  Ver 2.5' "$scratch/out" || fail "no banner from the installed varc"

# The installed varcdump runs, on a library that the installed varc makes.
mkdir "$scratch/session"
printf 'CHOICE = 1\n' >"$scratch/session/hello.prg"
(cd "$scratch/session" && "$scratch/prefix/bin/varc" u lib hello.prg >/dev/null) ||
  fail "the installed varc cannot make a library"
checked=$(cd "$scratch/session" && "$scratch/prefix/bin/varcdump" -c lib 2>&1) ||
  fail "the installed varcdump -c ended with status $?: $checked"
[ "$checked" = "lib.ilf: sound, 1 member" ] || fail "the installed varcdump -c printed: $checked"
[ "$("$scratch/prefix/bin/varcdump" --version | head -n 1)" = "varcdump (varc) 2.5" ] ||
  fail "the installed varcdump --version printed: $("$scratch/prefix/bin/varcdump" --version)"

# `man` finds both pages below the prefix, as it does once its bin/ is on PATH.
if command -v man >/dev/null; then
  for page in varc varcdump; do
    found=$(man -M "$scratch/prefix/share/man" -w "$page" 2>&1) || true
    [ "$found" = "$scratch/prefix/share/man/man1/$page.1.gz" ] ||
      fail "man -w $page below the prefix gives: $found"
  done
else
  echo "man is missing: the pages are not looked up"
fi

[ "$failed" -eq 0 ] || exit 1
echo "install layout as expected"
