// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: the result-file reader and the comparison, on any bytes.
// Besides crashes, leaks and undefined behaviour (the build's sanitizers),
// it stops at a broken property:
//  - a file that loads saves and loads back to the same record (a file of
//    the first format: to the same text when saved again);
//  - the comparison's text, of the file against itself, holds no control
//    character but its own line breaks, no bidirectional control and no
//    line or paragraph separator, and no line longer than a file's texts
//    could make it.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

#include "Comparison.h"
#include "ResultJson.h"

namespace {

[[noreturn]] void Broken(const char* what, std::string_view detail) {
  std::fprintf(stderr, "result_file_fuzzer: %s: %.*s\n", what, static_cast<int>(detail.size()),
               detail.data());
  std::abort();
}

// The byte sequences no line of the program's text may hold.
void CheckPrintable(const std::string& text) {
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      if (i - line_start > 1000)
        Broken("a line of more than 1000 bytes", text.substr(line_start, 200));
      line_start = i + 1;
      continue;
    }
    if (c < 0x20 || c == 0x7F) Broken("a control character", text.substr(line_start, 200));
    const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
    const auto third = i + 2 < text.size() ? static_cast<unsigned char>(text[i + 2]) : 0;
    if (c == 0xC2 && next >= 0x80 && next < 0xA0)
      Broken("a C1 control", text.substr(line_start, 200));
    if (c == 0xD8 && next == 0x9C) Broken("U+061C", text.substr(line_start, 200));
    if (c == 0xE2 && next == 0x80 &&
        (third == 0x8E || third == 0x8F || (third >= 0xA8 && third <= 0xAE)))
      Broken("a bidirectional control or separator", text.substr(line_start, 200));
    if (c == 0xE2 && next == 0x81 && third >= 0xA6 && third <= 0xA9)
      Broken("a bidirectional isolate", text.substr(line_start, 200));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  results::ResultRecord record;
  try {
    record = results::ParseRecord(text, "fuzzed.json");
  } catch (const results::ResultFileError&) {
    return 0;  // refused: the message is the reader's answer
  }
  const std::string saved = results::RecordText(record);
  try {
    const results::ResultRecord again = results::ParseRecord(saved, "saved.json");
    // A first-format file's page lines become the record's fields when it
    // is saved in this format; anything else comes back as it was.
    if (record.cpu_info.empty() && !(again == record))
      Broken("saved and read back, the record differs", saved.substr(0, 400));
    if (results::RecordText(again) != saved)
      Broken("saved twice, the text differs", saved.substr(0, 400));
  } catch (const results::ResultFileError& e) {
    Broken("a record the program saved is refused", e.what());
  }
  std::ostringstream out;
  results::WriteComparison(results::Compare(record, "fuzzed.json", record, "fuzzed.json"), out);
  CheckPrintable(out.str());
  return 0;
}
