#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# check-rules.sh RULES TESTS: promtool's checks of the alerting rules in
# RULES (syntax, expressions, templates), then the unit tests in TESTS run
# against them. promtool finds a test file's rule files relative to the test
# file, and the tests name theirs velistra-rules.yml: both are copied into a
# scratch folder under those names, so the tests run against RULES from
# whatever folder this is started in.
set -euo pipefail
rules=${1:?usage: check-rules.sh RULES TESTS}
tests=${2:?usage: check-rules.sh RULES TESTS}
command -v promtool >/dev/null ||
  { echo "check-rules: promtool not found (package prometheus; tools/setup installs it)" >&2; exit 1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp -- "$rules" "$scratch/velistra-rules.yml"
cp -- "$tests" "$scratch/velistra-rules.test.yml"
cd "$scratch"
promtool check rules velistra-rules.yml
promtool test rules velistra-rules.test.yml
