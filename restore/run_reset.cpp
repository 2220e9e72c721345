// run_reset.cpp: ResetRestoreRun and ObtainRunBuffers, the first steps of every restore run.
#include "codec/buffers.h"
#include "control/drives.h"
#include "control/events.h"
#include "control/file_list.h"
#include "control/instance.h"
#include "control/paths.h"
#include "platform/platform.h"
#include "restore/restore.h"

namespace keepsake {

int ResetRestoreRun(host::ControlHandle control) {
  ClearFileList(control);
  char start[kJoinedPathSize];
  bool fits = CopyStringText(Instance(control)->BackupStartPath, start, sizeof start) &&
              PathSplitsWhole(start);
  SetBackupProperties(control, start);

  // Each free is a host call, after which the record is fetched again.
  FreeStringProperty(&Instance(control)->FileDate);
  FreeStringProperty(&Instance(control)->FileTime);
  FreeStringProperty(&Instance(control)->BackupDate);
  FreeStringProperty(&Instance(control)->BackupTime);
  ControlInstance* ci = Instance(control);
  ci->SessionId = 0;
  ci->FileListIndex = -1;
  ci->FileNums = 0;
  ci->FileAttr = 0;
  ci->FileSize = 0;
  ci->FileRead = 0;
  ci->FileWritten = 0;
  ci->BackupSize = 0;
  ci->BackupRead = 0;
  ci->BackupWritten = 0;
  ci->FileContinues = 0;
  ci->WriteTarget = 0;
  ci->CancelFlag = 0;
  ci->DoneFlag = 0;
  ci->Result = 0;
  ci->VolumeHandle = -1;
  ci->FileHandle = -1;
  ci->DiskNumber = 0;
  ci->WrongDiskNumber = 0;

  // A start path that its parts do not give back whole names no place the set can be in.
  char drive[kPathPartSize];
  CopyStringText(ci->BackupDrive, drive, sizeof drive);
  if (!fits || !DriveIsValid(drive)) {
    ReportError(control, 0, kErrorBadBackupDrive, platform::kMbOk);
    return 0;
  }
  return 1;
}

int ObtainRunBuffers(host::ControlHandle control) {
  if (AllocateCodecBuffers(&Instance(control)->Buffers)) return 1;
  ReleaseCodecBuffers(&Instance(control)->Buffers);
  ReportError(control, 0, kErrorNoBuffers, platform::kMbOk);
  return 0;
}

}  // namespace keepsake
