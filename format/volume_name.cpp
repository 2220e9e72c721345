/*
 * Turns a disk number into a volume's extension and back, keeping no state between calls.
 */
#include "format/volume_name.h"

#include <cstdio>

namespace keepsake {

void FormatVolumeExtension(uint16_t disk, char extension[kVolumeExtensionSize]) {
  std::snprintf(extension, kVolumeExtensionSize, "%03u", static_cast<unsigned>(disk));
}

uint16_t DiskNumberFromExtension(const char* extension) {
  if (extension == nullptr) {
    return 0;
  }
  if (*extension == '.') {
    ++extension;
  }
  uint32_t number = 0;
  for (; *extension >= '0' && *extension <= '9'; ++extension) {
    number = number * 10 + static_cast<uint32_t>(*extension - '0');
    // Tested at each digit, so number peaks at 65535 * 10 + 9 = 655359 and cannot wrap.
    if (number > UINT16_MAX) {
      return UINT16_MAX;
    }
  }
  return static_cast<uint16_t>(number);
}

}  // namespace keepsake
