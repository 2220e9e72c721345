// catalogue_write.cpp: every file's entry at the end of the last volume, and the header pointing
// at it.
#include <cstddef>

#include "backup/backup.h"
#include "run/events.h"
#include "run/file_list.h"
#include "run/instance.h"
#include "run/run_kit.h"
#include "format/volume_writer.h"
#include "platform/platform.h"

namespace keepsake {

static bool WriteFailed(host::ControlHandle control) {
  return ReportFailure(control, kErrorWriteBackupFile);
}

static const FileEntry* EntryAt(void* context, uint16_t index) {
  return FileListEntry(*static_cast<host::ControlHandle*>(context), index);
}

// Writes the entries at the volume's current position, then the header pointing at them.
static bool WriteCatalogueHere(host::ControlHandle control, BackupRun* run) {
  uint16_t count = static_cast<uint16_t>(Instance(control)->FileListCount);
  if (!PutCatalogue(&run->writer, count, EntryAt, &control)) return WriteFailed(control);
  if (!RewriteHeader(&run->writer, &Instance(control)->Header)) return WriteFailed(control);
  return true;
}

bool WriteCatalogue(host::ControlHandle control, BackupRun* run) {
  int32_t free = MeasureFreeSpace(control, offsetof(ControlInstance, BackupDrive));
  uint16_t count = static_cast<uint16_t>(Instance(control)->FileListCount);
  if (free >= 0 && CatalogueFitsDisk(static_cast<uint32_t>(free), count))
    return WriteCatalogueHere(control, run);

  // Too little room: this volume ends as it is, behind its last end-of-file marker, and the
  // catalogue goes onto a volume of its own on the next disk.
  if (!CloseVolume(control)) return false;
  if (!BeginVolume(control, run)) return false;
  return WriteCatalogueHere(control, run);
}

}  // namespace keepsake
