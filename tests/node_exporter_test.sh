#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# node_exporter_test.sh WRITE_TEXTFILE VELISTRA_REPORT FAKE_KERNELS_REPORT:
# the files the packaged timers' script writes, read by the real node
# exporter as a fleet's machines run it. The script writes a short
# diagnostic's metrics (the real program, every processor) and a
# benchmark's (the real program's outputs over kernels that return at once)
# into one textfile folder; Debian's node exporter, started on 127.0.0.1
# with only the textfile collector, must serve every velistra_ sample of
# both files, with no collision in its log, no scrape error and no
# gathering error.
set -uo pipefail
script=$1
report=$2
fake_kernels=$3
exporter=${NODE_EXPORTER:-/usr/bin/prometheus-node-exporter}
dir=$(mktemp -d)
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
[ -x "$exporter" ] || { echo "node_exporter_test: $exporter not installed (tools/setup installs it)"; exit 1; }

folder="$dir/textfile"
mkdir "$folder"
VELISTRA_REPORT=$fake_kernels "$script" "$folder/velistra.prom" 2>"$dir/bench.err" ||
  fail "the benchmark's run ended $?: $(tail -n 3 "$dir/bench.err")"
VELISTRA_REPORT=$report "$script" "$folder/velistra-diagnostic.prom" \
  --diag --rows 7 --processors all --duration 2s --retest 1 2>"$dir/diag.err" ||
  fail "the diagnostic's run ended $?: $(tail -n 3 "$dir/diag.err")"

# GET PATH from the exporter, with bash's own TCP: the body only.
get() {
  local reply
  exec 3<>"/dev/tcp/127.0.0.1/$port" || return 1
  printf 'GET %s HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n' "$1" >&3
  reply=$(cat <&3)
  exec 3<&-
  printf '%s\n' "${reply#*$'\r\n\r\n'}"
}

# A free port: one the exporter could listen on (it ends at once on a port
# in use, and is tried on another).
for attempt in $(seq 1 20); do
  port=$((20000 + RANDOM % 40000))
  "$exporter" --web.listen-address="127.0.0.1:$port" --collector.disable-defaults \
    --collector.textfile --collector.textfile.directory="$folder" >"$dir/exporter.log" 2>&1 &
  pid=$!
  for _ in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || break
    get /metrics >"$dir/metrics" 2>/dev/null && [ -s "$dir/metrics" ] && break 2
    sleep 0.1
  done
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  pid=
done
[ -n "$pid" ] || { echo "FAIL: the node exporter did not start: $(tail -n 3 "$dir/exporter.log")"; exit 1; }
# A second scrape: node_exporter logs a collision at each scrape.
get /metrics >"$dir/metrics"

samples() { grep -c '^velistra_' "$@" | awk -F: '{ n += $NF } END { print n + 0 }'; }
wrote=$(samples "$folder/velistra.prom" "$folder/velistra-diagnostic.prom")
served=$(samples "$dir/metrics")
[ "$wrote" -gt 0 ] || fail "the files hold no velistra_ sample"
[ "$served" = "$wrote" ] || fail "the exporter serves $served velistra_ samples of the $wrote written"
grep -q '^node_textfile_scrape_error 0$' "$dir/metrics" ||
  fail "node_textfile_scrape_error is not 0: $(grep '^node_textfile_scrape_error' "$dir/metrics")"
grep -q '^promhttp_metric_handler_errors_total{cause="gathering"} 0$' "$dir/metrics" ||
  fail "gathering errors: $(grep 'cause="gathering"' "$dir/metrics")"
grep -q 'collected before' "$dir/exporter.log" &&
  fail "the exporter logged a collision: $(grep -m 1 'collected before' "$dir/exporter.log")"
# Each file's facts, told apart: the benchmark's total and time, and the
# diagnostic's wrong values per processor with its time.
for series in 'velistra_benchmark_total_score ' 'velistra_benchmark_last_run_timestamp_seconds ' \
  'velistra_diagnostic_last_run_timestamp_seconds ' 'velistra_report_error{run="benchmark"} 0' \
  'velistra_report_error{run="diagnostic"} 0'; do
  grep -qF "$series" "$dir/metrics" || fail "the exporter serves no '$series'"
done
grep -q '^velistra_diagnostic_wrong_values{.*processor="[0-9]*".*row="alu_ferma_formula".*} 0$' \
  "$dir/metrics" || fail "no wrong-values series with its processor: $(grep -m 2 wrong_values "$dir/metrics")"
for f in velistra.prom velistra-diagnostic.prom; do
  grep -q "^node_textfile_mtime_seconds{file=\".*$f\"}" "$dir/metrics" ||
    fail "the exporter did not read $f"
done

[ "$failures" -eq 0 ] || { echo "the exporter's log:"; tail -n 5 "$dir/exporter.log"; exit 1; }
echo "node exporter: $served velistra_ samples of two files served, no collision, no scrape error"
