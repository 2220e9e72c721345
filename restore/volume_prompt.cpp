// volume_prompt.cpp: AskForVolume, a disk prompt shown until the volume on the disk is taken.
#include "run/events.h"
#include "run/instance.h"
#include "restore/restore.h"

namespace keepsake {

int AskForVolume(host::ControlHandle control, uint16_t prompt) {
  for (;;) {
    if (!PromptForDisk(control, prompt)) {
      Instance(control)->CancelFlag = 1;
      return 0;
    }
    if (OpenVolume(control)) return 1;
    if (Instance(control)->CancelFlag != 0) return 0;
  }
}

}  // namespace keepsake
