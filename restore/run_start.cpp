// run_start.cpp: the first steps of every restore run: the reset, the buffers and the pool.
#include <memory>

#include "run/drives.h"
#include "run/events.h"
#include "run/file_list.h"
#include "run/instance.h"
#include "run/paths.h"
#include "run/run_kit.h"
#include "platform/machine.h"
#include "platform/platform.h"
#include "restore/restore.h"

namespace keepsake {

bool ResetRestoreRun(host::ControlHandle control) {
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
  ResetRunFields(control);
  ControlInstance* ci = Instance(control);
  ci->SessionId = 0;
  ci->FileNums = 0;

  // A start path that its parts do not give back whole names no place the set can be in.
  char drive[kPathPartSize];
  CopyStringText(ci->BackupDrive, drive, sizeof drive);
  if (!fits || !DriveIsValid(drive)) {
    return ReportFailure(control, kErrorBadBackupDrive);
  }
  return true;
}

bool StartRestoreRun(host::ControlHandle control, RestoreRun* run, bool buffers) {
  if (!ResetRestoreRun(control)) return false;
  if (!buffers) return true;
  if (!ObtainRunBuffers(control)) return false;
  // The caller's thread reads, checks and writes; the others decode, two blocks each ahead.
  if (unsigned threads = platform::MachineThreads(); threads > 1) {
    run->ahead = std::make_unique<DecodeAhead>(threads - 1, 2 * threads);
  }
  return true;
}

}  // namespace keepsake
