// run.cpp: Action 1 from start to end.
//
// A backup's shape: start (reset, the set's identifier, the volume names, the buffers, every
// file looked up); then for each file of the list: open the source, and until its data is
// all written: a volume when none is open (ask for a disk, admit it, create the volume),
// the piece's record, the piece's blocks up to the file's end or the volume's; once every
// byte has been read and no file changed since it was looked up, the catalogue; when the
// list runs out without it, error 35 for the first file that changed; whatever ends it, the
// run end.
#include <cstddef>
#include <cstring>
#include <memory>

#include "backup/backup.h"
#include "platform/machine.h"
#include "platform/platform.h"
#include "run/codec_buffers.h"
#include "run/dates.h"
#include "run/events.h"
#include "run/file_list.h"
#include "run/instance.h"
#include "run/paths.h"
#include "run/run_kit.h"

namespace keepsake {

// Resets the run's fields and properties; false when BackupStartPath cannot name the volumes.
static bool ResetRun(host::ControlHandle control) {
  ResetRunFields(control);
  ControlInstance* instance = Instance(control);
  instance->SessionId = NewSessionId(platform::TimeSeconds());
  instance->FileNums = instance->FileListCount;
  FreeOwnedStringProperties(control);

  char start[kJoinedPathSize];
  // Every volume is named from the parts of the start path, so they must give it back.
  bool usable = CopyStringText(Instance(control)->BackupStartPath, start, sizeof start) &&
                PathSplitsWhole(start);
  SetBackupProperties(control, start);
  return usable;
}

static bool StartBackup(host::ControlHandle control) {
  if (!ResetRun(control)) return ReportFailure(control, kErrorCreateBackupFile);
  if (!ObtainRunBuffers(control)) return false;
  if (PrepareFileList(control)) return true;
  ReleaseCodecBuffers(&Instance(control)->Buffers);
  return false;
}

// Shows the file in the file properties and resets its counters.
static void PresentFile(host::ControlHandle control, uint16_t index) {
  Instance(control)->FileListIndex = static_cast<int16_t>(index);
  const FileEntry* entry = FileListEntry(control, index);
  char path[kPathSize];
  std::memcpy(path, entry->Path, kPathSize);
  path[kPathSize - 1] = '\0';
  SetFileProperties(control, path);

  char text[kDateTextSize];
  FormatDate(control, UnpackDosDate(entry->Date), text);
  SetStringProperty(control, offsetof(ControlInstance, FileDate), text);
  FormatTime(control, UnpackDosTime(entry->Time), text);
  SetStringProperty(control, offsetof(ControlInstance, FileTime), text);

  ControlInstance* instance = Instance(control);
  instance->FileAttr = entry->Attributes;
  instance->FileSize = entry->Size;
  instance->FileRead = 0;
  instance->FileWritten = 0;
}

static bool OpenSource(host::ControlHandle control, uint16_t index) {
  PresentFile(control, index);
  int16_t handle = -1;
  uint16_t error = platform::DosOpenRead(FileListEntry(control, index)->Path, &handle);
  if (error != 0) {
    Instance(control)->CancelFlag = 1;
    return ReportFailure(control, kErrorOpenFile, error);
  }
  Instance(control)->FileHandle = handle;
  return true;
}

static bool Stopped(host::ControlHandle control) {
  const ControlInstance* instance = Instance(control);
  return instance->CancelFlag != 0 || instance->DoneFlag != 0;
}

// The file's pieces, each on the volume open then, until its source is closed at its end;
// behind the set's last byte, the catalogue.
static void WriteFile(host::ControlHandle control, BackupRun* run) {
  while (!Stopped(control) && Instance(control)->FileHandle != -1) {
    if (Instance(control)->VolumeHandle == -1 && !BeginVolume(control, run)) return;
    if (!WriteFileRecord(control, run) || !WriteFileData(control, run)) {
      Instance(control)->CancelFlag = 1;
      return;
    }
    ControlInstance* instance = Instance(control);
    if (instance->FileHandle == -1 && instance->BackupRead == instance->BackupSize &&
        run->changed < 0) {
      bool written = WriteCatalogue(control, run);
      instance = Instance(control);
      if (written) {
        instance->DoneFlag = 1;
      } else {
        instance->CancelFlag = 1;
      }
    }
  }
}

// Every file was written, none failed and none was cancelled, yet the set is not complete:
// a file gave other than its looked-up size, so the bytes read never met BackupSize where a
// file ended. The application learns which file it was.
static void ReportChangedFile(host::ControlHandle control, int32_t index) {
  Instance(control)->FileListIndex = static_cast<int16_t>(index);
  ReportFailure(control, kErrorFileChanged);
}

void RunBackup(host::ControlHandle control) {
  BackupRun run{{control, 0}, {}, -1, nullptr};
  if (!StartBackup(control)) return;
  // The caller's thread checks and writes; the others compress, up to two blocks each ahead.
  if (unsigned threads = platform::MachineThreads(); threads > 1) {
    run.ahead = std::make_unique<CompressAhead>(threads - 1, 2 * threads);
  }
  for (uint16_t index = 0; index < static_cast<uint16_t>(Instance(control)->FileListCount);
       ++index) {
    if (Stopped(control)) break;
    if (OpenSource(control, index)) WriteFile(control, &run);
  }
  if (!Stopped(control)) ReportChangedFile(control, run.changed);
  EndRun(control, CloseFirst::File);
}

}  // namespace keepsake
