// drives.cpp: drive checks on the DOS services.
#include "run/drives.h"

#include "platform/platform.h"

namespace keepsake {

static bool IsEmpty(const char* text) { return text == nullptr || text[0] == '\0'; }

// The drive number of a text's first character (1 = A), or 0 for an empty text.
static uint8_t DriveNumber(const char* drive) {
  if (IsEmpty(drive)) return 0;
  return static_cast<uint8_t>((static_cast<unsigned char>(drive[0]) & ~0x20u) - 64);
}

int DriveIsValid(const char* drive) {
  const uint8_t current = platform::DosGetCurrentDrive();
  const uint8_t tested = IsEmpty(drive) ? current : DriveNumber(drive);
  platform::DosSelectDrive(tested);
  const uint8_t reached = platform::DosGetCurrentDrive();
  platform::DosSelectDrive(current);
  return reached == tested ? 1 : 0;
}

int32_t DriveFreeBytes(const char* drive) {
  platform::DiskFree free{};
  if (platform::DosGetDiskFree(DriveNumber(drive), &free) != 0) return -1;
  const uint32_t bytes = uint32_t{free.availableClusters} * free.sectorsPerCluster *
                         free.bytesPerSector;
  return static_cast<int32_t>(bytes);
}

}  // namespace keepsake
