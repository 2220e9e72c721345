// drives.h: whether a drive exists and how much room it has, through the DOS services.
//
// A drive is named by a text whose first character is its letter ("A", "a:", "A:\X"): the
// character with bit 0x20 cleared, minus 64, is the drive number (1 = A); it is not
// otherwise checked. An empty or null text names the current drive.
#pragma once

#include <cstdint>

namespace keepsake {

// 1 when the drive can be made current, else 0. The current drive is the same afterwards.
int DriveIsValid(const char* drive);

// Free bytes: available clusters x sectors per cluster x bytes per sector, multiplied in
// 32 bits as DOS gives the figures; -1 when DOS reports the drive invalid (no such drive,
// or a removable drive without a disk).
int32_t DriveFreeBytes(const char* drive);

}  // namespace keepsake
