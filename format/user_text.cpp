/*
 * Stores and measures fixed-width texts; the whole field is zeroed before the copy, so no earlier
 * bytes remain behind a shorter text.
 */
#include "format/user_text.h"

#include <cstring>

namespace keepsake {

void StoreUserText(uint8_t* field, size_t width, const char* text, size_t length) {
  std::memset(field, 0, width);
  std::memcpy(field, text, length < width ? length : width);
}

size_t UserTextLength(const uint8_t* field, size_t width) {
  const void* zero = std::memchr(field, 0, width);
  return zero == nullptr ? width : static_cast<size_t>(static_cast<const uint8_t*>(zero) - field);
}

}  // namespace keepsake
