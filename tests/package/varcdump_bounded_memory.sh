#!/usr/bin/env bash
# varcdump must run in a few MiB whatever the size of the library and its members: on
# a sparse library of 2 GiB whose one compiled member holds over four million tokens,
# every mode runs under a limit of virtual memory far below either, and must finish
# with the whole of its output. A tool that read the file, or a member's tokens, into
# memory could not. Where the limit leaves too little even for a full directory, the
# run ends with a diagnostic and the status 1, never with an abort.
set -euo pipefail
varcdump=$1

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }
cd "$scratch"

# The library: the header, one entry, and far behind it the member big.prg. Under the
# seed byte 0xF5 a stored 0 is the token 10 (a line end), so the hole of the sparse
# file is a member of line ends; F9 0A is the end marker 243 0.
member_at=1073741824 lines=4194304
member_size=$((2 + lines + 2))
file_size=2147483647
le32() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $(($1 >> 8 & 255)))\\x$(printf %02x $(($1 >> 16 & 255)))\\x$(printf %02x $(($1 >> 24 & 255)))"; }
{
  printf '\xfe\x17\x01\x00'
  printf 'big.prg\0\0\0\0\0\0\0'
  printf '\x00\x00'
  le32 0
  le32 "$member_at"
  le32 "$member_size"
} >big.ilf
truncate -s "$file_size" big.ilf
printf '\x7e\xf5' | dd of=big.ilf bs=1 seek="$member_at" conv=notrunc status=none
printf '\xf9\x0a' | dd of=big.ilf bs=1 seek=$((member_at + member_size - 2)) conv=notrunc \
  status=none
[ "$(stat -c %s big.ilf)" -eq "$file_size" ] || { echo "the library could not be made"; exit 1; }

# The limit: 32 MiB of address space, a sixtieth of the file.
limit_kib=32768

# Runs varcdump under the limit with the arguments; its output goes to the file out,
# its diagnostics to err; sets status.
dump() {
  status=0
  (ulimit -v "$limit_kib" && exec "$varcdump" "$@") >out 2>err || status=$?
}
expect_clean() {  # expect_clean <what>
  [ "$status" -eq 0 ] || fail "$1 ended with status $status: $(head -c 300 err)"
  [ ! -s err ] || fail "$1 printed on stderr: $(head -c 300 err)"
}

dump big
expect_clean "the directory"
[ "$(tail -n 1 out)" = "1 member, $member_size data bytes, file size $file_size bytes, not in canonical form: member data not back to back behind the directory" ] ||
  fail "the directory ends with: $(tail -n 1 out)"

dump -c big
expect_clean "-c"
[ "$(cat out)" = "big.ilf: sound, 1 member" ] || fail "-c printed: $(head -c 300 out)"

dump -c - <big.ilf
expect_clean "-c of standard input"
[ "$(cat out)" = "(standard input): sound, 1 member" ] || fail "-c - printed: $(head -c 300 out)"

dump -t big big.prg
expect_clean "-t"
[ "$(head -n 1 out)" = "big.prg: $member_size bytes, seed byte 0xf5, $lines tokens" ] ||
  fail "-t begins with: $(head -n 1 out)"
[ "$(wc -l <out)" -eq $((lines + 2)) ] || fail "-t printed $(wc -l <out) lines"
[ "$(tail -n 1 out)" = "$(printf '%6d  243  end' $((member_size - 2)))" ] ||
  fail "-t ends with: $(tail -n 1 out)"

dump -t -j big
expect_clean "-t -j"
[ "$(grep -c '"kind": "newline"' out)" -eq "$lines" ] || fail "-t -j did not list every token"
[ "$(tail -n 4 out | head -n 1)" = "      {\"offset\": $((member_size - 2)), \"token_code\": 243, \"kind\": \"end\"}" ] ||
  fail "-t -j ends with: $(tail -n 4 out)"

dump -s big big.prg
expect_clean "-s"
[ "$(wc -c <out)" -eq "$lines" ] && [ -z "$(tr -d '\n' <out | head -c 1)" ] ||
  fail "-s printed $(wc -c <out) bytes, not $lines line ends"

# Memory that runs out. The lowest limit at which varcdump starts at all depends on
# the machine's libraries, so it is found first; above it, a directory of 65,535
# entries (about 2 MiB in memory) fits under some limits and not under others. Each
# run must end with status 0, or with status 1 and the diagnostic; some of each.
printf '\xfe\x17\xff\xff' >full.ilf
printf 'm.frm\0\0\0\0\0\0\0\0\0\x14\0\0\0\0\0\0\0\0\0\0\0\0\0' >entry
for _ in $(seq 16); do cat entry entry >entries && mv entries entry; done
head -c $((65535 * 28)) entry >>full.ilf
starts=0
for kib in $(seq 4096 512 65536); do
  if (ulimit -v "$kib" && exec "$varcdump" --version) >/dev/null 2>&1; then
    starts=$kib
    break
  fi
done
[ "$starts" -gt 0 ] || fail "varcdump --version does not run within 64 MiB"
ran=0 refused=0
for kib in $(seq $((starts + 1024)) 1024 $((starts + 16384))); do
  limit_kib=$kib
  for mode in "" -c -t; do
    dump $mode full
    if [ "$status" -eq 0 ]; then
      ran=$((ran + 1))
    elif [ "$status" -eq 1 ] &&
         [ "$(cat err)" = "varcdump: no room left in memory: Cannot allocate memory" ]; then
      refused=$((refused + 1))
    elif [ "$status" -ne 1 ] || [ "$mode" != -c ] || [ -s err ]; then
      fail "varcdump $mode within $kib KiB ended with status $status: $(head -c 300 err)"
    fi
  done
done
[ "$ran" -gt 0 ] && [ "$refused" -gt 0 ] ||
  fail "above $starts KiB, $ran runs had memory enough and $refused did not: expected some of each"

[ "$failed" -eq 0 ] || exit 1
echo "every mode ran on a library of $file_size bytes within 32768 KiB;" \
  "memory that ran out was a diagnostic in $refused runs of $((ran + refused))"
