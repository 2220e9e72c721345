// module_state.h: the library's state shared by every control and every host that uses it,
// and the design-time picture that the control's window shows.
//
// All fields are 0 when the library is loaded; its load entry then keeps the instance
// handle it is given, through which the module's resources are reached. The picture (bitmap 102) is loaded by the
// first VBINITCC of the design environment and lives until the VBTERMCC that brings
// UseCount back to 0; a host that only runs programs never loads it, so BitmapWidth and
// BitmapHeight stay 0 and the window is made 0 by 0 pixels.
#pragma once

#include <cstdint>

#include "host/library_model.h"

namespace keepsake {

struct ModuleState {
  uint16_t ModuleInstance;  // the library's instance handle, kept by the load entry
  uint16_t DesignBitmap;  // GDI bitmap of resource 102, 0 when not loaded
  int16_t BitmapHeight;
  int16_t BitmapWidth;
  uint16_t BitmapLoaded;  // 1 while DesignBitmap is loaded
  int16_t UseCount;       // VBINITCC calls not yet matched by VBTERMCC
};

// The one copy of the module-wide state.
ModuleState& Module();

// Number of the design-time picture among the module's bitmaps.
inline constexpr uint16_t kDesignBitmapId = 102;

// Paints DesignBitmap at the window's top left corner, BitmapWidth x BitmapHeight pixels,
// inside one begin/end paint. Does nothing more when no memory context can be made.
void PaintDesignBitmap(host::WindowHandle window);

}  // namespace keepsake
