// SPDX-License-Identifier: GPL-3.0-or-later
#include "Comparison.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "Disturbance.h"
#include "PrintableText.h"

namespace results {

namespace {

// What a file says of one figure: the mark (or its median) and its range.
struct Figure {
  // Empty when the result lacks the row, which is not the same as a mark of 0.
  std::optional<double> value;
  // Largest minus smallest mark; empty when the result carries no spread, and then no difference
  // can be judged.
  std::optional<double> range;
};

// With a spread the median replaces the mark: runs with min 95, median 100 and max 104 give the
// value 100 and the range 9.
Figure FigureOf(double mark, const std::optional<Spread>& spread) {
  if (!spread) return {mark, std::nullopt};
  return {spread->median, spread->max - spread->min};
}

Figure FigureOf(const BenchRow* row) {
  if (row == nullptr) return {};
  return FigureOf(row->mark, row->spread);
}

// Sets all but the core types, which Compare adds for the timed rows. What cannot be told stays
// empty rather than becoming 0 or false.
ComparedRow CompareFigures(std::string name, const Figure& a, const Figure& b, bool a_disturbed,
                           bool b_disturbed) {
  ComparedRow row;
  row.name = std::move(name);
  row.a = a.value;
  row.b = b.value;
  row.a_disturbed = a_disturbed;
  row.b_disturbed = b_disturbed;
  if (!a.value || !b.value) return row;
  // A mark of 0 in A leaves no ratio, but the difference can still be judged below.
  if (*a.value != 0) row.ratio = *b.value / *a.value;
  // Both ranges are needed, and the difference must exceed the wider one strictly. With A at 100
  // (range 9) and B at 112 (range 5), 12 > 9 gives true; with B at 109, 9 > 9 gives false.
  if (a.range && b.range)
    row.differs = std::fabs(*b.value - *a.value) > std::max(*a.range, *b.range);
  return row;
}

ResultSummary SummaryOf(const ResultRecord& r, const std::string& name) {
  return {name, r.program, r.version, r.time, ProcessorHeading(r)};
}

// `value` as `format` writes it, or, where that would not fit `width`
// characters or would show a figure that is not 0 as 0, in three
// significant digits ("1.7e+308", "1e-300").
std::string Fitted(double value, const char* format, std::size_t width) {
  // Large enough for any finite double in the fixed formats used here: the largest has 309 digits
  // before the point, plus a sign and up to three decimals.
  char text[400];
  std::snprintf(text, sizeof text, format, value);
  const std::string plain = text;
  // Only zeros, point and sign were printed though the value is not 0: 0.0004 under "%.3f" gives
  // "0.000", so it is written again as "0.0004".
  const bool shows_zero = value != 0 && plain.find_first_not_of("0.-") == std::string::npos;
  if (plain.size() <= width && !shows_zero) return plain;
  std::snprintf(text, sizeof text, "%.3g", value);
  return text;
}

std::string Number(const std::optional<double>& figure) {
  if (!figure) return "-";
  const double v = *figure;
  // Whole figures get no decimal: 1234 stays "1234", 1234.5 becomes "1234.5". 1234567890 has ten
  // characters and becomes "1.23e+09". The limit of 9 keeps a blank free in the table's columns of
  // 10.
  return Fitted(v, v == std::floor(v) ? "%.0f" : "%.1f", 9);
}

std::string RatioText(const std::optional<double>& ratio) {
  if (!ratio) return "-";
  return Fitted(*ratio, "%.3f", 7);
}

// `text` filled with blanks to `width` characters (code points: a text
// from a file may hold any).
std::string Padded(const std::string& text, std::size_t width, bool right) {
  const auto characters =
      static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        // In UTF-8 the bytes after a character's first have the form 10xxxxxx; skipping them
        // counts each character once, so a two-byte letter takes one place.
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
      }));
  // A text already too long comes back whole, never cut; the subtraction below would otherwise
  // wrap around, as the sizes are unsigned.
  if (characters >= width) return text;
  const std::string fill(width - characters, ' ');
  return right ? fill + text : text + fill;
}

bool AnyDisturbed(const BenchGroup& group) {
  return std::any_of(group.rows.begin(), group.rows.end(),
                     [](const BenchRow& row) { return row.disturbed; });
}

// "ALU Score:" without its colon.
std::string ScoreName(std::string_view caption) {
  if (caption.ends_with(':')) caption.remove_suffix(1);
  return std::string(caption);
}

}  // namespace

Comparison Compare(const ResultRecord& a, const std::string& a_name, const ResultRecord& b,
                   const std::string& b_name) {
  Comparison c{SummaryOf(a, a_name), SummaryOf(b, b_name), {}};
  // `g` indexes the groups of both results and kGroupTable alike, so all three must keep the same
  // order.
  for (std::size_t g = 0; g < 3; ++g) {
    const BenchGroup& ga = a.benchmark.groups[g];
    const BenchGroup& gb = b.benchmark.groups[g];
    // Goes through the program's own row table, not the files' rows, and finds each by key. A row
    // that one file lacks thus cannot shift the others, and one that both lack still gets its
    // line, without figures.
    for (int i = 0; i < bench::GroupRowCount(bench::kGroupTable[g].group); ++i) {
      const int at = bench::GroupRow(g, static_cast<std::size_t>(i));
      const BenchRow* ra = RowWithKey(ga, bench::RowAt(at).key);
      const BenchRow* rb = RowWithKey(gb, bench::RowAt(at).key);
      // The reference holds only until the next row is added, since the vector may then move its
      // elements; it is not kept beyond this pass.
      ComparedRow& row = c.rows.emplace_back(
          CompareFigures(bench::TimedRowName(at), FigureOf(ra), FigureOf(rb),
                         ra != nullptr && ra->disturbed, rb != nullptr && rb->disturbed));
      if (ra != nullptr) row.a_core_type = ra->core_type;
      if (rb != nullptr) row.b_core_type = rb->core_type;
      // An unknown kind is no difference: "" against "efficiency" stays false.
      row.core_types_differ = !row.a_core_type.empty() && !row.b_core_type.empty() &&
                              row.a_core_type != row.b_core_type;
    }
  }
  // The scores carry no spread of their own: their difference is not judged.
  bool a_any = false;
  bool b_any = false;
  for (std::size_t g = 0; g < 3; ++g) {
    const BenchGroup& ga = a.benchmark.groups[g];
    const BenchGroup& gb = b.benchmark.groups[g];
    // Gathered over the groups for the total's row, which counts as disturbed when any timed row
    // of that result is.
    a_any = a_any || AnyDisturbed(ga);
    b_any = b_any || AnyDisturbed(gb);
    c.rows.push_back(CompareFigures(
        ScoreName(bench::kGroupTable[g].score_caption), {double(ga.score), std::nullopt},
        {double(gb.score), std::nullopt}, AnyDisturbed(ga), AnyDisturbed(gb)));
  }
  // Unlike the group scores, the total may carry a spread; its median then stands for the score
  // and the difference can be judged.
  c.rows.push_back(CompareFigures(ScoreName(bench::kTotalScoreCaption),
                                  FigureOf(a.benchmark.total_score, a.benchmark.total_spread),
                                  FigureOf(b.benchmark.total_score, b.benchmark.total_spread),
                                  a_any, b_any));
  return c;
}

double BarSpan(const std::vector<ComparedRow>& rows) {
  // Starting at 2 also keeps log(span) above 0, which BarShare divides by. Ratios 0.25 and 1.5
  // give the span 4, as 1 / 0.25 is the largest.
  double span = 2;
  for (const ComparedRow& r : rows)
    if (r.ratio && *r.ratio > 0 && std::isfinite(*r.ratio))
      span = std::max(span, std::max(*r.ratio, 1 / *r.ratio));
  return span;
}

double BarShare(double ratio, double span) {
  // Written as a negation so that a NaN ends here too; `ratio <= 0` would let it through.
  if (!(ratio > 0)) return -1;
  // At span 4 a ratio of 2 gives 0.5, 1 gives 0 and 0.25 gives -1. The clamp holds ratios beyond
  // the span at full length.
  return std::clamp(std::log(ratio) / std::log(span), -1.0, 1.0);
}

std::string DisturbedText(const ComparedRow& r) {
  if (r.a_disturbed && r.b_disturbed) return "A B";
  return r.a_disturbed ? "A" : r.b_disturbed ? "B" : "";
}

namespace {

// Decides for both the text table and the JSON, so the two show core types in the same cases.
bool AnyCoreType(const Comparison& c) {
  return std::any_of(c.rows.begin(), c.rows.end(), [](const ComparedRow& r) {
    return !r.a_core_type.empty() || !r.b_core_type.empty();
  });
}

// "P", "E", "-" when unknown.
std::string CoreLetter(const std::string& core_type) {
  // A key that names no kind gives no value and is treated as kUnknown, so it ends as "-" like an
  // unknown one.
  switch (platform::CoreTypeOfKey(core_type).value_or(platform::CoreType::kUnknown)) {
    case platform::CoreType::kPerformance:
      return "P";
    case platform::CoreType::kEfficiency:
      return "E";
    case platform::CoreType::kUnknown:
      break;
  }
  return "-";
}

// "P/P", "P/E !" (on different kinds), "-/E"; "" for a row that says
// neither (a score, a multi-thread row).
std::string CoreTypeText(const ComparedRow& r) {
  if (r.a_core_type.empty() && r.b_core_type.empty()) return "";
  return CoreLetter(r.a_core_type) + "/" + CoreLetter(r.b_core_type) +
         (r.core_types_differ ? " !" : "");
}

}  // namespace

void WriteComparison(const Comparison& c, std::ostream& out) {
  // What a file says of itself is shown as text of its own line, never as
  // lines of the program's: one line each, cut to length.
  using platform::OneLineText;
  for (const auto& [letter, s] : {std::pair{"A", &c.a}, std::pair{"B", &c.b}})
    out << letter << ": " << OneLineText(s->name) << " (" << OneLineText(s->program) << " "
        << OneLineText(s->version) << ", " << OneLineText(s->time)
        << (s->processor.empty() ? "" : ", " + OneLineText(s->processor)) << ")\n";
  // Tests whether `differs` is known, not whether it is true: the column also appears when rows
  // were judged and none differs.
  const bool any_spread =
      std::any_of(c.rows.begin(), c.rows.end(), [](const ComparedRow& r) { return r.differs; });
  const bool any_disturbed = std::any_of(c.rows.begin(), c.rows.end(), [](const ComparedRow& r) {
    return r.a_disturbed || r.b_disturbed;
  });
  std::string heading = Padded("Row", 28, false) + Padded("A", 10, true) + Padded("B", 10, true) +
                        Padded("B/A", 8, true);
  // Only where a result says which kind of core its rows ran on (a machine
  // with two kinds); older files and other machines keep the table as it was.
  const bool any_core_type = AnyCoreType(c);
  if (any_spread) heading += "  differs";
  if (any_core_type) heading += "  core type";
  if (any_disturbed) heading += "  disturbed";
  out << '\n' << heading << '\n';
  for (const ComparedRow& r : c.rows) {
    // The name's limit of 27 is one below its column's 28, which leaves a blank before the next
    // column.
    std::string line = Padded(OneLineText(r.name, 27), 28, false) + Padded(Number(r.a), 10, true) +
                       Padded(Number(r.b), 10, true) + Padded(RatioText(r.ratio), 8, true);
    // A row that was not judged, such as a group score, looks the same as one judged equal: blank.
    // The width of 9 matches the heading "  differs", so later columns stay aligned.
    if (any_spread) line += Padded(r.differs && *r.differs ? "  *" : "", 9, false);
    if (any_core_type) line += "  " + Padded(CoreTypeText(r), 9, false);
    if (any_disturbed) line += "  " + DisturbedText(r);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out << line << '\n';
  }
  if (any_spread)
    out << "\n* differs by more than the rows' own spread over the repeated runs\n";
  else
    out << "\nDifferences are judged only when both files carry a spread "
           "(velistra-report --bench --repeat N)\n";
  if (any_core_type)
    out << "Core type (A/B): the row ran on a performance (P) or efficiency (E) core (- not "
           "known); ! marks rows that ran on different kinds\n";
  // kDisturbedShare is a fraction, hence the factor of 100 for the percentage.
  if (any_disturbed)
    out << "Disturbed (A, B): in that result the row lost more than "
        << Number(bench::kDisturbedShare * 100)
        << "% of its time to other programs or the host; a score, when any of its rows did\n";
}

// Figures go in unrounded and texts without the cut to one line that WriteComparison makes. A
// figure or judgement that is not known is null rather than left out, so a reader finds the same
// keys in every row.
Json ComparisonJson(const Comparison& c) {
  const auto summary = [](const ResultSummary& s) {
    return Json{{"file", s.name},
                {"program", s.program},
                {"version", s.version},
                {"time", s.time},
                {"processor", s.processor}};
  };
  const auto core_type = [](const std::string& type) {
    return type.empty() ? Json(nullptr) : Json(type);
  };
  const bool any_core_type = AnyCoreType(c);
  Json rows = Json::array();
  for (const ComparedRow& r : c.rows) {
    Json row = {{"row", r.name},
                {"a", r.a ? Json(*r.a) : Json(nullptr)},
                {"b", r.b ? Json(*r.b) : Json(nullptr)},
                {"ratio", r.ratio ? Json(*r.ratio) : Json(nullptr)},
                {"differs", r.differs ? Json(*r.differs) : Json(nullptr)},
                {"a_disturbed", r.a_disturbed},
                {"b_disturbed", r.b_disturbed}};
    // Every row, as in the text, only when a result says it of its rows.
    if (any_core_type) {
      row["a_core_type"] = core_type(r.a_core_type);
      row["b_core_type"] = core_type(r.b_core_type);
      // False also when one or both kinds are null, so it does not by itself say that the kinds
      // match.
      row["core_types_differ"] = r.core_types_differ;
    }
    rows.push_back(std::move(row));
  }
  return {{"a", summary(c.a)}, {"b", summary(c.b)}, {"rows", std::move(rows)}};
}

}  // namespace results
