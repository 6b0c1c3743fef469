#!/usr/bin/env bash
# With SOURCE_DATE_EPOCH set, the Debian package is the same byte for byte each time
# it is made from a build: packed twice, the two packages are equal, and every time
# in them (the members of the package, and every file and directory of its control
# and data archives) is that time rather than the clock's.
set -euo pipefail
cpack=$1 build=$2

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for tool in ar dpkg-deb tar; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (packages binutils, dpkg, tar)"; exit 1; }
done
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# 12:00 UTC on 1 July 2024: long past when any clock runs this test.
epoch=1719835200
export TZ=UTC0

pack() {  # pack <folder>: the package made into the scratch folder, its path on stdout
  (cd "$build" && SOURCE_DATE_EPOCH=$epoch "$cpack" -G DEB -B "$scratch/$1") \
    >"$scratch/$1.log" 2>&1 || { cat "$scratch/$1.log" >&2; exit 1; }
  ls "$scratch/$1"/varc_*.deb
}
first=$(pack first)
second=$(pack second)
cmp "$first" "$second" || fail "two packages made under SOURCE_DATE_EPOCH=$epoch differ"

# `ar tv` shows each member's time as "Jul  1 12:00 2024"; `tar -tv --full-time`
# each entry's as "2024-07-01 12:00:00".
while read -r _ _ _ month day time year name; do
  [ "$month $day $time $year" = "Jul 1 12:00 2024" ] ||
    fail "the package's member $name has the time $month $day $time $year"
done < <(ar tv "$first")
for part in ctrl-tarfile fsys-tarfile; do
  while read -r _ _ _ date time name; do
    [ "$date $time" = "2024-07-01 12:00:00" ] ||
      fail "$name in the package's $part has the time $date $time"
  done < <(dpkg-deb "--$part" "$first" | tar -tv --full-time)
done

[ "$failed" -eq 0 ] || exit 1
echo "the package is the same each time it is made under SOURCE_DATE_EPOCH"
