/*
 * Makes text of unknown encoding fit for a terminal in one walk over its bytes. Printable copies
 * visible ASCII and the sequences Utf8Length accepts, and escapes the rest through Hex.
 */
#include "app/text_escape.h"

#include <cstdio>

namespace app {
namespace {

std::string Hex(unsigned char c) {
  char escaped[8];
  std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
  return escaped;
}

}  // namespace

size_t Utf8Length(const std::string& text, size_t at) {
  unsigned char lead = static_cast<unsigned char>(text[at]);
  // F5 and above would pass as 3 here; the next line turns them away.
  size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (lead >= 0xF5 || at + length > text.size()) return 0;
  for (size_t i = 1; i < length; ++i)
    if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return 0;
  unsigned char second = length > 1 ? static_cast<unsigned char>(text[at + 1]) : 0;
  if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0) ||
      (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second >= 0x90))
    return 0;  // overlong, a surrogate, or beyond U+10FFFF
  return length;
}

std::string Printable(const std::string& text) {
  std::string out;
  for (size_t at = 0; at < text.size(); ++at) {
    unsigned char c = static_cast<unsigned char>(text[at]);
    // Utf8Length gives 0 for ASCII too, so it is not asked.
    size_t length = c >= 0x80 ? Utf8Length(text, at) : 1;
    bool c1 = length == 2 && c == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0;
    if (c < 0x20 || c == 0x7F || length == 0 || c1) {
      // A bad sequence gives up one byte and is tried again from the next: E2 82 41 becomes
      // \xE2\x82A. C2 85, a C1 character, goes as both its bytes.
      for (size_t i = 0; i < (c1 ? 2 : 1); ++i) out += Hex(static_cast<unsigned char>(text[at + i]));
      at += c1 ? 1 : 0;
    } else {
      out.append(text, at, length);
      at += length - 1;
    }
  }
  return out;
}

}  // namespace app
