#!/usr/bin/env bash
# The manual page must render without a single warning from groff, with every
# warning category switched on (-ww). groff prints warnings on the standard error
# stream and still succeeds, so any output there fails the test.
set -euo pipefail
page=$1

command -v groff >/dev/null || { echo "groff is missing (package groff-base)"; exit 1; }
warnings=$(groff -man -ww -z "$page" 2>&1 >/dev/null) || {
  echo "groff failed on $page:"
  echo "$warnings"
  exit 1
}
if [ -n "$warnings" ]; then
  echo "groff warns about $page:"
  echo "$warnings"
  exit 1
fi
echo "$page renders without warnings"
