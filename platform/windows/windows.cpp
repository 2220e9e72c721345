// windows.cpp: the host's windows, their place, size and pixel surface.
#include <algorithm>

#include "platform/state.h"

namespace platform {

// Maintains the windows of the current machine, whose surfaces the paint contexts draw on. Callers
// receive copies of rectangle, spec and pixels, so changing those does not alter the window.
// SetWindowPos is the one call here that passes through Enter and can be made to fail on purpose.
// Destroying a window also ends the contexts that refer to it.
inline constexpr uint16_t kSwpNoSize = 0x0001;

// Points into the map itself: adding other windows leaves it valid, erasing this one does not.
static Window* FindWindow(uint16_t window) {
  auto found = Current().windows.find(window);
  return found == Current().windows.end() ? nullptr : &found->second;
}

// Gives surface the new size, keeping the pixels that still fit; new ones are white.
static void Resize(Surface& surface, int width, int height) {
  Surface resized;
  resized.width = width;
  resized.height = height;
  resized.pixels.assign(static_cast<size_t>(width) * height, kWhite);
  // Only the overlap is copied: from 5 x 5 to 3 x 8 that is 3 columns of 5 rows, and rows 5 to 7
  // stay white.
  for (int y = 0; y < std::min(height, surface.height); ++y)
    for (int x = 0; x < std::min(width, surface.width); ++x)
      resized.pixels[static_cast<size_t>(y) * width + x] = surface.At(x, y);
  surface = std::move(resized);
}

uint16_t CreateHostWindow(const WindowSpec& shape) {
  if (shape.width < 0 || shape.height < 0) return 0;
  MachineState& state = Current();
  uint16_t handle = FreshHandle(state.nextWindow, state.windows);
  if (!handle) return 0;
  Window window;
  window.shape = shape;
  Resize(window.surface, shape.width, shape.height);
  state.windows[handle] = std::move(window);
  return handle;
}

bool DestroyHostWindow(uint16_t window) {
  MachineState& state = Current();
  if (!state.windows.erase(window)) return false;
  // Paint contexts of the window go with it.
  std::erase_if(state.contexts, [window](const auto& entry) { return entry.second.window == window; });
  return true;
}

bool GetWindowRect(uint16_t window, WindowRect* rect) {
  const Window* found = FindWindow(window);
  if (!found) return false;
  *rect = WindowRect{found->shape.x, found->shape.y, found->shape.width, found->shape.height};
  return true;
}

bool GetWindowSpec(uint16_t window, WindowSpec* shape) {
  const Window* found = FindWindow(window);
  if (!found) return false;
  *shape = found->shape;
  return true;
}

Surface ReadSurface(uint16_t window) {
  const Window* found = FindWindow(window);
  return found ? found->surface : Surface{};
}

bool SetWindowPos(uint16_t window, uint16_t, int16_t x, int16_t y, int16_t width, int16_t height,
                  uint16_t flags) {
  // An injected error returns before place, size or pixels change.
  if (Enter(Service::SetWindowPos)) return false;
  Window* found = FindWindow(window);
  if (!found) return false;
  if (!(flags & kSwpNoMove)) {
    found->shape.x = x;
    found->shape.y = y;
  }
  // The flag switches resizing off: when it is set, width and height are ignored and the surface
  // is not rebuilt.
  if (!(flags & kSwpNoSize)) {
    found->shape.width = std::max<int16_t>(width, 0);
    found->shape.height = std::max<int16_t>(height, 0);
    Resize(found->surface, found->shape.width, found->shape.height);
  }
  return true;
}

}  // namespace platform
