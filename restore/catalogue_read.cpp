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

bool ReadLastDisk(host::ControlHandle control, RestoreRun* run) {
  return AskForVolume(control, run, kPromptLastDisk) && ReadCatalogue(control, run);
}

bool ReadCatalogue(host::ControlHandle control, RestoreRun* run) {
  uint16_t count = static_cast<uint16_t>(Instance(control)->FileNums);
  if (OpenCatalogue(&run->reader, count) != VolumeDamage::kNone) {
    return ReportFailure(control, kErrorReadBackupFile);
  }
  // Files the set holds no data of, taken off the files and bytes to restore once every
  // entry is in (each entry added counts itself in SelectedFiles).
  uint16_t leftOut = 0;
  uint32_t leftBytes = 0;
  for (uint16_t i = 0; i < count; ++i) {
    FileEntry* entry = AppendFileEntry(control);
    if (entry == nullptr) return false;
    VolumeDamage damage = ReadCatalogueEntry(&run->reader, entry);
    if (damage == VolumeDamage::kEntryWithoutPiece) {
      // A file whose data the set does not hold (its backup ended before it): listed as
      // stored, never chosen.
      ++leftOut;
      leftBytes += static_cast<uint32_t>(entry->Size);
      continue;
    }
    if (damage != VolumeDamage::kNone) return ReportFailure(control, kErrorReadBackupFile);
    entry->Restore = 1;
  }
  ControlInstance* ci = Instance(control);
  ci->SelectedFiles = static_cast<int16_t>(ci->SelectedFiles - leftOut);
  ci->BackupSize = Grown(ci->BackupSize, 0u - leftBytes);
  return true;
}

bool AskRestoreList(host::ControlHandle control) {
  return RaiseEditRestoreList(control);
}

}  // namespace keepsake
