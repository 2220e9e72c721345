// text_escape.h: stored names made safe to show. A set's paths are bytes of the disk's
// code page, not always UTF-8, and come from outside: neither a terminal nor a JSON reader
// may take them raw.
#pragma once

#include <cstddef>
#include <string>

namespace app {

// The length of the well-formed UTF-8 sequence at text[at]; 0 when there is none.
size_t Utf8Length(const std::string& text, size_t at);

// text for a terminal: control characters (C0, DEL and C1) and bytes that start no
// well-formed UTF-8 sequence as \xHH, every byte of a C1 character so.
std::string Printable(const std::string& text);

// A JSON string of text, quotes included: control characters (C0, DEL and C1) as \u00XX,
// '"' and '\\' behind a backslash, and a byte that starts no well-formed UTF-8 sequence as
// the character of that number (0xE9 as \u00e9).
std::string JsonString(const std::string& text);

// A JSON string of a host file name, as JsonString but for a byte that starts no
// well-formed UTF-8 sequence, given as the lone surrogate U+DC00 + byte (0xE9 as \udce9),
// as Python's surrogateescape reads file names: the string names the file itself.
std::string JsonHostName(const std::string& name);

}  // namespace app
