#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# window_command_line_test.sh VELISTRA VERSION: the built window program
# answers --help and --version on standard output with status 0, and an
# unknown option or an argument with one line on standard error and
# status 2. It runs with no display to connect to and Qt told to use X11:
# had the program opened a window, it would have failed to start.
set -uo pipefail
program=$1
version=$2
failures=0
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# run ARGS...: sets status, out and err.
run() {
  env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb timeout 20 "$program" "$@" \
    >"$scratch/out" 2>"$scratch/err"
  status=$?
  out=$(cat "$scratch/out")
  err=$(cat "$scratch/err")
}

for option in --help -h; do
  run "$option"
  [ "$status" -eq 0 ] || fail "$option: status $status (stderr: $err)"
  [ -z "$err" ] || fail "$option: wrote to stderr: $err"
  case "$out" in
    "Usage: velistra [options]"*) ;;
    *) fail "$option: no usage line: $out" ;;
  esac
  grep -q -- '-v, --version' <<<"$out" || fail "$option: --version not listed"
done

for option in --version -v; do
  run "$option"
  [ "$status" -eq 0 ] || fail "$option: status $status (stderr: $err)"
  [ "$out" = "velistra $version" ] || fail "$option: printed '$out'"
  [ -z "$err" ] || fail "$option: wrote to stderr: $err"
done

for args in "--bogus" "-x" "old.json"; do
  # shellcheck disable=SC2086
  run $args
  [ "$status" -eq 2 ] || fail "$args: status $status"
  [ -z "$out" ] || fail "$args: wrote to stdout: $out"
  [ "$(wc -l <"$scratch/err")" -eq 1 ] || fail "$args: stderr is not one line: $err"
  case "$err" in
    "velistra: "*"Try 'velistra --help'.") ;;
    *) fail "$args: stderr: $err" ;;
  esac
done

# Without a display to open the window on: one line that says so, status 1
# (not Qt's abort).
run
[ "$status" -eq 1 ] || fail "no display: status $status"
[ "$(wc -l <"$scratch/err")" -eq 1 ] || fail "no display: stderr is not one line: $err"
case "$err" in
  "velistra: the window needs an X11 or Wayland display"*) ;;
  *) fail "no display: stderr: $err" ;;
esac

# An answer that cannot be written is an error, not a silent success.
env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb timeout 20 "$program" --version \
  >/dev/full 2>"$scratch/err"
status=$?
[ "$status" -eq 1 ] || fail "--version >/dev/full: status $status"
grep -q "could not be written" "$scratch/err" || fail "--version >/dev/full: $(cat "$scratch/err")"

[ "$failures" -eq 0 ] && echo "PASS"
exit "$failures"
