// text_escape.h: stored names made safe to show. A set's paths are bytes of the disk's
// code page, not always UTF-8, and come from outside: a terminal may not take them raw
// (JsonString of summary.h makes them JSON).
#pragma once

#include <cstddef>
#include <string>

namespace app {

// The length of the well-formed UTF-8 sequence at text[at]; 0 when there is none.
size_t Utf8Length(const std::string& text, size_t at);

// text for a terminal: control characters (C0, DEL and C1) and bytes that start no
// well-formed UTF-8 sequence as \xHH, every byte of a C1 character so.
std::string Printable(const std::string& text);

}  // namespace app
