#!/usr/bin/env bash
# `cmake --install` must put the tool in bin/, its manual page (compressed) in
# share/man/man1/ and the README in share/doc/varc/, under any prefix and below a
# DESTDIR, and nothing else: not the test build of the tool, the tests or the
# benchmarks. The installed tool must be the one built, and must run.
set -euo pipefail
cmake=$1 build=$2 built_tool=$3 source=$4

# Everything the test installs lies in this directory, which goes at the end.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# The regular files below a directory, relative to it, sorted.
files_below() { (cd "$1" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort); }

expected_files=$'bin/varc\nshare/doc/varc/README.md\nshare/man/man1/varc.1.gz'

check_tree() {  # check_tree <prefix as installed> <what it is>
  local prefix=$1 what=$2
  local found
  found=$(files_below "$prefix")
  [ "$found" = "$expected_files" ] ||
    fail "$what holds"$'\n'"$found"$'\n'"instead of"$'\n'"$expected_files"
  [ -x "$prefix/bin/varc" ] || fail "$what: bin/varc is not executable"
  cmp -s "$prefix/bin/varc" "$built_tool" || fail "$what: bin/varc is not the tool that was built"
  gzip -dc "$prefix/share/man/man1/varc.1.gz" | cmp -s - "$source/doc/varc.1" ||
    fail "$what: the manual page is not doc/varc.1"
  cmp -s "$prefix/share/doc/varc/README.md" "$source/README.md" ||
    fail "$what: the README is not the project's"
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

[ "$failed" -eq 0 ] || exit 1
echo "install layout as expected"
