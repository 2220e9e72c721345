// windows.cpp: the host's windows, their place, size and pixel surface.
#include <algorithm>

#include "platform/state.h"

namespace platform {

// Keeps host windows in the current machine's table, each with a place, a size and a pixel surface
// of that size. Creation hands out a nonzero 16-bit handle, which the other calls look up afresh,
// so an unknown or destroyed one yields false or an empty surface. Creating and resizing both go
// through Resize, which keeps pixels and recorded size in step.
inline constexpr uint16_t kSwpNoSize = 0x0001;

static Window* FindWindow(uint16_t window) {
  auto found = Current().windows.find(window);
  return found == Current().windows.end() ? nullptr : &found->second;
}

// Gives surface the new size, keeping the pixels that still fit; new ones are white.
static void Resize(Surface& surface, int width, int height) {
  // Rows lie end to end, so a new width moves the start of the rows after the first; hence a
  // second buffer and a copy by coordinates. From 4 x 3 to 6 x 2, columns 0 to 3 of rows 0 and 1
  // survive.
  Surface resized;
  resized.width = width;
  resized.height = height;
  resized.pixels.assign(static_cast<size_t>(width) * height, kWhite);
  for (int y = 0; y < std::min(height, surface.height); ++y)
    for (int x = 0; x < std::min(width, surface.width); ++x)
      resized.pixels[static_cast<size_t>(y) * width + x] = surface.At(x, y);
  surface = std::move(resized);
}

uint16_t CreateHostWindow(const WindowSpec& spec) {
  if (spec.width < 0 || spec.height < 0) return 0;
  MachineState& state = Current();
  uint16_t handle = FreshHandle(state.nextWindow, state.windows);
  if (!handle) return 0;
  Window window;
  window.spec = spec;
  Resize(window.surface, spec.width, spec.height);
  state.windows[handle] = std::move(window);
  return handle;
}

bool DestroyHostWindow(uint16_t window) {
  MachineState& state = Current();
  // Handle 0 is never issued, so it fails here and cannot sweep away memory contexts, which carry
  // window 0.
  if (!state.windows.erase(window)) return false;
  // Paint contexts of the window go with it.
  std::erase_if(state.contexts, [window](const auto& entry) { return entry.second.window == window; });
  return true;
}

bool GetWindowRect(uint16_t window, WindowRect* rect) {
  const Window* found = FindWindow(window);
  if (!found) return false;
  *rect = WindowRect{found->spec.x, found->spec.y, found->spec.width, found->spec.height};
  return true;
}

bool GetWindowSpec(uint16_t window, WindowSpec* spec) {
  const Window* found = FindWindow(window);
  if (!found) return false;
  *spec = found->spec;
  return true;
}

Surface ReadSurface(uint16_t window) {
  const Window* found = FindWindow(window);
  return found ? found->surface : Surface{};
}

bool SetWindowPos(uint16_t window, uint16_t, int16_t x, int16_t y, int16_t width, int16_t height,
                  uint16_t flags) {
  if (Enter(Service::SetWindowPos)) return false;
  Window* found = FindWindow(window);
  if (!found) return false;
  if (!(flags & kSwpNoMove)) {
    found->spec.x = x;
    found->spec.y = y;
  }
  if (!(flags & kSwpNoSize)) {
    // Negative sizes become 0 here, while creation refuses them.
    found->spec.width = std::max<int16_t>(width, 0);
    found->spec.height = std::max<int16_t>(height, 0);
    Resize(found->surface, found->spec.width, found->spec.height);
  }
  return true;
}

}  // namespace platform
