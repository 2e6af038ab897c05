#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# write_textfile_test.sh WRITE_TEXTFILE: the systemd service's script
# replaces the metrics file in one step, only with a whole report, and
# leaves no temporary file behind. A stand-in for velistra-report prints
# what a run would and ends with a chosen status.
set -uo pipefail
script=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

fake="$dir/velistra-report"
cat >"$fake" <<'FAKE'
#!/bin/sh
[ "$*" = "--bench --format prometheus --no-save" ] || { echo "called with: $*" >&2; exit 2; }
printf 'velistra_total_score %s\n' "$FAKE_TOTAL"
exit "$FAKE_STATUS"
FAKE
chmod +x "$fake"
folder="$dir/node-exporter"
mkdir "$folder"
prom="$folder/velistra.prom"
echo "velistra_total_score 1" >"$prom"

# Status of the run, what the file must hold afterwards, the script's status.
cases=(
  "0:velistra_total_score 2:0"   # a good run replaces the file
  "3:velistra_total_score 3:3"   # an error ended the run: its metrics say so
  "4:velistra_total_score 3:4"   # no report written: the last file stays
  "2:velistra_total_score 3:2"   # usage error: the last file stays
)
total=1
for case in "${cases[@]}"; do
  IFS=: read -r status want want_status <<<"$case"
  total=$((total + 1))
  FAKE_TOTAL=$total FAKE_STATUS=$status VELISTRA_REPORT=$fake "$script" "$prom" 2>/dev/null
  got_status=$?
  [ "$got_status" = "$want_status" ] || fail "run ending $status: the script ended $got_status"
  [ "$(cat "$prom")" = "$want" ] || fail "run ending $status: the file holds '$(cat "$prom")'"
  [ "$(stat -c %a "$prom")" = 644 ] || fail "run ending $status: the file's mode is $(stat -c %a "$prom")"
  left=$(find "$folder" -mindepth 1 ! -name velistra.prom)
  [ -z "$left" ] || fail "run ending $status left $left"
done

# A folder that cannot be written: an error, and nothing made.
FAKE_TOTAL=9 FAKE_STATUS=0 VELISTRA_REPORT=$fake "$script" "$dir/missing/velistra.prom" 2>/dev/null &&
  fail "writing into a missing folder succeeded"
[ ! -e "$dir/missing" ] || fail "the missing folder was made"

[ "$failures" -eq 0 ] || exit 1
echo "write-textfile: ${#cases[@]} runs and a missing folder passed"
