#!/usr/bin/env bash
# `cpack -G DEB` must give a package that holds varc and varcdump, their compressed
# manual pages, the README and the changelog (compressed), the copyright file, the
# shell completions and varcdump's JSON Schemas and nothing else, with the control
# fields a Debian package needs, and whose programs work once the package is
# unpacked: the banner and the usage line, a small round trip through a library
# (u, t, x), and varcdump on that library.
set -euo pipefail
cpack=$1 build=$2 source=$3

# Everything the test makes lies in this directory, which goes at the end. It is a
# short path below the temporary directory: varc sees no more than 63 characters of
# its working directory.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }
for tool in dpkg dpkg-deb dpkg-shlibdeps readelf nm; do
  command -v "$tool" >/dev/null ||
    { echo "$tool is missing (packages dpkg, dpkg-dev, binutils)"; exit 1; }
done

# Made in the scratch directory, so that the build tree gets no package files.
(cd "$build" && "$cpack" -G DEB -B "$scratch/package") >"$scratch/cpack.log" 2>&1 || {
  cat "$scratch/cpack.log"
  exit 1
}
arch=$(dpkg --print-architecture)
deb=$scratch/package/varc_2.5_${arch}.deb
[ -f "$deb" ] || { echo "no $deb; cpack made:"; ls "$scratch/package"; exit 1; }

# Contents: exactly these files, owned by root, with the usual modes.
listing=$(dpkg-deb -c "$deb")
files=$(awk '$1 !~ /^d/ { print $1, $2, $6 }' <<<"$listing" | LC_ALL=C sort -k3)
expected="-rwxr-xr-x root/root ./usr/bin/varc
-rwxr-xr-x root/root ./usr/bin/varcdump
-rw-r--r-- root/root ./usr/share/bash-completion/completions/varc
-rw-r--r-- root/root ./usr/share/bash-completion/completions/varcdump
-rw-r--r-- root/root ./usr/share/doc/varc/README.md.gz
-rw-r--r-- root/root ./usr/share/doc/varc/changelog.gz
-rw-r--r-- root/root ./usr/share/doc/varc/copyright
-rw-r--r-- root/root ./usr/share/man/man1/varc.1.gz
-rw-r--r-- root/root ./usr/share/man/man1/varcdump.1.gz
-rw-r--r-- root/root ./usr/share/varc/schema/varcdump-check.schema.json
-rw-r--r-- root/root ./usr/share/varc/schema/varcdump-directory.schema.json
-rw-r--r-- root/root ./usr/share/varc/schema/varcdump-tokens.schema.json
-rw-r--r-- root/root ./usr/share/zsh/vendor-completions/_varc
-rw-r--r-- root/root ./usr/share/zsh/vendor-completions/_varcdump"
[ "$files" = "$expected" ] || fail "the package holds"$'\n'"$listing"

# Control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = varc ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = 2.5 ] || fail "Version is '$(field Version)'"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture is '$(field Architecture)', not $arch"
grep -qE '^[^<>]+ <[^<>@ ]+@[^<>@ ]+>$' <<<"$(field Maintainer)" ||
  fail "Maintainer is '$(field Maintainer)', not 'name <address>'"
description=$(field Description)
[ "$(sed -n 1p <<<"$description")" = "librarian of VELK program libraries" ] ||
  fail "the Description's summary is '$(sed -n 1p <<<"$description")'"
[ "$(wc -l <<<"$description")" -ge 3 ] || fail "the Description has no long text"
depends=$(field Depends)
for library in libc6 libstdc++6; do
  grep -qE "(^|, )${library//+/\\+}( |,|$)" <<<"$depends" || fail "Depends ('$depends') lacks $library"
done

# Unpacked into a scratch root, the files are the project's.
root=$scratch/root
dpkg -x "$deb" "$root"
varc=$root/usr/bin/varc
for page in varc varcdump; do
  gzip -dc "$root/usr/share/man/man1/$page.1.gz" | cmp -s - "$source/doc/$page.1" ||
    fail "the packaged manual page $page.1 is not doc/$page.1"
done
gzip -dc "$root/usr/share/doc/varc/README.md.gz" | cmp -s - "$source/README.md" ||
  fail "the packaged README is not the project's"
cmp -s "$root/usr/share/doc/varc/copyright" "$source/doc/copyright" ||
  fail "the packaged copyright file is not doc/copyright"
for schema in directory check tokens; do
  cmp -s "$root/usr/share/varc/schema/varcdump-$schema.schema.json" \
    "$source/doc/schema/varcdump-$schema.schema.json" ||
    fail "the packaged schema varcdump-$schema.schema.json is not doc/schema's"
done
changelog=$(gzip -dc "$root/usr/share/doc/varc/changelog.gz")
[ "$changelog" = "$(cat "$source/doc/changelog")" ] || fail "the packaged changelog is not doc/changelog"
[[ $(head -n 1 <<<"$changelog") == "varc ($(field Version)) "* ]] ||
  fail "the changelog's first entry is not of version $(field Version): $(head -n 1 <<<"$changelog")"

# The packed programs are hardened and stripped of what Debian strips.
# (Each listing is read whole before it is searched: grep -q would stop reading early.)
for program in varc varcdump; do
  binary=$root/usr/bin/$program
  dynamic=$(readelf -d "$binary") segments=$(readelf -lW "$binary")
  symbols=$(nm -D "$binary") sections=$(readelf -SW "$binary")
  grep -q 'BIND_NOW' <<<"$dynamic" || fail "$program is not linked with -z now"
  grep -q 'GNU_RELRO' <<<"$segments" || fail "$program has no read-only relocations"
  grep -q '__.*_chk' <<<"$symbols" || fail "$program calls no fortified function"
  grep -q '__stack_chk_fail' <<<"$symbols" || fail "$program has no stack protector"
  ! grep -q '\.comment' <<<"$sections" || fail "$program keeps its .comment section"
done

# Runs the packaged program `tool` (varc, until varcdump's turn) in the work directory;
# sets out, err and status.
tool=$varc
run() {
  status=0
  (cd "$scratch/session" && "$tool" "$@") >"$scratch/run.out" 2>"$scratch/run.err" || status=$?
  out=$(cat "$scratch/run.out")
  err=$(cat "$scratch/run.err")
}
banner_lines=5
after_banner() { tail -n +$((banner_lines + 1)) "$scratch/run.out"; }
mkdir -p "$scratch/session/out"

# Without arguments: an empty line, the name and version, two lines of notice, an
# empty line; then the empty line before the usage line, which goes to stderr.
run
[ "$status" -eq 1 ] || fail "varc without arguments ended with status $status"
mapfile -t lines <"$scratch/run.out"
if [ "${#lines[@]}" -ne 6 ] || [ -n "${lines[0]}" ] || [ "${lines[1]}" != "VELK VARC  Ver 2.5" ] ||
   [ -z "${lines[2]}" ] || [ -z "${lines[3]}" ] || [ -n "${lines[4]}" ] || [ -n "${lines[5]}" ]; then
  fail "varc without arguments printed on stdout:"$'\n'"$out"
fi
[ "$err" = "usage: varc {udtx} afile [files ...]" ] || fail "the usage line is '$err'"

# A round trip: a text source is compiled, a form (first byte 0x14) is stored as it is.
printf 'CHOICE = 1\nDO "orders"\n' >"$scratch/session/hello.prg"
printf '\x14FRM\x01\x00' >"$scratch/session/form.frm"
export SOURCE_DATE_EPOCH=0 TZ=GMT0
run u lib hello.prg form.frm
[ "$status" -eq 0 ] && [ -z "$err" ] || fail "u ended with status $status: $err"
listed=$(after_banner)
[ "$(sed -n 1p <<<"$listed")" = "         6  Thu Jan 01 00:00:00 1970  form.frm" ] ||
  fail "u listed"$'\n'"$listed"
compiled_line=$(sed -n 2p <<<"$listed")
[[ "$compiled_line" =~ ^\ +([0-9]+)\ \ Thu\ Jan\ 01\ 00:00:00\ 1970\ \ hello\.prg$ ]] ||
  fail "u listed"$'\n'"$listed"
compiled_size=${BASH_REMATCH[1]:-0}
[ "$(wc -l <<<"$listed")" -eq 2 ] || fail "u listed"$'\n'"$listed"

# The library: the magic word FE 17, two entries, then the data of both members.
library=$scratch/session/lib.ilf
[ "$(od -A n -t x1 -N 4 "$library" | tr -d ' ')" = fe170200 ] ||
  fail "lib.ilf begins with $(od -A n -t x1 -N 4 "$library")"
[ "$(stat -c %s "$library")" -eq $((4 + 2 * 28 + 6 + compiled_size)) ] ||
  fail "lib.ilf is $(stat -c %s "$library") bytes long"

run t lib
[ "$status" -eq 0 ] && [ "$(after_banner)" = "$listed" ] || fail "t listed"$'\n'"$out"

run x lib out/form.frm out/hello.prg
[ "$status" -eq 0 ] && [ -z "$err" ] || fail "x ended with status $status: $err"
cmp -s "$scratch/session/out/form.frm" "$scratch/session/form.frm" ||
  fail "the extracted form differs from the one taken in"
[ "$(od -A n -t x1 -N 1 "$scratch/session/out/hello.prg" | tr -d ' ')" = 7e ] ||
  fail "the extracted source is not in the compiled form"
[ "$(stat -c %s "$scratch/session/out/hello.prg")" -eq "$compiled_size" ] ||
  fail "the extracted source is not the size listed"

# varcdump from the package on the library that varc made: sound, and the compiled
# member printed as source again.
tool=$root/usr/bin/varcdump
run -c lib
[ "$status" -eq 0 ] && [ "$out" = "lib.ilf: sound, 2 members" ] && [ -z "$err" ] ||
  fail "varcdump -c ended with status $status:"$'\n'"$out$err"
run -s lib hello.prg
[ "$status" -eq 0 ] && [ "$out" = $'CHOICE = 1\nARRAY "orders"' ] && [ -z "$err" ] ||
  fail "varcdump -s ended with status $status:"$'\n'"$out$err"

[ "$failed" -eq 0 ] || exit 1
echo "the package $(basename "$deb") is as expected"
