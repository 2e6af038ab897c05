#include "CommandLine.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <limits>
#include <vector>

#include "ReportVersion.h"

namespace report {

namespace {

constexpr const char* kDescription =
    "Runs the measurements of Velistra Multi Core without a window and prints what the "
    "window would show.\n"
    "Without options: the start-up probing (its progress on standard error when that is a "
    "terminal) and the CPU Info page, with the details its hints give.";

constexpr const char* kFooter =
    "Parts run in the order CPU Info (always), Ram Info, benchmark, diagnostic.\n"
    "Diagnostic rows, top to bottom: 1 Cache L1 Data write, 2 Cache L1 Data read, "
    "3 Cache L2 write, 4 Cache L2 read, 5 RAM Controler write, 6 RAM Controler read, "
    "7 [ALU] Ferma formula, 8 [FPU] Max. burn CPU*.\n"
    "Ctrl-C during the diagnostic stops it as \"Stop it\" would; a second Ctrl-C ends the "
    "program.\n"
    "\n"
    "Exit status:\n"
    "  0  all went well\n"
    "  1  the diagnostic counted wrong values\n"
    "  2  usage error\n"
    "  3  an error ended a run (its message on standard error)";

// CLI11 may spread a message over lines; the report gives one.
std::string OneLine(std::string text) {
  std::replace(text.begin(), text.end(), '\n', ' ');
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace

std::optional<int> ParseCommandLine(int argc, const char* const* argv, Options& options,
                                    std::ostream& out, std::ostream& err) {
  CLI::App app(kDescription, kProgramName);
  app.footer(kFooter);
  app.set_version_flag("--version", std::string(kProgramName) + " " + kProgramVersion);
  app.add_flag("--memory", options.memory, "One reading of the Ram Info figures");
  app.add_flag("--bench", options.bench,
               "The whole benchmark (RUN): 24 rows with their marks, the three scores, the "
               "total and the checksum; takes minutes");
  CLI::Option* diag = app.add_flag(
      "--diag", options.diag, "One pass of the stability diagnostic (\"Test it\") over all rows");
  std::vector<int> rows;
  app.add_option("--rows", rows, "The diagnostic rows to run, numbers 1 to 8 (e.g. 1,2,7)")
      ->delimiter(',')
      ->check(CLI::Range(1, 8))
      ->type_name("LIST")
      ->needs(diag);
  app.add_option("--passes", options.selection.passes,
                 "Diagnostic passes to run (default 1), as \"Repeat checked\" would")
      ->check(CLI::Range(1, std::numeric_limits<std::int32_t>::max()))
      ->type_name("N")
      ->needs(diag);
  app.add_flag("--json", options.json,
               "Print one JSON document of everything that was run instead of text lines");

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForVersion& e) {
    out << e.what() << '\n';
    return kExitOk;
  } catch (const CLI::CallForHelp&) {
    out << app.help();
    return kExitOk;
  } catch (const CLI::ParseError& e) {
    err << kProgramName << ": " << OneLine(e.what()) << '\n'
        << "Run '" << kProgramName << " --help' for more information.\n";
    return kExitUsage;
  }
  if (!rows.empty()) {
    options.selection.rows.fill(false);
    for (const int row : rows) options.selection.rows[static_cast<std::size_t>(row - 1)] = true;
  }
  return std::nullopt;
}

}  // namespace report
