// text_io.cpp: property texts, whole writes and the free-space measure of the backup.
#include "backup/text_io.h"

#include <cstring>

#include "control/drives.h"
#include "platform/platform.h"

namespace keepsake {

// Turns property strings into local text, empties them, writes whole records and measures the
// backup drive's free space. Text too long for its buffer is cut so that the terminator fits; size
// must be at least 1, or size - 1 would wrap around.
void CopyPropertyText(host::StringHandle string, char* buffer, size_t size) {
  const char* text = string != 0 ? host::HostStringText(string) : "";
  size_t length = std::strlen(text);
  if (length > size - 1) length = size - 1;
  std::memcpy(buffer, text, length);
  buffer[length] = '\0';
}

void EmptyStringProperty(host::ControlHandle control, size_t offset) {
  // The offset counts bytes from the start of the instance, hence the byte pointer.
  auto* record = reinterpret_cast<unsigned char*>(Instance(control));
  FreeStringProperty(reinterpret_cast<host::StringHandle*>(record + offset));
}

bool WriteWhole(int16_t handle, const void* data, uint16_t n) {
  uint16_t done = 0;
  return platform::DosWrite(handle, data, n, &done) == 0 && done == n;
}

int32_t MeasureFreeSpace(host::ControlHandle control) {
  char drive[kJoinedPathSize];
  CopyPropertyText(Instance(control)->BackupDrive, drive, sizeof drive);
  int32_t free = DriveFreeBytes(drive);
  Instance(control)->FreeSpace = free;
  return free;
}

}  // namespace keepsake
