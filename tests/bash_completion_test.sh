#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# bash_completion_test.sh COMPLETION VELISTRA_REPORT: the completion file,
# sourced into bash, offers exactly the options that velistra-report --help
# lists and the values of those that take a fixed set.
set -uo pipefail
completion=$1
report=$2
# shellcheck source=/dev/null
source "$completion" || { echo "FAIL: sourcing $completion"; exit 1; }
failures=0
# The completion asks the program it completes (the first word) for its help.
velistra-report() { "$report" "$@"; }

# What the completion offers for a command line whose last word is being
# typed; the words are split as bash splits them ("=" a word of its own).
offered() {
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _velistra_report
  printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//'
}

# The options velistra-report --help lists, against those --<TAB> offers.
listed=$("$report" --help | grep -o -- '--[a-z][a-z-]*' | sort -u | tr '\n' ' ' | sed 's/ $//')
[ -n "$listed" ] || { echo "FAIL: velistra-report --help lists no options"; exit 1; }
all=$(offered velistra-report --)
if [ "$all" != "$listed" ]; then
  echo "FAIL: --<TAB> offers: $all"
  echo "      --help lists:   $listed"
  failures=$((failures + 1))
fi

# The values of --format that --help lists, against those offered.
formats=$("$report" --help | sed -n 's/.*--format FORMAT:{\([^}]*\)}.*/\1/p' | tr ',' '\n' | sort | tr '\n' ' ' | sed 's/ $//')
[ -n "$formats" ] || { echo "FAIL: velistra-report --help lists no values of --format"; exit 1; }
got=$(offered velistra-report --format "")
[ "$got" = "$formats" ] || { echo "FAIL: --format <TAB> offers '$got', --help lists '$formats'"; failures=$((failures + 1)); }

# The diagnostic's rows that --help lists ("1 Cache L1 Data write, 2 ..."),
# each also after "1,7," as the next of a list, sorted as offered.
mapfile -t rows < <("$report" --help | sed -n 's/^Diagnostic rows, top to bottom: //p' |
  grep -oE '(^|, )[0-9]+ ' | grep -oE '[0-9]+')
[ ${#rows[@]} -gt 0 ] || { echo "FAIL: velistra-report --help lists no diagnostic rows"; exit 1; }
all_rows=$(printf '%s\n' "${rows[@]}" | sort | tr '\n' ' ' | sed 's/ $//')
after_1_7=$(printf '1,7,%s\n' "${rows[@]}" | sort | tr '\n' ' ' | sed 's/ $//')

# Command line (words separated by |, the last one being typed) and what
# must be offered.
cases=(
  "velistra-report|--for:--format"
  "velistra-report|--format|:json prometheus text"
  "velistra-report|--format|p:prometheus"
  "velistra-report|--format|=|:json prometheus text"
  "velistra-report|--format|=|js:json"
  "velistra-report|--bench|--n:--no-save"
  "velistra-report|--diag|--rows|:$all_rows"
  "velistra-report|--diag|--rows|1,7,:$after_1_7"
  "velistra-report|--diag|--passes|:"
  "velistra-report|--bench|--repeat|:"
  "velistra-report|--json|--ex:--explain"
  "velistra-report|--nothing-like-it:"
)
for case in "${cases[@]}"; do
  line=${case%%:*}
  want=${case#*:}
  IFS='|' read -r -a words <<<"$line"
  # An empty last word: the read drops a trailing empty field.
  [[ $line == *"|" ]] && words+=("")
  got=$(offered "${words[@]}")
  if [ "$got" != "$want" ]; then
    echo "FAIL: '${line//|/ }' offers '$got', expected '$want'"
    failures=$((failures + 1))
  fi
done

# --compare offers result files and folders, nothing else.
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/results"
touch "$dir/a.json" "$dir/b.json" "$dir/notes.txt"
got=$(cd "$dir" && offered velistra-report --compare "")
[ "$got" = "a.json b.json results" ] || { echo "FAIL: --compare offers '$got'"; failures=$((failures + 1)); }
got=$(cd "$dir" && offered velistra-report --compare a.json "")
[ "$got" = "a.json b.json results" ] || { echo "FAIL: --compare A offers '$got'"; failures=$((failures + 1)); }

[ "$failures" -eq 0 ] || exit 1
echo "bash completion: ${#cases[@]} cases, --help's options and --compare's files passed"
