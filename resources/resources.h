// resources.h: the control module's resources, as the platform's resource services serve
// them: the message texts in English (1 to 35, 101, 102) and German (the same plus 1000),
// UTF-8, and bitmaps 102 and 103 (28 x 28) and 104 and 105 (24 x 22), 16-colour .BMP files.
// Bitmap 102 is the design-time picture; 103 to 105 are there for the host.
#pragma once

#include <cstddef>

#include "platform/resources.h"

namespace keepsake {

extern const platform::StringResource kStringTable[];
extern const size_t kStringTableSize;
extern const platform::BitmapResource kBitmaps[];
extern const size_t kBitmapCount;

// Strings and bitmaps as one table, without exports (the module adds its own if needed).
const platform::ModuleResources* KeepsakeResources();

}  // namespace keepsake
