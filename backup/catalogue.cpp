// catalogue.cpp: every file's entry at the end of the last volume, and the header pointing
// at it.
#include <cstddef>

#include "backup/backup.h"
#include "run/events.h"
#include "run/file_list.h"
#include "run/instance.h"
#include "run/run_kit.h"
#include "format/catalogue.h"
#include "platform/platform.h"

namespace keepsake {

static bool WriteFailed(host::ControlHandle control) {
  return ReportFailure(control, kErrorWriteBackupFile);
}

// Writes the entries at the volume's current position, then the header over the first one.
static bool WriteCatalogueHere(host::ControlHandle control) {
  ControlInstance* instance = Instance(control);
  int16_t volume = instance->VolumeHandle;
  uint32_t position = 0;
  if (platform::DosTell(volume, &position) != 0) return WriteFailed(control);
  uint16_t count = static_cast<uint16_t>(instance->FileListCount);
  for (uint16_t index = 0; index < count; ++index) {
    if (!WriteWhole(volume, FileListEntry(control, index), kFileEntryStoredSize)) {
      return WriteFailed(control);
    }
  }
  if (platform::DosSeek(volume, 0) != 0) return WriteFailed(control);
  instance->Header.CatalogueOffset = static_cast<int32_t>(position);
  if (!WriteWhole(volume, &instance->Header, kVolumeHeaderSize)) return WriteFailed(control);
  return true;
}

bool WriteCatalogue(host::ControlHandle control) {
  int32_t free = MeasureFreeSpace(control, offsetof(ControlInstance, BackupDrive));
  // Computed in 32 bits: 216 entries already need more than 16 bits hold.
  uint16_t count = static_cast<uint16_t>(Instance(control)->FileListCount);
  int32_t needed = static_cast<int32_t>(CatalogueSize(count) + kFreeSpaceMargin);
  if (free != -1 && free >= needed) return WriteCatalogueHere(control);

  // Too little room: this volume ends as it is, behind its last end-of-file marker, and the
  // catalogue goes onto a volume of its own on the next disk.
  if (!CloseVolume(control)) return false;
  if (!BeginVolume(control)) return false;
  return WriteCatalogueHere(control);
}

}  // namespace keepsake
