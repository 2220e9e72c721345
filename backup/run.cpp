// run.cpp: Action 1 from start to end: reset, buffers, file list, file after file, run end.
#include <cstddef>
#include <cstring>

#include "backup/backup.h"
#include "backup/volume_io.h"
#include "codec/buffers.h"
#include "control/events.h"
#include "control/file_list.h"
#include "control/instance.h"
#include "control/dates.h"
#include "control/paths.h"
#include "platform/platform.h"

namespace keepsake {

// Resets the run's fields and properties; false when BackupStartPath cannot name the volumes.
static bool ResetRun(host::ControlHandle control) {
  ControlInstance* instance = Instance(control);
  instance->FileHandle = -1;
  instance->VolumeHandle = -1;
  instance->FileContinues = 0;
  instance->WriteTarget = 0;
  instance->CancelFlag = 0;
  instance->DoneFlag = 0;
  instance->DiskNumber = 0;
  instance->WrongDiskNumber = 0;
  instance->Result = 0;
  instance->SessionId = NewSessionId(platform::TimeSeconds());
  instance->BackupSize = 0;
  instance->BackupRead = 0;
  instance->BackupWritten = 0;
  instance->FileNums = instance->FileListCount;
  instance->FileAttr = 0;
  instance->FileSize = 0;
  instance->FileRead = 0;
  instance->FileWritten = 0;
  instance->FileListIndex = -1;
  FreeOwnedStringProperties(control);

  char start[kJoinedPathSize];
  // Every volume is named from the parts of the start path, so they must give it back.
  bool usable = CopyStringText(Instance(control)->BackupStartPath, start, sizeof start) &&
                PathSplitsWhole(start);
  SetBackupProperties(control, start);
  return usable;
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

static bool Stopped(host::ControlHandle control) {
  const ControlInstance* instance = Instance(control);
  return instance->CancelFlag != 0 || instance->DoneFlag != 0;
}

// One pass of the volume step: a volume if none is open, the file's record, its data, and
// the catalogue once every byte has been read.
static void VolumeStep(host::ControlHandle control) {
  if (Instance(control)->VolumeHandle == -1) BeginVolume(control);
  if (Instance(control)->CancelFlag != 0) return;
  if (!WriteFileRecord(control) || !WriteFileData(control)) {
    Instance(control)->CancelFlag = 1;
    return;
  }
  ControlInstance* instance = Instance(control);
  if (instance->FileHandle == -1 && instance->BackupRead == instance->BackupSize) {
    bool written = WriteCatalogue(control);
    instance = Instance(control);
    if (written) {
      instance->DoneFlag = 1;
    } else {
      instance->CancelFlag = 1;
    }
  }
}

static void BackUpFile(host::ControlHandle control, uint16_t index) {
  PresentFile(control, index);
  int16_t handle = -1;
  uint16_t error = platform::DosOpenRead(FileListEntry(control, index)->Path, &handle);
  if (error != 0) {
    Instance(control)->CancelFlag = 1;
    ReportError(control, error, kErrorOpenFile, platform::kMbOk);
    return;
  }
  Instance(control)->FileHandle = handle;
  while (!Stopped(control) && Instance(control)->FileHandle != -1) VolumeStep(control);
}

// Closes what is still open, gives the buffers back and sets the outcome.
static void EndRun(host::ControlHandle control) {
  ControlInstance* instance = Instance(control);
  if (instance->FileHandle != -1) {
    uint16_t error = platform::DosClose(instance->FileHandle);
    instance->FileHandle = -1;
    if (error != 0) {
      ReportError(control, 0, kErrorCloseFile, platform::kMbOk);
      Instance(control)->DoneFlag = 0;
    }
  }
  instance = Instance(control);
  if (instance->VolumeHandle != -1) {
    uint16_t error = platform::DosClose(instance->VolumeHandle);
    instance->VolumeHandle = -1;
    if (error != 0) {
      ReportError(control, 0, kErrorCloseBackupFile, platform::kMbOk);
      Instance(control)->DoneFlag = 0;
    }
  }
  ReleaseCodecBuffers(&Instance(control)->Buffers);
  instance = Instance(control);
  instance->Result = instance->DoneFlag != 0 ? -1 : 0;
}

void RunBackup(host::ControlHandle control) {
  if (!ResetRun(control)) {
    ReportError(control, 0, kErrorCreateBackupFile, platform::kMbOk);
    return;
  }
  // All or nothing: a failed allocation holds no buffer.
  if (AllocateCodecBuffers(&Instance(control)->Buffers) == 0) {
    ReportError(control, 0, kErrorNoBuffers, platform::kMbOk);
    return;
  }
  if (!PrepareFileList(control)) {
    ReleaseCodecBuffers(&Instance(control)->Buffers);
    return;
  }
  for (uint16_t index = 0; index < static_cast<uint16_t>(Instance(control)->FileListCount);
       ++index) {
    if (Stopped(control)) break;
    BackUpFile(control, index);
  }
  EndRun(control);
}

}  // namespace keepsake
