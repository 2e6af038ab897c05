// SPDX-License-Identifier: GPL-3.0-or-later
#include "PrintableText.h"

namespace platform {
namespace {

// The length of the well-formed UTF-8 sequence that starts text[at], 0 when
// none does (a stray continuation byte, an overlong form, a surrogate, a
// code point above U+10FFFF, a sequence cut short).
std::size_t SequenceLength(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  std::size_t length;
  unsigned char low = 0x80, high = 0xBF;  // the allowed range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF)
    length = 2;
  else if (lead == 0xE0)
    length = 3, low = 0xA0;
  else if (lead == 0xED)
    length = 3, high = 0x9F;
  else if (lead >= 0xE1 && lead <= 0xEF)
    length = 3;
  else if (lead == 0xF0)
    length = 4, low = 0x90;
  else if (lead == 0xF4)
    length = 4, high = 0x8F;
  else if (lead >= 0xF1 && lead <= 0xF3)
    length = 4;
  else
    return 0;
  if (text.size() - at < length) return 0;
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i)
    if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
  return length;
}

// Whether the code point of the well-formed sequence at text[at] of
// `length` bytes reorders or breaks what a reader sees: a bidirectional
// control or a line or paragraph separator.
bool ReordersOrBreaks(std::string_view text, std::size_t at, std::size_t length) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  if (length == 2) return byte(0) == 0xD8 && byte(1) == 0x9C;  // U+061C
  if (length != 3 || byte(0) != 0xE2) return false;
  const unsigned second = byte(1), third = byte(2);
  if (second == 0x80)  // U+2000 .. U+203F
    return third == 0x8E || third == 0x8F || (third >= 0xA8 && third <= 0xAE);
  if (second == 0x81)  // U+2040 .. U+207F
    return third >= 0xA6 && third <= 0xA9;
  return false;
}

}  // namespace

std::string PrintableText(std::string_view text, bool keep_line_breaks) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = SequenceLength(text, at);
    const auto lead = static_cast<unsigned char>(text[at]);
    if (length == 0) {
      out += '?';
      ++at;
      continue;
    }
    const bool c0_or_del = length == 1 && (lead < 0x20 || lead == 0x7F);
    // U+0080 .. U+009F: encoded as C2 80 .. C2 9F.
    const bool c1 = length == 2 && lead == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0;
    if ((c0_or_del && !(keep_line_breaks && lead == '\n')) || c1 ||
        ReordersOrBreaks(text, at, length))
      out += '?';
    else
      out.append(text.substr(at, length));
    at += length;
  }
  return out;
}

std::string OneLineText(std::string_view text, std::size_t limit) {
  const std::string printable = PrintableText(text);
  // Every byte of it is part of well-formed UTF-8 now: characters start at
  // the bytes that are no continuation byte.
  std::size_t characters = 0;
  for (std::size_t at = 0; at < printable.size(); ++at) {
    if ((static_cast<unsigned char>(printable[at]) & 0xC0) == 0x80) continue;
    if (characters == limit) return printable.substr(0, at) + "\xE2\x80\xA6";  // "…"
    ++characters;
  }
  return printable;
}

std::string MessageText(std::string_view text, std::size_t limit) {
  const std::string line = PrintableText(text);
  std::string out;
  out.reserve(line.size());
  for (std::size_t at = 0; at < line.size();) {
    const std::size_t blank = line.find(' ', at);
    const std::size_t end = blank == std::string::npos ? line.size() : blank;
    out += OneLineText(std::string_view(line).substr(at, end - at), limit);
    if (blank == std::string::npos) break;
    out += ' ';
    at = blank + 1;
  }
  return out;
}

}  // namespace platform
