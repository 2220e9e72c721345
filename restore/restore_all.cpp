// restore_all.cpp: RestoreAll, Action 2.
//
// A full restore's shape: start (reset, buffers); then disk after disk from disk 1: ask for
// it and open its volume, restore piece after piece (the record, the data) until the
// volume ends inside a file, the set's last byte is restored, or a step fails; the run end.
#include "restore/restore.h"
#include "run/instance.h"
#include "run/run_kit.h"

namespace keepsake {

// Restores the pieces on the open volume until the set is complete (DoneFlag), a step
// fails (CancelFlag), or the volume ends inside a file (it is closed then).
static void RestoreVolume(host::ControlHandle control, RestoreRun* run) {
  for (;;) {
    if (!ReadFileRecord(control, run) || !ExtractFileData(control, run)) {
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
  run.volume.file.control = control;
  if (!StartRestoreRun(control, &run, true)) return;
  while (ChangeDisk(control, &run, static_cast<int16_t>(Instance(control)->DiskNumber + 1))) {
    RestoreVolume(control, &run);
    const ControlInstance* ci = Instance(control);
    if (ci->CancelFlag != 0 || ci->DoneFlag != 0) break;
  }
  EndRun(control, CloseFirst::Volume);
}

}  // namespace keepsake
