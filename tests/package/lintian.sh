#!/usr/bin/env bash
# The Debian package must pass lintian, Debian's own check of packages, with no error
# and no warning. tools/install-deps installs lintian; on a machine without it the
# test is skipped (status 77), since lintian is not needed to build or use varc.
set -euo pipefail
cpack=$1 build=$2

command -v lintian >/dev/null || { echo "lintian is missing (package lintian): skipped"; exit 77; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
(cd "$build" && "$cpack" -G DEB -B "$scratch/package") >"$scratch/cpack.log" 2>&1 || {
  cat "$scratch/cpack.log"
  exit 1
}
deb=$(ls "$scratch/package"/varc_*.deb)

# Every tag lintian knows, informational and pedantic ones included, is shown; only
# errors and warnings fail the test.
status=0
lintian --display-info --pedantic --fail-on error,warning "$deb" >"$scratch/tags" 2>&1 ||
  status=$?
tags=$(grep -E '^[EWIPX]: ' "$scratch/tags" || true)
[ -z "$tags" ] || echo "$tags"
if [ "$status" -ne 0 ] || grep -qE '^[EW]: ' <<<"$tags"; then
  echo "lintian finds errors or warnings in $(basename "$deb") (status $status)"
  cat "$scratch/tags"
  exit 1
fi
echo "lintian passes $(basename "$deb")"
