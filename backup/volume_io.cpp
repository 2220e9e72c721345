// volume_io.cpp: whole writes and the free-space measure of the backup.
#include "backup/volume_io.h"

#include "control/drives.h"
#include "control/instance.h"
#include "control/paths.h"
#include "platform/platform.h"

namespace keepsake {

bool WriteWhole(int16_t handle, const void* data, uint16_t n) {
  uint16_t done = 0;
  return platform::DosWrite(handle, data, n, &done) == 0 && done == n;
}

int32_t MeasureFreeSpace(host::ControlHandle control) {
  char drive[kDrivePartSize];
  CopyStringText(Instance(control)->BackupDrive, drive, sizeof drive);
  int32_t free = DriveFreeBytes(drive);
  Instance(control)->FreeSpace = free;
  return free;
}

}  // namespace keepsake
