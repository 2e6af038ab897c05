// SPDX-License-Identifier: GPL-3.0-or-later
// The built velistra-report on this machine, without a display: the real
// start-up probing, then the JSON document read back, with every field of
// the CPU Info page there and of the right type; a report that cannot be
// written, which must not pass for one; and the same figures under a locale
// with a decimal comma.

#include <gtest/gtest.h>
#include <locale.h>
#include <stdio.h>
#include <sys/wait.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ExpositionParser.h"
#include "Version.h"

namespace {

struct Result {
  int status = -1;
  std::string out;
};

// `redirections` go after the arguments; what the pipe reads is standard
// output unless they say otherwise. `environment`: NAME=value settings.
Result RunReport(const std::string& args, const std::string& redirections = "2>/dev/null",
                 const std::string& environment = "") {
  Result r;
  // No display and no terminal: what a CI job or an SSH command sees.
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY " + environment + " '" +
                              VELISTRA_REPORT_BINARY + "' " + args + " " + redirections;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return r;
  char buffer[4096];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) r.out.append(buffer, n);
  const int raw = pclose(pipe);
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return r;
}

TEST(ReportEndToEnd, JsonOfTheStartUpProbing) {
  const Result r = RunReport("--json");
  ASSERT_EQ(r.status, 0) << r.out;
  const nlohmann::json doc = nlohmann::json::parse(r.out);
  EXPECT_EQ(doc["program"], "velistra-report");
  EXPECT_EQ(doc["version"], platform::kProgramVersion);
  ASSERT_TRUE(doc["time"].is_string());
  EXPECT_EQ(doc["time"].get<std::string>().size(), 20u);  // 2026-03-01T12:34:56Z
  EXPECT_FALSE(doc.contains("error"));
  EXPECT_FALSE(doc.contains("benchmark"));
  EXPECT_FALSE(doc.contains("diagnostic"));

  // The real machine's processor, as values.
  const nlohmann::json& cpu = doc["processor"];
  ASSERT_TRUE(cpu.is_object());
  for (const char* key : {"name", "family_id", "vendor", "l1_source", "l2_source"})
    EXPECT_TRUE(cpu[key].is_string()) << key;
  // What every x86-64 processor has, and what start-up always measures.
  ASSERT_TRUE(cpu["features"].is_array());
  ASSERT_FALSE(cpu["features"].empty());
  EXPECT_EQ(cpu["features"][0], "MMX");
  EXPECT_GT(cpu["clock_hz"].get<double>(), 1e8);
  EXPECT_GE(cpu["logical_processors"].get<int>(), 1);
  EXPECT_GT(cpu["memory_read_bytes_per_second"].get<std::int64_t>(), 0);
  EXPECT_GT(cpu["l1_bytes"].get<std::int64_t>(), 0);
}

TEST(ReportEndToEnd, PrometheusMetricsOfTheStartUpProbingAndTheMemory) {
  {
    const Result r = RunReport("--memory --format prometheus");
    ASSERT_EQ(r.status, 0) << r.out;
    const testing_support::Exposition e = testing_support::ParseExposition(r.out);
    EXPECT_EQ(e.problems, std::vector<std::string>{}) << r.out;
    const auto speed = e.Find("velistra_cpu_core_speed_hertz");
    ASSERT_EQ(speed.size(), 1u) << r.out;
    EXPECT_GT(speed[0].value, 100e6);
    EXPECT_EQ(e.Find("velistra_cpu_cache_bytes").size(), 2u) << r.out;
    EXPECT_EQ(e.Find("velistra_cpu_transfer_speed_bytes_per_second").size(), 4u) << r.out;
    EXPECT_EQ(e.Find("velistra_ram_bytes").size(), 6u) << r.out;
    const auto physical = e.Find("velistra_ram_bytes", {{"figure", "Physical memory"}});
    ASSERT_EQ(physical.size(), 1u);
    EXPECT_GT(physical[0].value, 1 << 20);
    EXPECT_EQ(e.Find("velistra_report_error")[0].value, 0);
    EXPECT_EQ(e.Find("velistra_report_info")[0].labels.at("version"), platform::kProgramVersion);
  }
}

TEST(ReportEndToEnd, OutputThatCannotBeWrittenIsAnError) {
  // Standard error into the pipe, standard output to a full device or
  // closed; the reason given is the system's, in the user's language.
  for (const char* redirections :
       {"2>&1 >/dev/full", "--json 2>&1 >&-", "--help 2>&1 >/dev/full", "--version 2>&1 >&-"}) {
    const Result r = RunReport("", redirections);
    EXPECT_EQ(r.status, 4) << redirections << "\n" << r.out;
    const std::string message =
        "velistra-report: the report could not be written to standard output: ";
    EXPECT_EQ(r.out.rfind(message, 0), 0u) << redirections << "\n" << r.out;
    EXPECT_GT(r.out.size(), message.size() + 1) << r.out;
    EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << r.out;  // one line
  }
}

// A figure that the C library wrote under a locale with a decimal comma.
bool HasCommaFigure(const std::string& text) {
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  for (std::size_t i = 1; i + 1 < text.size(); ++i)
    if (text[i] == ',' && digit(text[i - 1]) && digit(text[i + 1])) return true;
  return false;
}

// What a document holds, whatever the machine measured this time: every
// leaf's path and type, in order; its texts go to `texts`.
void Leaves(const nlohmann::json& j, const std::string& path, std::vector<std::string>& out,
            std::vector<std::string>& texts) {
  if (j.is_object()) {
    for (const auto& [key, value] : j.items()) Leaves(value, path + "/" + key, out, texts);
  } else if (j.is_array()) {
    for (std::size_t i = 0; i < j.size(); ++i)
      Leaves(j[i], path + "/" + std::to_string(i), out, texts);
  } else {
    out.push_back(path + " = " + j.type_name());
    if (j.is_string()) texts.push_back(j.get<std::string>());
  }
}

// Each sample's name and label names, in order; the help lines and label
// values go to `texts`. The values themselves are checked as numbers by the
// strict reader.
std::vector<std::string> Series(const std::string& text, std::vector<std::string>& problems,
                                std::vector<std::string>& texts) {
  const testing_support::Exposition e = testing_support::ParseExposition(text);
  problems.insert(problems.end(), e.problems.begin(), e.problems.end());
  for (std::size_t start = 0, end; start < text.size(); start = end + 1) {
    end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (text.compare(start, 2, "# ") == 0) texts.push_back(text.substr(start, end - start));
  }
  std::vector<std::string> series;
  for (const testing_support::ExpositionSample& s : e.samples) {
    std::string key = s.name;
    for (const auto& [k, v] : s.labels) {
      key += " " + k;
      texts.push_back(v);
    }
    series.push_back(key);
  }
  return series;
}

// The same machine under a locale with a decimal comma and under "C": the
// same figures written the same way; only the text output shows the clock
// with the user's decimal separator.
TEST(ReportLocale, FiguresReadTheSameUnderACommaLocale) {
  constexpr const char* kComma = "de_DE.UTF-8";
  const locale_t comma = newlocale(LC_ALL_MASK, kComma, static_cast<locale_t>(nullptr));
  if (comma == static_cast<locale_t>(nullptr)) GTEST_SKIP() << kComma << " is not installed";
  freelocale(comma);
  const std::string under_comma = std::string("LC_ALL=") + kComma;
  const std::string under_c = "LC_ALL=C";

  const auto run = [](const std::string& format, const std::string& environment) {
    const Result r = RunReport(format + " --no-save", "2>/dev/null", environment);
    EXPECT_EQ(r.status, 0) << environment << " " << format << "\n" << r.out;
    return r.out;
  };

  // The JSON and the metrics carry numbers only: the same fields under both,
  // and no text with a figure written with the comma. (What the machine
  // measured may differ between two runs; where the figures go may not.)
  for (const std::string format : {"--json", "--format prometheus"}) {
    SCOPED_TRACE(format);
    const std::string in_comma = run(format, under_comma);
    const std::string in_c = run(format, under_c);
    std::vector<std::string> texts;
    if (format == "--json") {
      std::vector<std::string> leaves_comma, leaves_c, texts_c;
      Leaves(nlohmann::json::parse(in_comma), "", leaves_comma, texts);
      Leaves(nlohmann::json::parse(in_c), "", leaves_c, texts_c);
      EXPECT_EQ(leaves_comma, leaves_c);
    } else {
      std::vector<std::string> problems, texts_c;
      EXPECT_EQ(Series(in_comma, problems, texts), Series(in_c, problems, texts_c));
      EXPECT_EQ(problems, std::vector<std::string>{});
    }
    for (const std::string& text : texts) EXPECT_FALSE(HasCommaFigure(text)) << text;
  }
  // The text shows the clock as the window does, with the user's separator,
  // and every other figure as under C.
  const auto core_speed = [](const std::string& text) {
    const std::size_t at = text.find("  Core Speed: ");
    return at == std::string::npos ? std::string() : text.substr(at, text.find('\n', at) - at);
  };
  std::string comma_text = run("", under_comma);
  const std::string comma_clock = core_speed(comma_text);
  const std::string c_clock = core_speed(run("", under_c));
  EXPECT_NE(comma_clock.find(','), std::string::npos) << comma_clock;
  EXPECT_EQ(comma_clock.find('.'), std::string::npos) << comma_clock;
  EXPECT_NE(c_clock.find('.'), std::string::npos) << c_clock;
  // The clock's figure, wherever it stands (the CPU name ends with it too).
  const std::string figure = comma_clock.substr(std::min(comma_clock.size(), std::size_t{14}),
                                                comma_clock.find(" Mhz") - 14);
  if (!figure.empty()) {
    for (std::size_t at; (at = comma_text.find(figure)) != std::string::npos;)
      comma_text.erase(at, figure.size());
  }
  EXPECT_FALSE(HasCommaFigure(comma_text)) << comma_text;
}

}  // namespace
