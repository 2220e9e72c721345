// restore_all.cpp: RestoreAll, Action 2: every file of the set, volume after volume.
#include "run/events.h"
#include "run/instance.h"
#include "restore/restore.h"
#include "run/run_kit.h"

namespace keepsake {

// Restores the pieces on the open volume until the set is complete (DoneFlag), a step
// fails (CancelFlag), or the volume ends inside a file (it is closed then).
static void RestoreVolume(host::ControlHandle control, RestoreRun* run) {
  for (;;) {
    if (!ReadFileRecord(control, run) || !ExtractFileData(control)) {
      Instance(control)->CancelFlag = 1;
      return;
    }
    ControlInstance* ci = Instance(control);
    if (ci->BackupWritten == ci->BackupSize) {
      ci->DoneFlag = 1;
      return;
    }
    if (ci->VolumeHandle == -1) return;
  }
}

void RestoreAll(host::ControlHandle control) {
  RestoreRun run{};
  if (!ResetRestoreRun(control)) return;
  if (!ObtainRunBuffers(control)) return;
  for (;;) {
    ControlInstance* ci = Instance(control);
    if (ci->VolumeHandle == -1) {
      ci->DiskNumber = static_cast<int16_t>(ci->DiskNumber + 1);
      if (!AskForVolume(control, kPromptNextDisk)) break;
    }
    RestoreVolume(control, &run);
    ci = Instance(control);
    if (ci->CancelFlag != 0 || ci->DoneFlag != 0) break;
  }
  EndRun(control, CloseFirst::Volume);
}

}  // namespace keepsake
