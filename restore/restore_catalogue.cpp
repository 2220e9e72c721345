// restore_catalogue.cpp: RestoreFromCatalogue, Actions 3 (restore the chosen files) and 4
// (read the catalogue only).
#include "codec/buffers.h"
#include "run/events.h"
#include "run/file_list.h"
#include "run/instance.h"
#include "platform/platform.h"
#include "restore/restore.h"
#include "run/run_kit.h"

namespace keepsake {

// Restores chosen entries from the open volume, from FileListIndex on, until every entry
// is done (DoneFlag), a step fails (CancelFlag), or another disk is needed: DiskNumber then
// names it (unchanged when the seek to a record failed, so the same disk comes again).
static void RestoreChosen(host::ControlHandle control, RestoreRun* run) {
  for (;;) {
    ControlInstance* ci = Instance(control);
    if (ci->FileListIndex >= ci->FileListCount) {
      ci->DoneFlag = 1;
      return;
    }
    if (ci->FileContinues == 0) {
      const FileEntry* entry = FileListEntry(control, static_cast<uint16_t>(ci->FileListIndex));
      ci = Instance(control);
      // Not chosen, or an empty file that has no piece in the set.
      if (entry == nullptr || entry->Restore == 0 || entry->FirstRecordDisk == 0) {
        ci->FileListIndex = static_cast<int16_t>(ci->FileListIndex + 1);
        continue;
      }
      if (entry->FirstRecordDisk != static_cast<uint16_t>(ci->WrongDiskNumber)) {
        ci->DiskNumber = static_cast<int16_t>(entry->FirstRecordDisk);
        return;
      }
      auto offset = static_cast<uint32_t>(entry->FirstRecordOffset);
      if (platform::DosSeek(ci->VolumeHandle, offset) != 0) return;
    }
    if (!ReadFileRecord(control, run) || !ExtractFileData(control)) {
      Instance(control)->CancelFlag = 1;
      return;
    }
    ci = Instance(control);
    if (ci->FileContinues == 0) {
      ci->FileListIndex = static_cast<int16_t>(ci->FileListIndex + 1);
    } else if (ci->BackupWritten == ci->BackupSize) {
      ci->DoneFlag = 1;
      return;
    } else {
      ci->DiskNumber = static_cast<int16_t>(ci->DiskNumber + 1);
      return;
    }
  }
}

static void ReadCatalogueOnly(host::ControlHandle control) {
  int16_t result = static_cast<int16_t>(ReadLastDisk(control));
  Instance(control)->Result = result;
  CloseVolume(control);
}

void RestoreFromCatalogue(host::ControlHandle control) {
  RestoreRun run{};
  if (!ResetRestoreRun(control)) return;
  if (Instance(control)->Action == 4) {
    ReadCatalogueOnly(control);
    return;
  }
  if (!ObtainRunBuffers(control)) return;
  if (!ReadLastDisk(control) || !AskRestoreList(control)) {
    CloseVolume(control);
    ReleaseCodecBuffers(&Instance(control)->Buffers);
    Instance(control)->Result = 0;
    return;
  }
  Instance(control)->FileListIndex = 0;
  for (;;) {
    RestoreChosen(control, &run);
    ControlInstance* ci = Instance(control);
    if (ci->CancelFlag != 0 || ci->DoneFlag != 0) break;
    if (!CloseVolume(control)) break;
    if (!AskForVolume(control, kPromptNextDisk)) break;
  }
  EndRun(control, CloseFirst::Volume);
}

}  // namespace keepsake
