// catalogue_read.cpp: ReadLastDisk, ReadCatalogue and AskRestoreList, the catalogue of the
// last volume and the application's choice from it.
#include "run/events.h"
#include "run/file_list.h"
#include "run/instance.h"
#include "platform/platform.h"
#include "restore/restore.h"
#include "run/run_kit.h"

namespace keepsake {

int ReadLastDisk(host::ControlHandle control) {
  return AskForVolume(control, kPromptLastDisk) ? ReadCatalogue(control) : 0;
}

int ReadCatalogue(host::ControlHandle control) {
  ControlInstance* ci = Instance(control);
  if (platform::DosSeek(ci->VolumeHandle, static_cast<uint32_t>(ci->Header.CatalogueOffset)) != 0) {
    return ReportFailure(control, kErrorReadBackupFile);
  }
  uint16_t count = static_cast<uint16_t>(ci->FileNums);
  for (uint16_t i = 0; i < count; ++i) {
    FileEntry* entry = AppendFileEntry(control);
    if (entry == nullptr) return 0;
    if (!ReadWhole(Instance(control)->VolumeHandle, entry, kFileEntryStoredSize)) {
      return ReportFailure(control, kErrorReadBackupFile);
    }
    // An entry with no piece in the set can only be an empty file.
    if (entry->FirstRecordDisk == 0 && entry->Size != 0) {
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
