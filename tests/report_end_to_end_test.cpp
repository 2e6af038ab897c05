// The built velistra-report on this machine, without a display: the real
// start-up probing, then the JSON document read back, with every field of
// the CPU Info page there and of the right type; and a report that cannot
// be written, which must not pass for one.

#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>

#include <nlohmann/json.hpp>
#include <string>

#include "ExpositionParser.h"
#include "Version.h"

namespace {

struct Result {
  int status = -1;
  std::string out;
};

// `redirections` go after the arguments; what the pipe reads is standard
// output unless they say otherwise.
Result RunReport(const std::string& args, const std::string& redirections = "2>/dev/null") {
  Result r;
  // No display and no terminal: what a CI job or an SSH command sees.
  const std::string command = std::string("env -u DISPLAY -u WAYLAND_DISPLAY '") +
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
  for (const char* redirections : {"2>&1 >/dev/full", "--json 2>&1 >&-"}) {
    const Result r = RunReport("", redirections);
    EXPECT_EQ(r.status, 4) << redirections << "\n" << r.out;
    const std::string message =
        "velistra-report: the report could not be written to standard output: ";
    EXPECT_EQ(r.out.rfind(message, 0), 0u) << redirections << "\n" << r.out;
    EXPECT_GT(r.out.size(), message.size() + 1) << r.out;
    EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << r.out;  // one line
  }
}

}  // namespace
