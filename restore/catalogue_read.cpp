// catalogue_read.cpp: ReadLastDisk, ReadCatalogue and AskRestoreList, the catalogue of the
// last volume and the application's choice from it.
#include "format/volume_reader.h"
#include "run/events.h"
#include "run/file_list.h"
#include "run/instance.h"
#include "platform/platform.h"
#include "restore/restore.h"
#include "run/run_kit.h"

namespace keepsake {

int ReadLastDisk(host::ControlHandle control, RestoreRun* run) {
  return AskForVolume(control, run, kPromptLastDisk) ? ReadCatalogue(control, run) : 0;
}

int ReadCatalogue(host::ControlHandle control, RestoreRun* run) {
  uint16_t count = static_cast<uint16_t>(Instance(control)->FileNums);
  if (OpenCatalogue(&run->reader, count) != VolumeDamage::kNone) {
    return ReportFailure(control, kErrorReadBackupFile);
  }
  for (uint16_t i = 0; i < count; ++i) {
    FileEntry* entry = AppendFileEntry(control);
    if (entry == nullptr) return 0;
    // A cut entry, or one with data but no piece in the set: the catalogue is damaged.
    if (ReadCatalogueEntry(&run->reader, entry) != VolumeDamage::kNone) {
      return ReportFailure(control, kErrorReadBackupFile);
    }
    entry->Restore = 1;
  }
  return 1;
}

int AskRestoreList(host::ControlHandle control) {
  return RaiseEditRestoreList(control) ? 1 : 0;
}

}  // namespace keepsake
