#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# write_textfile_test.sh WRITE_TEXTFILE: the systemd services' script
# runs the options it is given (the benchmark without any), replaces the
# metrics file in one step, only with a whole report (also one that found
# wrong values), and leaves no temporary file behind. A stand-in for
# velistra-report prints what a run would and ends with a chosen status.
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
[ "$*" = "$FAKE_ARGS" ] || { echo "called with: $*" >&2; exit 2; }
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
  "1:velistra_total_score 4:1"   # wrong values found: written, and the unit fails
  "4:velistra_total_score 4:4"   # no report written: the last file stays
  "2:velistra_total_score 4:2"   # usage error: the last file stays
)
total=1
for case in "${cases[@]}"; do
  IFS=: read -r status want want_status <<<"$case"
  total=$((total + 1))
  FAKE_ARGS="--bench --format prometheus --no-save" \
    FAKE_TOTAL=$total FAKE_STATUS=$status VELISTRA_REPORT=$fake "$script" "$prom" 2>/dev/null
  got_status=$?
  [ "$got_status" = "$want_status" ] || fail "run ending $status: the script ended $got_status"
  [ "$(cat "$prom")" = "$want" ] || fail "run ending $status: the file holds '$(cat "$prom")'"
  [ "$(stat -c %a "$prom")" = 644 ] || fail "run ending $status: the file's mode is $(stat -c %a "$prom")"
  left=$(find "$folder" -mindepth 1 ! -name velistra.prom)
  [ -z "$left" ] || fail "run ending $status left $left"
done

# The options given are the run's, each word as it was (the diagnostic's
# service passes its own); its file is its own, the benchmark's untouched.
FAKE_ARGS="--diag --processors all --duration 10m --format prometheus --no-save" \
  FAKE_TOTAL=7 FAKE_STATUS=0 VELISTRA_REPORT=$fake \
  "$script" "$folder/velistra-diagnostic.prom" --diag --processors all --duration 10m 2>/dev/null ||
  fail "the diagnostic's options were not run as given"
[ "$(cat "$folder/velistra-diagnostic.prom")" = "velistra_total_score 7" ] ||
  fail "the diagnostic's file holds '$(cat "$folder/velistra-diagnostic.prom")'"
[ "$(cat "$prom")" = "velistra_total_score 4" ] || fail "the diagnostic's run changed the benchmark's file"

# A folder that cannot be written: an error, and nothing made.
FAKE_ARGS="--bench --format prometheus --no-save" FAKE_TOTAL=9 FAKE_STATUS=0 \
  VELISTRA_REPORT=$fake "$script" "$dir/missing/velistra.prom" 2>/dev/null &&
  fail "writing into a missing folder succeeded"
[ ! -e "$dir/missing" ] || fail "the missing folder was made"

[ "$failures" -eq 0 ] || exit 1
echo "write-textfile: ${#cases[@]} runs and a missing folder passed"
