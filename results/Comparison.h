// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Two results side by side: every row's mark in A and in B, the ratio B/A,
// and whether the difference exceeds what the rows themselves vary.

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "ResultJson.h"
#include "ResultRecord.h"

namespace results {

struct ComparedRow {
  std::string name;  // "ALU Fibonachi digits", ..., "Total Score"
  double a{};        // the mark, or its median when the run was repeated
  double b{};
  std::optional<double> ratio;  // b / a; none when a is 0
  // Whether the two differ by more than their spread: known only when both
  // files carry one (runs with --repeat).
  std::optional<bool> differs;
};

struct ResultSummary {
  std::string name;  // how the file was named to us
  std::string program;
  std::string version;
  std::string time;
  std::string processor;  // the CPU Name slot
};

struct Comparison {
  ResultSummary a;
  ResultSummary b;
  std::vector<ComparedRow> rows;  // the 24 rows in run order, then the total
};

// Compares B with A. The difference of two rows counts as real when it is
// larger than the wider of their two ranges (largest minus smallest mark
// over the repeated runs): within that, a second run of either machine
// could have given the other figure.
Comparison Compare(const ResultRecord& a, const std::string& a_name, const ResultRecord& b,
                   const std::string& b_name);

// The table as text: a heading naming A and B, then one line per row.
void WriteComparison(const Comparison& c, std::ostream& out);
Json ComparisonJson(const Comparison& c);

}  // namespace results
