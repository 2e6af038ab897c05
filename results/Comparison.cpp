// SPDX-License-Identifier: GPL-3.0-or-later
#include "Comparison.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Disturbance.h"

namespace results {

namespace {

// What a file says of one figure: the mark (or its median) and its range.
struct Figure {
  double value;
  std::optional<double> range;
};

Figure FigureOf(double mark, const std::optional<Spread>& spread) {
  if (!spread) return {mark, std::nullopt};
  return {spread->median, spread->max - spread->min};
}

ComparedRow CompareFigures(std::string name, const Figure& a, const Figure& b) {
  ComparedRow row{std::move(name), a.value, b.value, std::nullopt, std::nullopt};
  if (a.value != 0) row.ratio = b.value / a.value;
  if (a.range && b.range) row.differs = std::fabs(b.value - a.value) > std::max(*a.range, *b.range);
  return row;
}

ResultSummary SummaryOf(const ResultRecord& r, const std::string& name) {
  return {name, r.program, r.version, r.time, ProcessorHeading(r)};
}

std::string Number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, v == std::floor(v) ? "%.0f" : "%.1f", v);
  return text;
}

std::string RatioText(const std::optional<double>& ratio) {
  if (!ratio) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", *ratio);
  return text;
}

std::string Padded(const std::string& text, std::size_t width, bool right) {
  if (text.size() >= width) return text;
  const std::string fill(width - text.size(), ' ');
  return right ? fill + text : text + fill;
}

}  // namespace

Comparison Compare(const ResultRecord& a, const std::string& a_name, const ResultRecord& b,
                   const std::string& b_name) {
  Comparison c{SummaryOf(a, a_name), SummaryOf(b, b_name), {}};
  for (std::size_t g = 0; g < 3; ++g) {
    const BenchGroup& ga = a.benchmark.groups[g];
    const BenchGroup& gb = b.benchmark.groups[g];
    for (std::size_t i = 0; i < ga.rows.size() && i < gb.rows.size(); ++i)
      c.rows.push_back(CompareFigures(bench::TimedRowName(static_cast<int>(g * 8 + i)),
                                      FigureOf(ga.rows[i].mark, ga.rows[i].spread),
                                      FigureOf(gb.rows[i].mark, gb.rows[i].spread)));
  }
  c.rows.push_back(CompareFigures("Total Score",
                                  FigureOf(a.benchmark.total_score, a.benchmark.total_spread),
                                  FigureOf(b.benchmark.total_score, b.benchmark.total_spread)));
  return c;
}

void WriteComparison(const Comparison& c, std::ostream& out) {
  for (const auto& [letter, s] : {std::pair{"A", &c.a}, std::pair{"B", &c.b}})
    out << letter << ": " << s->name << " (" << s->program << " " << s->version << ", " << s->time
        << (s->processor.empty() ? "" : ", " + s->processor) << ")\n";
  const bool any_spread =
      std::any_of(c.rows.begin(), c.rows.end(), [](const ComparedRow& r) { return r.differs; });
  out << '\n'
      << Padded("Row", 28, false) << Padded("A", 10, true) << Padded("B", 10, true)
      << Padded("B/A", 8, true) << (any_spread ? "  differs" : "") << '\n';
  for (const ComparedRow& r : c.rows) {
    std::string line = Padded(r.name, 28, false) + Padded(Number(r.a), 10, true) +
                       Padded(Number(r.b), 10, true) + Padded(RatioText(r.ratio), 8, true);
    if (r.differs && *r.differs) line += "  *";
    out << line << '\n';
  }
  if (any_spread)
    out << "\n* differs by more than the rows' own spread over the repeated runs\n";
  else
    out << "\nDifferences are judged only when both files carry a spread "
           "(velistra-report --bench --repeat N)\n";
}

Json ComparisonJson(const Comparison& c) {
  const auto summary = [](const ResultSummary& s) {
    return Json{{"file", s.name},
                {"program", s.program},
                {"version", s.version},
                {"time", s.time},
                {"processor", s.processor}};
  };
  Json rows = Json::array();
  for (const ComparedRow& r : c.rows)
    rows.push_back({{"row", r.name},
                    {"a", r.a},
                    {"b", r.b},
                    {"ratio", r.ratio ? Json(*r.ratio) : Json(nullptr)},
                    {"differs", r.differs ? Json(*r.differs) : Json(nullptr)}});
  return {{"a", summary(c.a)}, {"b", summary(c.b)}, {"rows", std::move(rows)}};
}

}  // namespace results
