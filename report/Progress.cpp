// SPDX-License-Identifier: GPL-3.0-or-later
#include "Progress.h"

#include "Pages.h"
#include "PrintableText.h"
#include "TextOutput.h"

namespace report {

namespace {

// Carriage return, then erase to the end of the line.
constexpr const char* kRestartLine = "\r\x1b[K";
// Longer lines would wrap and no longer be rewritten in place.
constexpr std::size_t kWidth = 78;

}  // namespace

void Progress::Changed(platform::Control c, const std::string& text) {
  if (!enabled_) return;
  if (c == platform::Control::Form2Label3) {
    Show("preparing " + text + "]");
    return;
  }
  const std::string_view caption = CaptionOf(c);
  if (!caption.empty()) Show(CaptionAndText(std::string(caption), text));
}

void Progress::Show(const std::string& line) {
  std::string shown = platform::PrintableText(line.substr(0, line.find('\n')));
  if (shown.size() > kWidth) {
    // Cut between characters, not inside one.
    std::size_t cut = kWidth;
    while (cut > 0 && (static_cast<unsigned char>(shown[cut]) & 0xC0) == 0x80) --cut;
    shown.resize(cut);
  }
  out_ << kRestartLine << shown << std::flush;
  shown_ = true;
}

void Progress::Clear() {
  if (!shown_) return;
  out_ << kRestartLine << std::flush;
  shown_ = false;
}

}  // namespace report
