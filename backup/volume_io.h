// volume_io.h: whole writes into a volume and the free space of the backup drive.
#pragma once

#include <cstdint>

#include "host/host.h"

namespace keepsake {

// Free bytes the backup drive must have before a new volume and before every block (and,
// beyond the catalogue's own size, before the catalogue).
inline constexpr int32_t kVolumeMargin = 32767;

// Writes n bytes in one write. False when the write fails or stores fewer bytes: a volume
// with a silently short record would be damaged.
bool WriteWhole(int16_t handle, const void* data, uint16_t n);

// The free bytes of the drive named by the text of BackupDrive, stored in FreeSpace; -1
// when they cannot be told.
int32_t MeasureFreeSpace(host::ControlHandle control);

}  // namespace keepsake
