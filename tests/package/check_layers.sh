#!/usr/bin/env bash
# tools/check-layers on small trees of its own, one per case: each tree breaks the
# layout in one way (or keeps it), and the check must fail with the line that names
# the break (or pass without a word). Ranks of the trees, lowest first:
#   low 0, side 1, mid 1, high 2 (rooms: high/base 0, high/left 1, high/right 1,
#   high/top 2), and tests/, which has none.
#   check_layers.sh CHECK_LAYERS
set -euo pipefail
check=$1
scratch=$(mktemp -d "${TMPDIR:-/tmp}/check-layers.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

ranks='low 0
side 1
mid 1
high 2
high/base 0
high/left 1
high/right 1
high/top 2'

# A file of the tree, with the includes given.
put() {
  local file=$1
  shift
  mkdir -p "$(dirname "$file")"
  : >"$file"
  for included in "$@"; do echo "#include \"$included\"" >>"$file"; done
}

# The tree that every case starts from: sound, with a known circle in mid/.
base_tree() {
  mkdir -p tools
  printf '%s\ncircle mid/ring mid/round\n' "$ranks" >tools/layers
  put low/a.h
  put low/a.cc low/a.h
  put mid/m.h low/a.h
  put mid/ring.h mid/round.h
  put mid/round.h
  put mid/round.cc mid/round.h mid/ring.h
  put high/h.h mid/m.h
  put high/base/b.h low/a.h
  put high/left/l.h high/base/b.h mid/m.h
  put high/right/r.h high/base/b.h
  put high/top/t.h high/left/l.h high/right/r.h
  put high/main.cc high/top/t.h high/base/b.h high/h.h
  put high/left/l_test.cc high/left/l.h tests/support.h
  put tests/support.h high/top/t.h
}

failures=0
# check_case NAME EXPECTED_STATUS EXPECTED_LINE COMMAND...: the command changes the
# base tree; the check must end with the status, and print the line (nothing for 0).
check_case() {
  local name=$1 expected_status=$2 expected_line=$3
  shift 3
  local tree="$scratch/$name"
  mkdir -p "$tree"
  (cd "$tree" && base_tree && "$@")
  local out status=0
  out=$(bash "$check" "$tree" 2>&1) || status=$?
  if [ "$status" -ne "$expected_status" ]; then
    echo "FAIL $name: status $status, expected $expected_status; output: $out"
    failures=$((failures + 1))
  elif [ -z "$expected_line" ] && [ -n "$out" ]; then
    echo "FAIL $name: expected no output, got: $out"
    failures=$((failures + 1))
  elif [ -n "$expected_line" ] && ! grep -qxF -- "$expected_line" <<<"$out"; then
    echo "FAIL $name: expected the line '$expected_line', got: $out"
    failures=$((failures + 1))
  fi
}

check_case sound 0 "" true
check_case folder_above 1 "low/a.cc includes mid/m.h, a folder at or above its own" \
  put low/a.cc low/a.h mid/m.h
check_case folder_beside 1 "mid/m.h includes side/s.h, a folder at or above its own" \
  eval 'put side/s.h; put mid/m.h low/a.h side/s.h'
check_case room_above 1 "high/base/b.h includes high/left/l.h, a folder at or above its own" \
  put high/base/b.h high/left/l.h
check_case room_beside 1 "high/right/r.h includes high/left/l.h, a folder at or above its own" \
  put high/right/r.h high/left/l.h
check_case room_includes_its_top 1 "high/top/t.h includes high/h.h, a folder at or above its own" \
  put high/top/t.h high/h.h
check_case room_includes_a_room_above_its_folder 1 \
  "mid/m.h includes high/base/b.h, a folder at or above its own" put mid/m.h high/base/b.h
check_case unranked_room 1 "high/loose/x.h lies in high/loose, which has no rank in tools/layers" \
  put high/loose/x.h low/a.h
check_case include_of_an_unranked_room 1 \
  "high/top/t.h includes high/loose/x.h, of a folder that has no rank in tools/layers" \
  put high/top/t.h high/loose/x.h
check_case circle 1 "include circle between the modules low/a low/b" \
  eval 'put low/b.h low/a.h; put low/a.cc low/a.h low/b.h'
check_case circle_across_rooms 1 "include circle between the modules high/h high/top/t" \
  eval 'put high/h.h mid/m.h high/top/t.h; put high/top/t.h high/left/l.h high/h.h'
check_case circle_through_three 1 "include circle between the modules low/a low/b low/c" \
  eval 'put low/b.h low/c.h; put low/c.cc low/a.h; put low/a.cc low/a.h low/b.h'
check_case known_circle_grown 1 "include circle between the modules mid/m mid/ring mid/round" \
  eval 'put mid/m.h low/a.h mid/ring.h; put mid/round.h mid/m.h'
check_case known_circle_gone 1 \
  "the known circle mid/ring mid/round is gone: take it out of tools/layers" put mid/round.cc
check_case test_held_to_the_layers 1 \
  "high/left/l_test.cc includes high/top/t.h, a folder at or above its own" \
  put high/left/l_test.cc high/left/l.h high/top/t.h
check_case unranked_folders_are_no_layers 0 "" \
  eval 'put tests/support.h high/top/t.h mid/m.h; put low/a.cc low/a.h tests/support.h'

if [ "$failures" -gt 0 ]; then
  echo "$failures case(s) failed"
  exit 1
fi
