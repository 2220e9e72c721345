// drive_services.cpp: drive types, the current drive, free space in DOS's 16-bit figures.
#include <algorithm>

#include "platform/media/space.h"
#include "platform/state.h"

namespace platform {

// Answers DOS drive queries from the machine's table of 26 drives, indexed from 0 for A.
// GetDriveType takes that index directly, while the Dos calls number drives from 1 and keep the
// current one as a letter, 0 meaning none.
uint16_t GetDriveType(int drive) {
  if (Enter(Service::GetDriveType)) return kDriveNone;
  if (drive < 0 || drive >= 26) return kDriveNone;
  switch (Current().drives[drive].kind) {
    case Drive::kFixed: return kDriveFixed;
    case Drive::kRemovable: return kDriveRemovable;
    case Drive::kNone: break;
  }
  return kDriveNone;
}

uint8_t DosGetCurrentDrive() {
  Enter(Service::GetCurrentDrive);
  char letter = Current().currentDrive;
  return letter ? static_cast<uint8_t>(letter - 'A' + 1) : 0;
}

void DosSelectDrive(uint8_t drive) {
  Enter(Service::SelectDrive);
  if (drive < 1 || drive > 26) return;
  MachineState& state = Current();
  // Choosing a drive that does not exist leaves the current one unchanged, without an error.
  if (state.drives[drive - 1].kind != Drive::kNone)
    state.currentDrive = static_cast<char>('A' + drive - 1);
}

uint16_t DosGetDiskFree(uint8_t drive, DiskFree* free) {
  if (auto error = Enter(Service::GetDiskFree)) return *error;
  MachineState& state = Current();
  if (drive > 26) return kErrInvalidDrive;
  // Drive 0 stands for the current drive.
  char letter = drive == 0 ? state.currentDrive : static_cast<char>('A' + drive - 1);
  if (letter == 0) return kErrInvalidDrive;
  std::shared_ptr<Medium> medium;
  Space space;
  // The order matters: the medium is dereferenced only after the lookup succeeded.
  if (MediumOf(letter, &medium) != 0 || !MeasureSpace(*medium, &space)) return kErrInvalidDrive;
  // As DOS capped them: 16-bit counts whose product stays within a signed 32-bit number.
  uint64_t cap = std::min<uint64_t>(65535, 0x7FFFFFFFull / space.ClusterBytes());
  // With clusters of 65536 bytes the cap is 32767. Both counts are cut separately, so a large
  // volume can report as much free as in total.
  free->availableClusters = static_cast<uint16_t>(std::min(space.freeClusters, cap));
  free->totalClusters = static_cast<uint16_t>(std::min(space.totalClusters, cap));
  free->sectorsPerCluster = space.sectorsPerCluster;
  free->bytesPerSector = space.bytesPerSector;
  return 0;
}

}  // namespace platform
