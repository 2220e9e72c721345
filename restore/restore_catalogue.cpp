// restore_catalogue.cpp: RestoreFromCatalogue, Actions 3 (restore the chosen files) and 4
// (read the catalogue only).
//
// A chosen restore's shape: start (reset, buffers); ask for the last disk and read its
// catalogue into the file list; let the application choose; then, chosen file after chosen
// file in list order, go to the disk that holds its first record, seek to it and restore
// its pieces (the record, the data), on the next disks when the file continues there; the
// run end. Action 4 stops after the catalogue.
#include "format/volume_reader.h"
#include "restore/restore.h"
#include "run/codec_buffers.h"
#include "run/file_list.h"
#include "run/instance.h"
#include "run/run_kit.h"

namespace keepsake {

// Restores chosen entries from the open volume, from FileListIndex on, until every entry
// is done (DoneFlag), a step fails (CancelFlag), or another disk is needed: the result
// names it (the same disk again when the seek to a record failed).
static int16_t RestoreChosen(host::ControlHandle control, RestoreRun* run) {
  for (;;) {
    ControlInstance* ci = Instance(control);
    if (ci->FileListIndex >= ci->FileListCount) {
      ci->DoneFlag = 1;
      return 0;
    }
    run->Chosen = nullptr;
    if (ci->FileContinues == 0) {
      const FileEntry* entry = FileListEntry(control, static_cast<uint16_t>(ci->FileListIndex));
      ci = Instance(control);
      // Not chosen, or an empty file that has no piece in the set.
      if (entry == nullptr || entry->Restore == 0 || entry->FirstRecordDisk == 0) {
        ci->FileListIndex = static_cast<int16_t>(ci->FileListIndex + 1);
        continue;
      }
      if (entry->FirstRecordDisk != static_cast<uint16_t>(ci->WrongDiskNumber)) {
        return static_cast<int16_t>(entry->FirstRecordDisk);
      }
      VolumeDamage seek = SeekToRecord(&run->reader, entry->FirstRecordOffset);
      // A seek the disk refused asks for the disk again; an offset outside the volume is a
      // damaged catalogue or volume.
      if (seek == VolumeDamage::kReadFailed) return Instance(control)->DiskNumber;
      if (seek != VolumeDamage::kNone) {
        ReportFailure(control, kErrorReadBackupFile);
        Instance(control)->CancelFlag = 1;
        return 0;
      }
      run->Chosen = entry;
    }
    if (!ReadFileRecord(control, run) || !ExtractFileData(control, run)) {
      Instance(control)->CancelFlag = 1;
      return 0;
    }
    ci = Instance(control);
    if (ci->FileContinues == 0) {
      ci->FileListIndex = static_cast<int16_t>(ci->FileListIndex + 1);
    } else if (ci->BackupWritten == ci->BackupSize) {
      ci->DoneFlag = 1;
      return 0;
    } else {
      return static_cast<int16_t>(ci->DiskNumber + 1);
    }
  }
}

static void ReadCatalogueOnly(host::ControlHandle control, RestoreRun* run) {
  bool read = ReadLastDisk(control, run);
  Instance(control)->Result = read ? kResultCatalogueRead : kResultNotDone;
  CloseVolume(control);
}

void RestoreFromCatalogue(host::ControlHandle control) {
  RestoreRun run{};
  run.volume.file.control = control;
  bool chosen = Instance(control)->Action == kActionRestoreSelected;
  if (!StartRestoreRun(control, &run, chosen)) return;
  if (!chosen) {
    ReadCatalogueOnly(control, &run);
    return;
  }
  if (!ReadLastDisk(control, &run) || !AskRestoreList(control)) {
    CloseVolume(control);
    ReleaseCodecBuffers(&Instance(control)->Buffers);
    Instance(control)->Result = kResultNotDone;
    return;
  }
  Instance(control)->FileListIndex = 0;
  for (;;) {
    int16_t disk = RestoreChosen(control, &run);
    const ControlInstance* ci = Instance(control);
    if (ci->CancelFlag != 0 || ci->DoneFlag != 0) break;
    if (!ChangeDisk(control, &run, disk)) break;
  }
  EndRun(control, CloseFirst::Volume);
}

}  // namespace keepsake
