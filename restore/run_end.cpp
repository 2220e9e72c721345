// run_end.cpp: EndRestoreRun, the closes and the outcome of Actions 2 and 3.
#include "codec/buffers.h"
#include "control/events.h"
#include "control/instance.h"
#include "platform/platform.h"
#include "restore/restore.h"

namespace keepsake {

void EndRestoreRun(host::ControlHandle control) {
  // A failed close clears DoneFlag, which makes Result 0 below, but the target and the buffers are
  // still released.
  if (!CloseVolume(control)) Instance(control)->DoneFlag = 0;
  ControlInstance* ci = Instance(control);
  if (ci->FileHandle != -1) {
    uint16_t error = platform::DosClose(ci->FileHandle);
    // Set even when the close failed, and before the report, because ci must not be used after
    // ReportError.
    ci->FileHandle = -1;
    if (error != 0) {
      ReportError(control, 0, kErrorCloseFile, platform::kMbOk);
      Instance(control)->DoneFlag = 0;
    }
  }
  ci = Instance(control);
  ReleaseCodecBuffers(&ci->Buffers);
  ci->Result = ci->DoneFlag != 0 ? -1 : 0;
}

}  // namespace keepsake
