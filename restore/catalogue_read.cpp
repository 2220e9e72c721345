// catalogue_read.cpp: ReadLastDisk, ReadCatalogue and AskRestoreList, the catalogue of the
// last volume and the application's choice from it.
#include "control/events.h"
#include "control/instance.h"
#include "platform/platform.h"
#include "restore/restore.h"
#include "restore/restore_io.h"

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
  int16_t cancel = 0;
  host::EventSlot slots[1] = {reinterpret_cast<host::EventSlot>(&cancel)};
  host::HostFireEvent(control, kEventEditRestoreList, slots);
  Instance(control)->CancelFlag = cancel != 0 ? 1 : 0;
  return cancel == 0 ? 1 : 0;
}

}  // namespace keepsake
