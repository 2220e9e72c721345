// module_state.cpp: the module-wide state and the painting of the design-time picture.
#include "control/module_state.h"

#include "platform/platform.h"

namespace keepsake {

// Holds the one module-wide state and paints the picture recorded in it. VBINITCC fills the handle
// and sizes that PaintDesignBitmap reads.
ModuleState& Module() {
  static ModuleState state{};
  return state;
}

void PaintDesignBitmap(host::WindowHandle window) {
  platform::PaintStruct paint{};
  uint16_t dc = platform::BeginPaint(window, &paint);
  uint16_t memory = platform::CreateCompatibleDC(dc);
  // BeginPaint has already run, so this early exit needs its own EndPaint.
  if (memory == 0) {
    platform::EndPaint(window, &paint);
    return;
  }
  const ModuleState& module = Module();
  platform::SelectObject(memory, module.DesignBitmap);
  platform::BitBlt(dc, 0, 0, module.BitmapWidth, module.BitmapHeight, memory, 0, 0,
                   platform::kSrcCopy);
  // Only the memory context goes; the bitmap stays for later paints until VBTERMCC deletes it.
  platform::DeleteDC(memory);
  platform::EndPaint(window, &paint);
}

}  // namespace keepsake
