// user_text.h: the fixed-width text fields of the volume header (Str1 to Str4).
//
// A field is filled with zeros and then takes at most its width of the text: a shorter
// text is followed by zeros, a text of the full width or longer fills the field with no
// terminating zero. Reading stops at the first zero or at the field's end.
#pragma once

#include <cstddef>
#include <cstdint>

namespace keepsake {

void StoreUserText(uint8_t* field, size_t width, const char* text, size_t length);

// Characters of the text in the field: up to the first zero, at most width.
size_t UserTextLength(const uint8_t* field, size_t width);

}  // namespace keepsake
