#include "app/text_escape.h"

#include <cstdio>

namespace app {
namespace {

std::string Escaped(const char* format, unsigned c) {
  char escaped[8];
  std::snprintf(escaped, sizeof escaped, format, c);
  return escaped;
}

// The bytes of the character at text[at] that neither a terminal nor JSON takes raw: a C0
// control or DEL (1), a C1 control (2, its UTF-8 pair), a byte that starts no well-formed
// sequence (1); 0 for a character that may stand as it is (its length in *length).
size_t ControlAt(const std::string& text, size_t at, size_t* length) {
  unsigned char c = static_cast<unsigned char>(text[at]);
  *length = c >= 0x80 ? Utf8Length(text, at) : 1;
  if (c < 0x20 || c == 0x7F || *length == 0) return 1;
  if (*length == 2 && c == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0) return 2;
  return 0;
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
  for (size_t at = 0, length = 0; at < text.size(); at += length) {
    size_t control = ControlAt(text, at, &length);
    if (control == 0) {
      out.append(text, at, length);
      continue;
    }
    for (size_t i = 0; i < control; ++i) out += Escaped("\\x%02X", static_cast<unsigned char>(text[at + i]));
    length = control;
  }
  return out;
}

namespace {

// strayBase: the code point that a stray byte 0x00 would take (a stray byte is 0x80 or above).
std::string Json(const std::string& text, unsigned strayBase) {
  std::string out = "\"";
  for (size_t at = 0, length = 0; at < text.size(); at += length) {
    size_t control = ControlAt(text, at, &length);
    unsigned char c = static_cast<unsigned char>(text[at]);
    if (control != 0) {
      // A C1 control is the code point of its second byte, U+0080..U+009F.
      unsigned point = control == 2 ? static_cast<unsigned char>(text[at + 1]) : c < 0x80 ? c : strayBase + c;
      out += Escaped("\\u%04x", point);
      length = control;
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else {
      out.append(text, at, length);
    }
  }
  return out + "\"";
}

}  // namespace

std::string JsonString(const std::string& text) { return Json(text, 0); }

std::string JsonHostName(const std::string& name) { return Json(name, 0xDC00); }

}  // namespace app
