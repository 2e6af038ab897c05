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
  std::string name;  // "ALU Fibonachi digits", ..., "ALU Score", ..., "Total Score"
  // The mark, or its median when the run was repeated; none when that
  // result lacks the row (a file written before the row was added).
  std::optional<double> a;
  std::optional<double> b;
  std::optional<double> ratio;  // b / a; none when a is 0 or either is missing
  // Whether the two differ by more than their spread: known only when both
  // files carry one (runs with --repeat).
  std::optional<bool> differs;
  // Whether the figure of A (of B) comes from a disturbed row: the row
  // itself, or for a score any of the rows it sums.
  bool a_disturbed = false;
  bool b_disturbed = false;
  // The kind of core the row ran on in A (in B): "performance",
  // "efficiency", or "" when unknown (a score, a multi-thread row, a file
  // that does not say).
  std::string a_core_type;
  std::string b_core_type;
  // Whether both say their kind of core and the two differ: a mark from a
  // performance core against one from an efficiency core compares the
  // cores, not the machines.
  bool core_types_differ = false;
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
  // The timed rows in run order, the three group scores, then the total.
  std::vector<ComparedRow> rows;
};

// How far a ratio B/A is from 1 on a logarithmic scale, as the dialog's
// bars show it: -1 for half as fast at `span` 2, +1 for twice as fast. The
// span is the largest ratio (or inverse ratio) among `rows`, at least 2, so
// 0.1 and 0.5 stand apart and a table of small differences is not blown up
// to full length. A ratio of 0 (B scored nothing) is -1.
double BarSpan(const std::vector<ComparedRow>& rows);
double BarShare(double ratio, double span);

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
