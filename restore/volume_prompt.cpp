// volume_prompt.cpp: AskForVolume, the prompt for a numbered disk until its volume is taken.
#include "control/events.h"
#include "control/instance.h"
#include "restore/restore.h"

namespace keepsake {

int AskForVolume(host::ControlHandle control) {
  for (;;) {
    if (!PromptForDisk(control, kPromptNextDisk)) {
      Instance(control)->CancelFlag = 1;
      return 0;
    }
    if (OpenVolume(control)) return 1;
    if (Instance(control)->CancelFlag != 0) return 0;
  }
}

}  // namespace keepsake
