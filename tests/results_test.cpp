// SPDX-License-Identifier: GPL-3.0-or-later
// Result files: the atomic save (a write that fails half-way leaves
// nothing), a folder that cannot be written, names that never replace a
// file, the file read back, the comparison of two fixture files, files that
// are refused, and --repeat's spread, through velistra-report's own code.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "Comparison.h"
#include "ExpositionParser.h"
#include "FakeMachine.h"
#include "HostName.h"
#include "Report.h"
#include "ReportRun.h"
#include "ResultJson.h"
#include "ResultStore.h"
#include "ScratchFolder.h"

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

const std::string kFixtures = std::string(VELISTRA_FIXTURES) + "/results";

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  if (!fs::exists(folder)) return names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// An empty folder of the test's own.
std::string FreshFolder(const std::string& name) {
  const std::string folder = testing_support::ScratchFolder("results_test") + "/" + name;
  fs::remove_all(folder);
  return folder;
}

const auto kTime = std::chrono::system_clock::from_time_t(1797495330);  // 2026-12-17T08:15:30Z

// A machine whose kernels take 1000 ms (2000 ms in the runs `slow_runs`
// names, for the first ALU row), start-up on fakes.
report::ReportEnvironment FakeMachine(const std::string& folder, std::vector<int> slow_runs = {}) {
  report::ReportEnvironment env;
  testing_support::MachineFacts facts;
  facts.cache_speeds = {};
  env.startup = testing_support::FakeStartup(facts);
  env.benchmark = testing_support::FakeBenchmark();
  auto run = std::make_shared<int>(0);
  for (std::size_t i = 0; i < env.benchmark.fpu.size(); ++i)
    env.benchmark.fpu[i].kernel = [i] { return 1000 + static_cast<std::int32_t>(i); };
  env.benchmark.alu[0].kernel = [run, slow_runs] {
    ++*run;
    return std::find(slow_runs.begin(), slow_runs.end(), *run) != slow_runs.end() ? 2000 : 1000;
  };
  env.memory_status = [] {
    platform::MemoryStatus m;
    m.total_phys = 8ull << 30;
    m.avail_phys = 6ull << 30;
    return m;
  };
  env.now = [] { return kTime; };
  env.results_folder = [folder] { return folder; };
  return env;
}

using testing_support::Outcome;
using testing_support::Report;

// ---- saving ----------------------------------------------------------------------

// The disk fills up or fails at each step of a save: the save reports one
// error naming the file and the reason, and the folder holds no file at all,
// neither the result nor the temporary one.
TEST(SaveTest, AWriteThatFailsHalfWayLeavesNoFile) {
  struct Case {
    const char* what;
    int fail_at_write;  // the write call that fails (1 = the first), 0 for none
    bool fail_fsync;
    const char* reason;
  };
  const Case cases[] = {
      {"disk full at once", 1, false, "No space left on device"},
      {"disk full after part of the text", 2, false, "No space left on device"},
      {"flush to the disk fails", 0, true, "Input/output error"},
  };
  const std::string text(100000, 'x');
  for (const Case& c : cases) {
    const std::string folder = FreshFolder("interrupted");
    results::FileCalls calls;
    int writes = 0;
    calls.write = [&](int fd, const void* data, std::size_t size) -> ssize_t {
      if (++writes == c.fail_at_write) {
        errno = ENOSPC;
        return -1;
      }
      return ::write(fd, data, std::min<std::size_t>(size, 4096));  // part by part
    };
    calls.fsync = [&](int fd) {
      if (!c.fail_fsync) return ::fsync(fd);
      errno = EIO;
      return -1;
    };
    try {
      results::SaveNewFile(folder, kTime, text, calls);
      ADD_FAILURE() << c.what << ": saved";
    } catch (const results::SaveError& e) {
      EXPECT_EQ(std::string(e.what()), folder + "/2026-12-17T08-15-30Z.json: " + c.reason)
          << c.what;
    }
    EXPECT_EQ(FilesIn(folder), std::vector<std::string>()) << c.what;
  }
}

// A new result takes the next free name; the files there stay as they were.
TEST(SaveTest, NewResultsNeverReplaceAFile) {
  const std::string base = FreshFolder("names");
  const std::string folder = base + "/made/by/the/save";
  std::vector<std::string> paths;
  for (const char* text : {"first", "second", "third"})
    paths.push_back(results::SaveNewFile(folder, kTime, text));
  EXPECT_EQ(FilesIn(folder),
            (std::vector<std::string>{"2026-12-17T08-15-30Z-2.json", "2026-12-17T08-15-30Z-3.json",
                                      "2026-12-17T08-15-30Z.json"}));
  EXPECT_EQ(ReadFile(paths[0]), "first");
  EXPECT_EQ(ReadFile(paths[2]), "third");
  // The folders the save made are the user's alone.
  struct stat st {};
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat((base + "/made").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(SaveTest, TheFolderFollowsTheXdgRules) {
  struct Case {
    const char* data_home;
    const char* home;
    const char* folder;
  };
  const Case cases[] = {
      {"/data", "/home/u", "/data/velistra/results"},
      {nullptr, "/home/u", "/home/u/.local/share/velistra/results"},
      {"relative", "/home/u", "/home/u/.local/share/velistra/results"},
      {nullptr, nullptr, ""},
  };
  for (const Case& c : cases) {
    const auto env = [&c](const char* name) -> const char* {
      return std::string(name) == "XDG_DATA_HOME" ? c.data_home
             : std::string(name) == "HOME"        ? c.home
                                                  : nullptr;
    };
    EXPECT_EQ(results::ResultsFolder(env), c.folder);
  }
}

// velistra-report with a folder that cannot be made: the report is what it
// would have been without saving, one line says why the result was lost,
// and the status says so too.
// "Save results as…": the name it suggests is the one an automatic save
// gives the run; a name typed without an extension gets ".json", so the
// file shows where result files are listed.
TEST(SaveTest, SaveAsNamesTheFileAfterTheRunAndAddsJson) {
  results::ResultRecord record;
  record.time = "2026-12-17T08:15:30Z";
  EXPECT_EQ(results::SuggestedFileName(record), results::ResultFileName(kTime) + ".json");
  record.time.clear();
  EXPECT_EQ(results::SuggestedFileName(record), "result.json");
  const std::pair<const char*, const char*> cases[] = {
      {"/home/u/my-run", "/home/u/my-run.json"},
      {"/home/u/my-run.json", "/home/u/my-run.json"},
      {"/home/u/my-run.txt", "/home/u/my-run.txt"},  // an extension the user chose
      {"/home/u/my-run.", "/home/u/my-run.json"},
      {"/home/u/.run", "/home/u/.run.json"},    // a hidden file's name, no extension
      {"/home/u.d/run", "/home/u.d/run.json"},  // a dot in a folder's name counts not
      {"run", "run.json"},
      {"run.v2", "run.v2"},
  };
  for (const auto& [typed, saved] : cases) EXPECT_EQ(results::WithJsonExtension(typed), saved);
}

TEST(SaveTest, AFolderThatCannotBeWrittenLosesOnlyTheFile) {
  const std::string base = FreshFolder("unwritable");
  fs::create_directories(base);
  WriteFile(base + "/file", "a file where the folder should be");
  const std::string folder = base + "/file/results";

  const Outcome lost = Report(FakeMachine(folder), {"--bench"});
  const Outcome unsaved = Report(FakeMachine(folder), {"--bench", "--no-save"});
  EXPECT_EQ(lost.status, 5);
  EXPECT_EQ(lost.out, unsaved.out);
  EXPECT_EQ(unsaved.status, 0);
  EXPECT_EQ(unsaved.err, "");
  EXPECT_EQ(lost.err,
            "velistra-report: the result could not be saved: " + base + "/file: Not a directory\n");
}

// ---- the file read back -----------------------------------------------------------

// What velistra-report saved is its own --json document of the run (with the
// format's version), and reads back to the same values.
TEST(ResultFileTest, ASavedRunReadsBackAsTheReportShowedIt) {
  const std::string folder = FreshFolder("round_trip");
  const Outcome o = Report(FakeMachine(folder, {2}), {"--bench", "--json", "--repeat", "3"});
  ASSERT_EQ(o.status, 0) << o.err;
  const std::string path = folder + "/2026-12-17T08-15-30Z.json";
  EXPECT_EQ(o.err, "velistra-report: result saved to " + path + "\n");
  ASSERT_EQ(FilesIn(folder).size(), 1u);

  const Json printed = Json::parse(o.out);
  const Json saved = Json::parse(ReadFile(path));
  for (const char* key :
       {"program", "version", "time", "host", "format_version", "processor", "benchmark"})
    EXPECT_EQ(saved[key], printed[key]) << key;
  EXPECT_EQ(saved["format_version"], 3);
  // The machine it ran on, by name; files without it read as unnamed.
  EXPECT_EQ(saved["host"], platform::HostName());
  EXPECT_FALSE(platform::HostName().empty());
  EXPECT_EQ(results::LoadRecord(path).host, platform::HostName());
  EXPECT_EQ(results::LoadRecord(kFixtures + "/a.json").host, "");
  // Keys are identifiers and figures are numbers in the unit their key
  // names; the page's captions travel beside them.
  EXPECT_EQ(saved["processor"]["clock_hz"], 2446.164e6);
  EXPECT_EQ(saved["processor"]["name"], "Test CPU 3000");
  EXPECT_EQ(saved["processor"]["logical_processors"], 2);
  EXPECT_EQ(saved["processor"]["memory_write_bytes_per_second"], 5000LL * 1048576);
  EXPECT_EQ(saved["processor"]["captions"]["clock_hz"], "Core Speed");
  EXPECT_EQ(saved["processor"]["topology"][1]["core"], 1);
  EXPECT_EQ(results::LoadRecord(path).processor.topology,
            testing_support::PlainTopology(2).processors);
  EXPECT_EQ(saved["benchmark"]["alu"]["rows"][0]["key"], "fibonachi_digits");
  EXPECT_EQ(saved["benchmark"]["alu_score"], saved["benchmark"]["alu_score"].get<int>());
  EXPECT_TRUE(saved["benchmark"]["result_code"].is_string());
  const std::function<void(const Json&, const std::string&)> keys_are_identifiers =
      [&](const Json& j, const std::string& path) {
        if (j.is_array())
          for (const Json& e : j) keys_are_identifiers(e, path + "[]");
        if (!j.is_object()) return;
        for (const auto& [key, value] : j.items()) {
          EXPECT_TRUE(std::all_of(
              key.begin(), key.end(),
              [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; }))
              << path << "." << key;
          keys_are_identifiers(value, path + "." + key);
        }
      };
  keys_are_identifiers(saved, "");

  // A file of the previous format compares against this one.
  const Outcome compared = Report(FakeMachine(folder), {"--compare", kFixtures + "/a.json", path});
  EXPECT_EQ(compared.status, 0) << compared.err;
  EXPECT_NE(compared.out.find("ALU Fibonachi digits             19000     19000   1.000"),
            std::string::npos)
      << compared.out;

  const results::ResultRecord record = results::LoadRecord(path);
  EXPECT_EQ(results::RecordText(record), ReadFile(path));
  // The memory read block travels with its figure; older files without it
  // read as "not kept".
  EXPECT_EQ(record.processor.memory_read_block_bytes, 64 << 20);
  EXPECT_EQ(results::LoadRecord(kFixtures + "/a.json").processor.memory_read_block_bytes, 0);
  const results::BenchRow& first = record.benchmark.groups[0].rows[0];
  EXPECT_EQ(first.caption, "Fibonachi digits");
  EXPECT_EQ(first.SlowestMs(), 1000);  // the last run's
  EXPECT_EQ(record.benchmark.groups[1].rows[7].SlowestMs(), 1007);
  // Marks 19000, 9500, 19000 over the three runs.
  ASSERT_TRUE(first.spread);
  EXPECT_EQ(first.spread->runs, 3);
  EXPECT_EQ(first.spread->median, 19000);
  EXPECT_EQ(first.spread->min, 9500);
  EXPECT_EQ(first.spread->max, 19000);
  EXPECT_NEAR(first.spread->cv_percent, 100.0 / std::sqrt(3.0) * 3.0 / 5.0, 1e-9);
  const results::BenchRow& steady = record.benchmark.groups[0].rows[1];
  ASSERT_TRUE(steady.spread);
  EXPECT_EQ(steady.spread->cv_percent, 0.0);
  ASSERT_TRUE(record.benchmark.total_spread);
  EXPECT_LT(record.benchmark.total_spread->min, record.benchmark.total_spread->max);

  // A record with every optional part set survives the text unchanged.
  results::ResultRecord full = record;
  full.program = "velistra";
  full.host = "rack-7.example";
  full.processor.loaded_clock_hz = 3.5e9;
  full.processor.features = {"MMX", "SSE"};
  full.benchmark.groups[2].rows[3].lost_ratio = 0.1225;
  full.benchmark.groups[2].rows[3].disturbed = true;
  full.benchmark.groups[2].rows[3].worker_error = "Division by zero";
  full.benchmark.groups[0].rows[0].explanation = "two\nlines";
  full.benchmark.groups[0].rows[1].processor = 7;
  full.benchmark.groups[0].rows[1].core_type = "performance";
  full.benchmark.groups[1].rows[4].processor = 23;
  full.benchmark.groups[1].rows[4].core_type = "efficiency";
  full.benchmark.groups[1].rows[5].processor = 3;  // of a kind of core not known
  EXPECT_EQ(results::ParseRecord(results::RecordText(full), "x"), full);
}

// Where each row ran is kept only since hybrid processors are told apart: a
// file without it still reads, every row on no known processor.
TEST(ResultFileTest, RowsWithoutTheirProcessorStillRead) {
  results::ResultRecord record = results::LoadRecord(kFixtures + "/a.json");
  for (results::BenchGroup& group : record.benchmark.groups)
    for (results::BenchRow& row : group.rows) {
      row.processor = 5;
      row.core_type = "efficiency";
    }
  Json doc = Json::parse(results::RecordText(record));
  for (const char* group : {"alu", "fpu", "multi_thread"})
    for (Json& row : doc["benchmark"][group]["rows"]) {
      ASSERT_EQ(row["processor"], 5);
      ASSERT_EQ(row["core_type"], "efficiency");
      row.erase("processor");
      row.erase("core_type");
    }
  const results::ResultRecord older = results::ParseRecord(doc.dump(), "older");
  EXPECT_EQ(older.benchmark, results::LoadRecord(kFixtures + "/a.json").benchmark);
  for (const results::BenchGroup& group : older.benchmark.groups)
    for (const results::BenchRow& row : group.rows) {
      EXPECT_EQ(row.processor, -1) << row.key;
      EXPECT_EQ(row.core_type, "") << row.key;
    }
}

TEST(ResultFileTest, RepeatShowsEachRowsSpreadInTheText) {
  const std::string folder = FreshFolder("repeat_text");
  const Outcome o = Report(FakeMachine(folder, {2}), {"--bench", "--repeat", "3", "--no-save"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(FilesIn(folder), std::vector<std::string>());
  EXPECT_NE(o.out.find("\nSpread over 3 runs (median, min, max, coefficient of variation)\n"
                       "  ALU Fibonachi digits: 19000, 9500, 19000, 34.6%\n"
                       "  ALU Factorial formula: 22000, 22000, 22000, 0.0%\n"),
            std::string::npos)
      << o.out;
  EXPECT_NE(o.out.find("\n  MT Prime: 43000, 43000, 43000, 0.0%\n  Total Score: "),
            std::string::npos)
      << o.out;
}

// ---- comparing ---------------------------------------------------------------------

TEST(CompareTest, TwoFilesSideBySideWithTheRatioAndWhatDiffers) {
  const std::string a = kFixtures + "/a.json";
  const std::string b = kFixtures + "/b.json";
  const Outcome o = Report(FakeMachine(FreshFolder("unused")), {"--compare", a, b});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(
      o.out,
      "A: " + a + " (velistra-report 2.0.0, 2026-12-01T10:00:00Z, Test CPU 3000 [2446.164 Mhz])\n" +
          "B: " + b + " (velistra 2.0.0, 2026-12-02T11:30:00Z, Other CPU 4000 [3000.000 Mhz])\n" +
          R"(
Row                                  A         B     B/A  differs
ALU Fibonachi digits             19000     38000   2.000  *
ALU Factorial formula            22000     22440   1.020
ALU Ferma formula                21500     21500   1.000
ALU Brute force                  24500     24500   1.000
ALU Matrix addition              28000     28000   1.000
ALU Matrix multiply              24000     24000   1.000
ALU Quick sort [256kb]           23000     23000   1.000
ALU Non-attack Queens            29500     29500   1.000
FPU Hyperbolic cosecant          27500     27500   1.000
FPU Hyperbolic tangent           23000     23000   1.000
FPU Digit Pi                     28000     14000   0.500  *
FPU Mandelbrot's fractal         30000     30000   1.000
FPU Pictures morphing            23500     23500   1.000
FPU Factorial                    25500     25500   1.000
FPU Prime                        21500     21500   1.000
FPU Digit e                      21000     21000   1.000
MT Fibonachi digits              38000     38000   1.000
MT Factorial formula             44000     44000   1.000
MT Ferma formula                 43000     43000   1.000
MT Quick sort [256kb]            46000     46000   1.000
MT Hyperbolic cosecant           55000     55000   1.000
MT Digit e                           0     42000       -  *
MT Pictures morphing             47000     47000   1.000
MT Prime                         43000         0   0.000  *
ALU Score                        23937     26367   1.102
FPU Score                        25000     23250   0.930
MT Score                         39500     39375   0.997
Total Score                      37558     40000   1.065  *

* differs by more than the rows' own spread over the repeated runs
)");

  const Outcome json = Report(FakeMachine(FreshFolder("unused")), {"--compare", a, b, "--json"});
  ASSERT_EQ(json.status, 0) << json.err;
  const Json doc = Json::parse(json.out);
  EXPECT_EQ(doc["a"]["file"], a);
  EXPECT_EQ(doc["b"]["program"], "velistra");
  // The timed rows, the three group scores and the total.
  const std::size_t alu_score = bench::kTimedRows;
  ASSERT_EQ(doc["rows"].size(), alu_score + 4);
  EXPECT_EQ(doc["rows"][0], Json::parse(R"({"row": "ALU Fibonachi digits", "a": 19000.0,
                                            "b": 38000.0, "ratio": 2.0, "differs": true,
                                            "a_disturbed": false, "b_disturbed": false})"));
  // The scores are no repeated figures: their difference is not judged.
  EXPECT_EQ(doc["rows"][alu_score]["row"], "ALU Score");
  EXPECT_EQ(doc["rows"][alu_score]["differs"], nullptr);
  EXPECT_EQ(doc["rows"][1]["differs"], false);
  EXPECT_EQ(doc["rows"][21]["ratio"], nullptr);
}

// A file written before a row was added lacks it: the file is still read,
// its other rows keep their keys whatever their order in it, and the
// comparison shows the missing row as "-" with no ratio.
TEST(CompareTest, AFileWithoutARowOfThisProgramIsComparedByKey) {
  const std::string folder = FreshFolder("older");
  fs::create_directories(folder);
  Json doc = Json::parse(results::RecordText(results::LoadRecord(kFixtures + "/a.json")));
  Json& fpu = doc["benchmark"]["fpu"]["rows"];
  fpu.erase(2);  // FPU Digit Pi
  std::swap(fpu[0], fpu[1]);
  WriteFile(folder + "/older.json", doc.dump());
  const results::ResultRecord older = results::LoadRecord(folder + "/older.json");
  const std::vector<results::BenchRow>& rows = older.benchmark.groups[1].rows;
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(bench::GroupRowCount(bench::Group::kFpu)) - 1);
  EXPECT_EQ(rows[0].key, bench::RowAt(bench::GroupRow(1, 0)).key);
  EXPECT_EQ(rows[2].key, bench::RowAt(bench::GroupRow(1, 3)).key);

  const Outcome o = Report(FakeMachine(FreshFolder("unused")),
                           {"--compare", folder + "/older.json", kFixtures + "/b.json"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.out.find("\nFPU Hyperbolic cosecant          27500     27500   1.000\n"
                       "FPU Hyperbolic tangent           23000     23000   1.000\n"
                       "FPU Digit Pi                         -     14000       -\n"),
            std::string::npos)
      << o.out;
  const Outcome json =
      Report(FakeMachine(FreshFolder("unused")),
             {"--compare", folder + "/older.json", kFixtures + "/b.json", "--json"});
  ASSERT_EQ(json.status, 0) << json.err;
  const Json pi = Json::parse(json.out)["rows"][bench::GroupRow(1, 2)];
  EXPECT_EQ(pi["row"], "FPU Digit Pi");
  EXPECT_EQ(pi["a"], nullptr);
  EXPECT_EQ(pi["b"], 14000.0);
  EXPECT_EQ(pi["ratio"], nullptr);
}

// Rows that lost their time to other programs are marked on the side
// that was disturbed, and so are the scores they count in: a result whose
// rows were all disturbed does not read as the machine's own slowdown.
TEST(CompareTest, DisturbedRowsAreMarkedOnTheirSide) {
  const std::string folder = FreshFolder("disturbed");
  fs::create_directories(folder);
  results::ResultRecord a = results::LoadRecord(kFixtures + "/a.json");
  results::ResultRecord b = results::LoadRecord(kFixtures + "/b.json");
  for (results::BenchGroup& group : b.benchmark.groups)
    for (results::BenchRow& row : group.rows) row.disturbed = true;
  a.benchmark.groups[1].rows[2].disturbed = true;  // FPU Digit Pi
  WriteFile(folder + "/a.json", results::RecordText(a));
  WriteFile(folder + "/b.json", results::RecordText(b));
  const Outcome o = Report(FakeMachine(FreshFolder("unused")),
                           {"--compare", folder + "/a.json", folder + "/b.json"});
  ASSERT_EQ(o.status, 0) << o.err;
  for (const char* line :
       {"\nRow                                  A         B     B/A  differs  disturbed\n",
        "\nALU Fibonachi digits             19000     38000   2.000  *        B\n",
        "\nALU Factorial formula            22000     22440   1.020           B\n",
        "\nFPU Digit Pi                     28000     14000   0.500  *        A B\n",
        "\nALU Score                        23937     26367   1.102           B\n",
        "\nFPU Score                        25000     23250   0.930           A B\n",
        "\nTotal Score                      37558     40000   1.065  *        A B\n",
        "\nDisturbed (A, B): in that result the row lost more than 5% of its time to other "
        "programs or the host; a score, when any of its rows did\n"})
    EXPECT_NE(o.out.find(line), std::string::npos) << line << o.out;
  const Outcome json = Report(FakeMachine(FreshFolder("unused")),
                              {"--compare", folder + "/a.json", folder + "/b.json", "--json"});
  ASSERT_EQ(json.status, 0) << json.err;
  const Json rows = Json::parse(json.out)["rows"];
  EXPECT_EQ(rows[0]["a_disturbed"], false);
  EXPECT_EQ(rows[0]["b_disturbed"], true);
  EXPECT_EQ(rows[10]["a_disturbed"], true);
  const std::size_t alu_score = bench::kTimedRows;      // after the timed rows
  EXPECT_EQ(rows[alu_score]["a_disturbed"], false);     // ALU Score
  EXPECT_EQ(rows[alu_score + 3]["a_disturbed"], true);  // Total Score

  // Undisturbed on both sides: no column and no note.
  const Outcome clean = Report(FakeMachine(FreshFolder("unused")),
                               {"--compare", kFixtures + "/a.json", kFixtures + "/b.json"});
  EXPECT_EQ(clean.out.find("disturbed"), std::string::npos) << clean.out;
  EXPECT_EQ(clean.out.find("Disturbed"), std::string::npos) << clean.out;
}

// Rows that ran on different kinds of core (a performance core in one
// result, an efficiency core in the other) are marked, in the text and in
// the JSON; a row that does not say its kind shows "-".
TEST(CompareTest, RowsOnDifferentKindsOfCoreAreMarked) {
  const std::string folder = FreshFolder("core_types");
  fs::create_directories(folder);
  results::ResultRecord a = results::LoadRecord(kFixtures + "/a.json");
  results::ResultRecord b = results::LoadRecord(kFixtures + "/b.json");
  for (results::ResultRecord* r : {&a, &b})
    for (std::size_t g = 0; g < 2; ++g)
      for (results::BenchRow& row : r->benchmark.groups[g].rows) {
        row.processor = 2;
        row.core_type = "performance";
      }
  results::BenchRow& pi = b.benchmark.groups[1].rows[2];  // FPU Digit Pi
  pi.processor = 17;
  pi.core_type = "efficiency";
  b.benchmark.groups[1].rows[6].core_type = "";  // FPU Prime: the kind not known
  WriteFile(folder + "/a.json", results::RecordText(a));
  WriteFile(folder + "/b.json", results::RecordText(b));

  const Outcome o = Report(FakeMachine(FreshFolder("unused")),
                           {"--compare", folder + "/a.json", folder + "/b.json"});
  ASSERT_EQ(o.status, 0) << o.err;
  for (const char* line :
       {"\nRow                                  A         B     B/A  differs  core type\n",
        "\nALU Fibonachi digits             19000     38000   2.000  *        P/P\n",
        "\nFPU Digit Pi                     28000     14000   0.500  *        P/E !\n",
        "\nFPU Prime                        21500     21500   1.000           P/-\n",
        "\nMT Prime                         43000         0   0.000  *\n",
        "\nTotal Score                      37558     40000   1.065  *\n",
        "\nCore type (A/B): the row ran on a performance (P) or efficiency (E) core (- not "
        "known); ! marks rows that ran on different kinds\n"})
    EXPECT_NE(o.out.find(line), std::string::npos) << line << o.out;
  // Only the one row is marked.
  EXPECT_EQ(o.out.find(" !\n"), o.out.rfind(" !\n")) << o.out;

  const Outcome json = Report(FakeMachine(FreshFolder("unused")),
                              {"--compare", folder + "/a.json", folder + "/b.json", "--json"});
  ASSERT_EQ(json.status, 0) << json.err;
  const Json rows = Json::parse(json.out)["rows"];
  struct Expected {
    std::size_t row;
    Json a, b;
    bool differ;
  };
  const std::size_t fpu_prime = bench::GroupRow(1, 6);
  for (const Expected& e :
       std::vector<Expected>{{0, "performance", "performance", false},
                             {10, "performance", "efficiency", true},
                             {fpu_prime, "performance", nullptr, false},
                             {bench::kMtFirstRow, nullptr, nullptr, false},
                             {bench::kTimedRows, nullptr, nullptr, false}}) {  // ALU Score
    EXPECT_EQ(rows[e.row]["a_core_type"], e.a) << rows[e.row];
    EXPECT_EQ(rows[e.row]["b_core_type"], e.b) << rows[e.row];
    EXPECT_EQ(rows[e.row]["core_types_differ"], e.differ) << rows[e.row];
  }
}

// The dialog's bars: the ratio's logarithm against the largest ratio shown
// (at least twice), so 0.1 and 0.5, or 1.94 and 6.57, stand apart, and a
// table of small differences is not stretched to full length.
TEST(CompareTest, BarsAreLogarithmicToTheLargestRatioShown) {
  const auto rows = [](std::vector<std::optional<double>> ratios) {
    std::vector<results::ComparedRow> out;
    for (const std::optional<double>& r : ratios) {
      results::ComparedRow row;
      row.name = "row";
      row.a = row.b = 1;
      row.ratio = r;
      out.push_back(row);
    }
    return out;
  };
  EXPECT_DOUBLE_EQ(results::BarSpan(rows({1.02, 0.98, std::nullopt})), 2.0);
  EXPECT_DOUBLE_EQ(results::BarSpan(rows({0.5, 0.1, 2.0, 0.0})), 10.0);  // 0 sets no scale
  EXPECT_DOUBLE_EQ(results::BarSpan(rows({1.94, 6.57})), 6.57);
  struct Case {
    double ratio, span, share;
  };
  for (const Case& c : std::vector<Case>{{1.0, 2, 0.0},
                                         {2.0, 2, 1.0},
                                         {0.5, 2, -1.0},
                                         {4.0, 2, 1.0},  // beyond the span: the full half
                                         {0.1, 10, -1.0},
                                         {0.5, 10, -0.30103},
                                         {6.57, 6.57, 1.0},
                                         {1.94, 6.57, 0.35202},
                                         {1.02, 2, 0.02857},
                                         {0.0, 2, -1.0}})
    EXPECT_NEAR(results::BarShare(c.ratio, c.span), c.share, 1e-5) << c.ratio << " " << c.span;
}

// Without a spread in both files nothing is judged; B defaults to a fresh
// run, which is saved.
TEST(CompareTest, AFileAgainstAFreshRun) {
  const std::string folder = FreshFolder("fresh");
  const Outcome o = Report(FakeMachine(folder), {"--compare", kFixtures + "/a.json"});
  ASSERT_EQ(o.status, 0) << o.err;
  const std::string saved = folder + "/2026-12-17T08-15-30Z.json";
  EXPECT_EQ(o.err, "velistra-report: result saved to " + saved + "\n");
  EXPECT_NE(o.out.find("\nB: " + saved +
                       " (velistra-report 2.0.0, 2026-12-17T08:15:30Z, Test CPU "
                       "3000 [2446.164 Mhz])\n"),
            std::string::npos)
      << o.out;
  EXPECT_NE(o.out.find("\nALU Fibonachi digits             19000     19000   1.000\n"),
            std::string::npos)
      << o.out;
  EXPECT_NE(o.out.find("\nDifferences are judged only when both files carry a spread"),
            std::string::npos);
}

// A file that cannot be compared ends the command before anything runs,
// with exit status 2 and one line naming the file and what is wrong: files
// that are no results, files made to exhaust the reader (numbers beyond a
// double, nesting deeper than the stack, objects whose look-ups take
// minutes), things that are no ordinary files (a FIFO that would wait for
// a writer, devices that never end, a directory, a file of /proc that
// cannot be read), a file too large to be a result, and values out of
// their range.
TEST(CompareTest, FilesThatAreNoResultsAreRefused) {
  const std::string folder = FreshFolder("bad");
  fs::create_directories(folder);
  const std::string good = ReadFile(kFixtures + "/a.json");
  Json newer = Json::parse(good);
  newer["format_version"] = 4;
  Json no_rows = Json::parse(good);
  no_rows["benchmark"]["fpu"].erase("rows");
  Json wrong_type = Json::parse(good);
  wrong_type["benchmark"]["alu"]["rows"][2]["mark"] = "fast";
  // The fixture in the current format, and the fixture with one value set.
  const Json current = Json::parse(results::RecordText(results::LoadRecord(kFixtures + "/a.json")));
  const auto changed = [](Json doc, const Json::json_pointer& where, Json value) {
    doc[where] = std::move(value);
    return doc.dump();
  };
  // A number the JSON library cannot hold, as the file would spell it.
  const auto with_total = [&](const std::string& number) {
    std::string text = changed(current, "/benchmark/total_score"_json_pointer, 123456789);
    return text.replace(text.find("123456789"), 9, number);
  };
  std::string many_keys = "{";
  for (int i = 0; i < 100000; ++i) many_keys += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":0";
  many_keys += "}";
  const Json spread = {
      {"runs", 3}, {"median", 1e308}, {"min", 0}, {"max", 1e308}, {"cv_percent", 0}};

  // How a case's file comes about: its text written to `name` in the
  // folder, or one of the others.
  enum class Made { kText, kFifo, kFolder, kSparse500MB, kSystemPath };
  struct Case {
    const char* name;  // in the folder; with kSystemPath the path itself
    std::string text;
    std::string message;  // after the file's path
    Made made = Made::kText;
  };
  const std::string not_ours = ": not a result file of Velistra Multi Core (";
  const Case cases[] = {
      {"text.json", "Hello, world\n", ": not JSON ("},
      {"cut.json", good.substr(0, good.size() / 2), ": truncated (the JSON document ends early)"},
      {"empty.json", "", ": truncated (the file is empty)"},
      {"newer.json", newer.dump(),
       ": format version 4 comes from a newer program; this one reads up to version 3"},
      {"other.json", R"({"program": "velistra-report", "version": "2.0.0"})",
       ": not a result file of Velistra Multi Core (format_version is missing)"},
      {"list.json", "[1, 2, 3]",
       ": not a result file of Velistra Multi Core (the JSON is no object)"},
      {"no_rows.json", no_rows.dump(),
       ": not a result file of Velistra Multi Core (benchmark.fpu.rows is missing)"},
      {"wrong_type.json", wrong_type.dump(),
       ": not a result file of Velistra Multi Core (benchmark.alu.rows[2].mark is not a whole "
       "number)"},
      // Made to exhaust the reader.
      {"beyond_double.json", with_total("1e309"),
       ": not a result file of Velistra Multi Core (a number beyond the range of a double)"},
      {"many_digits.json", with_total(std::string(5000, '9')),
       ": not a result file of Velistra Multi Core (a number beyond the range of a double)"},
      {"deep.json",
       R"({"program": )" + std::string(100000, '[') + std::string(100000, ']') +
           R"(, "format_version": 2, "more": 1})",
       ": not a result file of Velistra Multi Core (values nested deeper than 64 levels)"},
      {"many_keys.json", many_keys,
       ": not a result file of Velistra Multi Core (an object of more than 256 keys)"},
      {"long_text.json", R"({"program": ")" + std::string((16 << 20) - 100, 'x') + R"("})",
       ": not a result file of Velistra Multi Core (a text of more than 65536 bytes)"},
      // A whole document and then a NUL byte and junk: the document must end
      // the file.
      {"nul_tail.json", good + std::string(1, '\0') + std::string(20000, 'j'),
       ": not a result file of Velistra Multi Core (a NUL byte at byte " +
           std::to_string(good.size()) + ")"},
      {"junk_tail.json", good + "junk", ": not JSON ("},
      // No ordinary files.
      {"fifo.json", "", ": is not a regular file (a FIFO)", Made::kFifo},
      {"/dev/zero", "", ": is not a regular file (a character device)", Made::kSystemPath},
      {"/dev/urandom", "", ": is not a regular file (a character device)", Made::kSystemPath},
      {"folder.json", "", ": is a directory", Made::kFolder},
      {"/proc/self/mem", "", ": cannot be read: Input/output error", Made::kSystemPath},
      {"sparse.json", "", ": too large for a result file (more than 16 MiB)", Made::kSparse500MB},
      // Values out of their range.
      {"mark_2_64.json",
       changed(current, "/benchmark/alu/rows/2/mark"_json_pointer,
               std::numeric_limits<std::uint64_t>::max()),
       ": not a result file of Velistra Multi Core (benchmark.alu.rows[2].mark is not within 0 "
       "to 2147483647)"},
      {"mark_negative.json", changed(current, "/benchmark/alu/rows/2/mark"_json_pointer, -1),
       ": not a result file of Velistra Multi Core (benchmark.alu.rows[2].mark is not within 0 "
       "to 2147483647)"},
      {"score_negative.json", changed(current, "/benchmark/fpu_score"_json_pointer, -3),
       ": not a result file of Velistra Multi Core (benchmark.fpu_score is not within 0 to "
       "2147483647)"},
      {"ms_negative.json", changed(current, "/benchmark/fpu/rows/0/ms"_json_pointer, -1000),
       ": not a result file of Velistra Multi Core (benchmark.fpu.rows[0].ms is not within 0 to "
       "2147483647)"},
      // Earlier files give the slowest time beside the times it is the
      // slowest of; one that says otherwise has been edited.
      {"ms_not_slowest.json", changed(current, "/benchmark/fpu/rows/0/ms"_json_pointer, 5),
       ": not a result file of Velistra Multi Core (benchmark.fpu.rows[0].ms is not the "
       "slowest of elapsed_ms)"},
      {"ratio_above_1.json", changed(current, "/benchmark/alu/rows/0/lost_ratio"_json_pointer, 1.5),
       ": not a result file of Velistra Multi Core (benchmark.alu.rows[0].lost_ratio is not a "
       "number from 0 to 1)"},
      {"spread_1e308.json", changed(current, "/benchmark/alu/rows/0/spread"_json_pointer, spread),
       ": not a result file of Velistra Multi Core (benchmark.alu.rows[0].spread.median is not a "
       "number from 0 to 2147483647)"},
      // Rows are taken by key: one this program does not know, or one given
      // twice, is no row of a result.
      {"unknown_key.json", changed(current, "/benchmark/fpu/rows/3/key"_json_pointer, "warp"),
       ": not a result file of Velistra Multi Core (benchmark.fpu.rows[3].key names no row of "
       "this group)"},
      {"twice.json",
       changed(current, "/benchmark/fpu/rows/3"_json_pointer,
               current["benchmark"]["fpu"]["rows"][1]),
       ": not a result file of Velistra Multi Core (benchmark.fpu.rows[3].key names a row given "
       "before)"},
      {"core_type.json",
       changed(current, "/processor/topology"_json_pointer,
               Json::parse(R"([{"number": 0, "package": 0, "die": null, "core": 0, "thread": 0,
                  "siblings": [0], "core_type": "turbo", "capacity": null, "microcode": null,
                  "max_khz": null}])")),
       ": not a result file of Velistra Multi Core (processor.topology[0].core_type is not "
       "\"performance\", \"efficiency\" or null)"},
      {"package.json",
       changed(current, "/processor/topology"_json_pointer,
               Json::parse(R"([{"number": 0, "package": -1, "die": null, "core": 0, "thread": 0,
                  "siblings": [0], "core_type": null, "capacity": null, "microcode": null,
                  "max_khz": null}])")),
       ": not a result file of Velistra Multi Core (processor.topology[0].package is not within "
       "0 to 2147483647)"},
      // Where a row ran: a processor the kernel could number, a kind of core
      // this program knows, and a kind only for a processor.
      {"processor_below.json", changed(current, "/benchmark/alu/rows/1/processor"_json_pointer, -2),
       ": not a result file of Velistra Multi Core (benchmark.alu.rows[1].processor is not within "
       "-1 to 65535)"},
      {"core_type_big.json",
       changed(Json::parse(changed(current, "/benchmark/alu/rows/1/processor"_json_pointer, 4)),
               "/benchmark/alu/rows/1/core_type"_json_pointer, "big"),
       ": not a result file of Velistra Multi Core (benchmark.alu.rows[1].core_type is not "
       "\"performance\", \"efficiency\" or null)"},
      {"core_type_nowhere.json",
       changed(current, "/benchmark/fpu/rows/2/core_type"_json_pointer, "performance"),
       ": not a result file of Velistra Multi Core (benchmark.fpu.rows[2].core_type is given for "
       "no processor)"},
      // A clock the program could have measured: 0 (none), or 1 MHz to 100 GHz.
      {"clock_negative.json", changed(current, "/processor/clock_hz"_json_pointer, -2.4e9),
       ": not a result file of Velistra Multi Core (processor.clock_hz is not a number from 0 to "
       "1e+11)"},
      {"clock_huge.json", changed(current, "/processor/clock_hz"_json_pointer, 1.7e308),
       ": not a result file of Velistra Multi Core (processor.clock_hz is not a number from 0 to "
       "1e+11)"},
      {"clock_5hz.json", changed(current, "/processor/clock_hz"_json_pointer, 5),
       ": not a result file of Velistra Multi Core (processor.clock_hz is not 0 or a number from "
       "1e+06 to 1e+11)"},
      // A spread's median lies between its ends.
      {"spread_upside_down.json",
       changed(current, "/benchmark/alu/rows/0/spread"_json_pointer,
               Json{{"runs", 3}, {"median", 100}, {"min", 200}, {"max", 50}, {"cv_percent", 1}}),
       ": not a result file of Velistra Multi Core (benchmark.alu.rows[0].spread.median is not "
       "between min and max)"},
      {"size_2_64.json",
       changed(current, "/processor/l2_bytes"_json_pointer,
               std::numeric_limits<std::uint64_t>::max()),
       ": not a result file of Velistra Multi Core (processor.l2_bytes is not within 0 to "
       "9223372036854775807)"},
  };
  for (const Case& c : cases) {
    const std::string path = c.made == Made::kSystemPath ? c.name : folder + "/" + c.name;
    switch (c.made) {
      case Made::kText:
        WriteFile(path, c.text);
        break;
      case Made::kFifo:
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << std::strerror(errno);
        break;
      case Made::kFolder:
        fs::create_directories(path);
        break;
      case Made::kSparse500MB: {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(::ftruncate(fd, 500 << 20), 0);  // no block written: the test stays fast
        ::close(fd);
        break;
      }
      case Made::kSystemPath:
        break;
    }
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--compare", path, kFixtures + "/b.json"},
          std::vector<std::string>{"--compare", kFixtures + "/b.json", path},
          std::vector<std::string>{"--compare", path, "--json"}}) {
      bool ran = false;
      report::ReportEnvironment env = FakeMachine(FreshFolder("unused"));
      env.entering = [&ran](const char*) { ran = true; };
      const Outcome o = Report(env, args);
      EXPECT_EQ(o.status, 2) << c.name;
      EXPECT_EQ(o.out, "") << c.name;
      EXPECT_FALSE(ran) << c.name;
      const std::string start = "velistra-report: " + path + c.message;
      EXPECT_EQ(o.err.rfind(start, 0), 0u) << c.name << ": " << o.err.substr(0, 300);
      EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << o.err.substr(0, 300);  // one line
      EXPECT_LT(o.err.size(), 400u) << c.name;
    }
  }
  // The values at the edges of their ranges are results.
  const Json edges = Json::parse(
      changed(Json::parse(changed(current, "/benchmark/alu/rows/0/lost_ratio"_json_pointer, 1.0)),
              "/benchmark/alu/rows/2/mark"_json_pointer, INT32_MAX));
  EXPECT_EQ(results::ParseRecord(edges.dump(), "edges").benchmark.groups[0].rows[2].mark,
            INT32_MAX);
  const Outcome missing = Report(FakeMachine(folder), {"--compare", folder + "/none.json"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.err, "velistra-report: " + folder +
                             "/none.json: cannot be read: No such file or directory\n");
}

// Texts of a file with control characters in them: the text lines show
// them as '?', the JSON escapes them, C1 (U+0080..U+009F) and DEL included,
// and the file stays the same when saved again.
TEST(CompareTest, ControlCharactersOfAFileReachNoOutputRaw) {
  const std::string folder = FreshFolder("controls");
  fs::create_directories(folder);
  results::ResultRecord record = results::LoadRecord(kFixtures + "/a.json");
  record.version =
      "2.0\xc2\x9b"
      "6n\x7f\x1b[2J";
  const std::string path = folder + "/controls.json";
  WriteFile(path, results::RecordText(record));
  EXPECT_EQ(ReadFile(path).find("\xc2\x9b"), std::string::npos);
  EXPECT_NE(ReadFile(path).find(R"("2.0\u009b6n\u007f\u001b[2J")"), std::string::npos);
  EXPECT_EQ(results::LoadRecord(path).version, record.version);

  for (const bool json : {false, true}) {
    std::vector<std::string> args = {"--compare", path, kFixtures + "/b.json"};
    if (json) args.push_back("--json");
    const Outcome o = Report(FakeMachine(FreshFolder("unused")), args);
    ASSERT_EQ(o.status, 0) << o.err;
    for (const char* raw : {"\xc2\x9b", "\x7f", "\x1b"})
      EXPECT_EQ(o.out.find(raw), std::string::npos) << json << ": " << o.out.substr(0, 300);
    if (json)
      EXPECT_EQ(Json::parse(o.out)["a"]["version"], record.version);
    else
      EXPECT_NE(o.out.find("velistra-report 2.0?6n??[2J"), std::string::npos) << o.out;
  }
}

// A file's texts cannot put lines in the program's mouth: a processor name
// that holds line breaks, a forged heading and row, a right-to-left
// override and a line separator stays on its own line, as '?', cut to
// length; the table below has its own heading once and the real rows.
TEST(CompareTest, AFilesTextsStayOnTheirLine) {
  const std::string folder = FreshFolder("forged");
  fs::create_directories(folder);
  results::ResultRecord record = results::LoadRecord(kFixtures + "/a.json");
  record.cpu_info.clear();
  record.processor.clock_hz = 0;
  record.processor.name =
      "AMD EPYC\n\nRow  A  B  B/A\nALU Fibonachi digits  99999  1000  0.010\nALU"
      "\xe2\x80\xae"
      "1.0\xe2\x80\xa8" +
      std::string(200, 'x');
  const std::string path = folder + "/forged.json";
  WriteFile(path, results::RecordText(record));
  const Outcome o =
      Report(FakeMachine(FreshFolder("unused")), {"--compare", path, kFixtures + "/b.json"});
  ASSERT_EQ(o.status, 0) << o.err;
  const std::string first_line = o.out.substr(0, o.out.find('\n'));
  EXPECT_EQ(first_line.rfind("A: " + path + " (", 0), 0u) << first_line;
  EXPECT_NE(
      first_line.find("AMD EPYC??Row  A  B  B/A?ALU Fibonachi digits  99999  1000  0.010?ALU?1.0?" +
                      std::string(5, 'x')),
      std::string::npos)
      << first_line;
  EXPECT_NE(first_line.find("x\xe2\x80\xa6)"), std::string::npos) << first_line;  // cut
  EXPECT_EQ(first_line.find(std::string(200, 'x')), std::string::npos);
  std::size_t headings = 0;
  std::size_t forged = 0;
  std::istringstream lines(o.out);
  for (std::string line; std::getline(lines, line);) {
    headings += line.rfind("Row ", 0) == 0;
    forged += line.find("99999") != std::string::npos && line.rfind("A: ", 0) != 0;
  }
  EXPECT_EQ(headings, 1u) << o.out;
  EXPECT_EQ(forged, 0u) << o.out;
}

// Figures of any size keep to their columns: a median of 1e-300 shows as
// such (not as 0.0), the ratio it makes in three digits, and -0 as 0.
TEST(CompareTest, FiguresStayInTheirColumns) {
  const std::string folder = FreshFolder("figures");
  fs::create_directories(folder);
  Json doc = Json::parse(results::RecordText(results::LoadRecord(kFixtures + "/a.json")));
  doc["benchmark"]["alu"]["rows"][0]["spread"] = {
      {"runs", 3}, {"median", 1e-300}, {"min", 0}, {"max", 1e-300}, {"cv_percent", 0}};
  doc["benchmark"]["alu"]["rows"][1]["spread"] = {
      {"runs", 3}, {"median", -0.0}, {"min", -0.0}, {"max", 0}, {"cv_percent", 0}};
  const std::string path = folder + "/figures.json";
  WriteFile(path, doc.dump());
  const Outcome o =
      Report(FakeMachine(FreshFolder("unused")), {"--compare", path, kFixtures + "/a.json"});
  ASSERT_EQ(o.status, 0) << o.err;
  std::istringstream lines(o.out);
  std::string tiny, zero;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("ALU Fibonachi digits", 0) == 0) tiny = line;
    if (line.rfind("ALU Factorial formula", 0) == 0) zero = line;
  }
  // Row name to 28, A and B to 10 each, the ratio to 8.
  EXPECT_EQ(tiny.substr(28, 10), "    1e-300") << tiny;
  EXPECT_NE(tiny.substr(48, 8).find("e+30"), std::string::npos) << tiny;
  EXPECT_EQ(zero.substr(28, 10), "         0") << zero;
}

// Each timed row keeps its own place from the run through the record, the
// file read back, the comparison and the metrics. Its kernel takes 1000 +
// its timed row's number of ms, so a row counted into another group, or a
// group given another group's count of rows, shows as a wrong mark, key,
// name or count. Every count and place here comes from the row table, so
// the check holds as it is for a table whose groups differ in size.
TEST(GroupSizesTest, EveryRowKeepsItsPlaceFromRunToFileComparisonAndMetrics) {
  report::ReportEnvironment env = FakeMachine(FreshFolder("unused"));
  for (std::size_t g = 0; g < bench::kGroupTable.size(); ++g) {
    bench::GroupRows& rows = g == 0   ? env.benchmark.alu
                             : g == 1 ? env.benchmark.fpu
                                      : env.benchmark.mt;
    for (std::size_t i = 0; i < rows.size(); ++i)
      rows[i].kernel = [ms = 1000 + bench::GroupRow(g, i)] { return ms; };
  }
  const Outcome run = Report(env, {"--bench", "--json"});
  ASSERT_EQ(run.status, 0) << run.err;
  const results::ResultRecord record = results::ParseRecord(run.out, "run.json");
  const results::ResultRecord read = results::ParseRecord(results::RecordText(record), "read.json");
  EXPECT_EQ(read.benchmark, record.benchmark);
  const results::Comparison compared = results::Compare(record, "a", read, "b");
  ASSERT_EQ(compared.rows.size(), static_cast<std::size_t>(bench::kTimedRows) + 4);
  const Outcome metrics = Report(env, {"--bench", "--format", "prometheus"});
  ASSERT_EQ(metrics.status, 0) << metrics.err;
  const testing_support::Exposition exposition = testing_support::ParseExposition(metrics.out);

  for (std::size_t g = 0; g < bench::kGroupTable.size(); ++g) {
    const bench::GroupDescription& group = bench::kGroupTable[g];
    const results::BenchGroup& out = read.benchmark.groups[g];
    ASSERT_EQ(out.rows.size(), static_cast<std::size_t>(bench::GroupRowCount(group.group)))
        << group.key;
    std::int32_t sum = 0;
    for (std::size_t i = 0; i < out.rows.size(); ++i) {
      const int timed = bench::GroupRow(g, i);
      const bench::RowDescription& d = bench::RowAt(timed);
      SCOPED_TRACE(bench::TimedRowName(timed));
      // The fake machine runs each multi-thread test on two workers.
      const std::int32_t workers = group.group == bench::Group::kMultiThread ? 2 : 1;
      const std::int32_t ms = 1000 + timed;
      const std::int32_t mark = workers * (d.constant / ms);
      sum += mark;
      EXPECT_EQ(d.group, group.group);
      EXPECT_EQ(out.rows[i].key, d.key);
      EXPECT_EQ(out.rows[i].mark, mark);
      EXPECT_EQ(out.rows[i].elapsed_ms, std::vector<std::int32_t>(workers, ms));
      const results::ComparedRow& row = compared.rows[static_cast<std::size_t>(timed)];
      EXPECT_EQ(row.name, bench::TimedRowName(timed));
      EXPECT_EQ(row.a, mark);
      const auto samples =
          exposition.Find("velistra_benchmark_mark",
                          {{"group", std::string(group.key)}, {"row", std::string(d.key)}});
      ASSERT_EQ(samples.size(), 1u);
      EXPECT_EQ(samples[0].value, mark);
    }
    // The group's score is the mean of its own rows' marks.
    const std::int32_t score = sum / static_cast<std::int32_t>(out.rows.size());
    EXPECT_EQ(record.benchmark.groups[g].score, score) << group.key;
    EXPECT_EQ(compared.rows[static_cast<std::size_t>(bench::kTimedRows) + g].a, score);
  }
}

}  // namespace
