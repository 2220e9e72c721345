// volume_name.h: the extension of a volume file, which carries its disk number.
//
// A volume is named BackupName with the disk number as its extension, at least three
// decimal digits ("%03u": 1 gives 001, 12 gives 012, 1000 gives 1000). Reading it back
// takes the extension's leading decimal digits (after an optional dot): 7 and 007 both
// give 7; none gives 0. A number beyond 16 bits gives 65535, which names no disk.
#pragma once

#include <cstdint>

namespace keepsake {

inline constexpr uint16_t kVolumeExtensionSize = 6;  // "65535" and a terminator

// Writes the extension of disk `disk` (no dot) into extension.
void FormatVolumeExtension(uint16_t disk, char extension[kVolumeExtensionSize]);

uint16_t DiskNumberFromExtension(const char* extension);

}  // namespace keepsake
