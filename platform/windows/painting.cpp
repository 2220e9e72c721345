// painting.cpp: paint and memory device contexts, bitmap selection, copying pixels.
#include "platform/state.h"

namespace platform {

// Manages device contexts and the pixels behind them: a paint context draws on its window's
// surface, a memory context on the bitmap selected into it. Bitmaps and contexts share one range
// of handles, so a number names one or the other and DeleteObject can take either. A selection is
// recorded on both sides, in the context's bitmap and the bitmap's selectedInto, and the two must
// change together. BitBlt resolves both contexts to surfaces and copies between them.
uint16_t FreshObjectHandle(MachineState& state) {
  for (uint32_t tries = 0; tries < 0xFFFF; ++tries) {
    uint16_t handle = FreshHandle(state.nextObject, state.bitmaps);
    if (handle && !state.contexts.count(handle)) return handle;
  }
  return 0;
}

static DeviceContext* FindContext(uint16_t dc) {
  auto found = Current().contexts.find(dc);
  return found == Current().contexts.end() ? nullptr : &found->second;
}

static uint16_t NewContext(const DeviceContext& context) {
  MachineState& state = Current();
  uint16_t handle = FreshObjectHandle(state);
  if (handle) state.contexts[handle] = context;
  return handle;
}

uint16_t BeginPaint(uint16_t window, PaintStruct* paint) {
  if (Enter(Service::BeginPaint)) return 0;
  if (!Current().windows.count(window)) return 0;
  uint16_t dc = NewContext(DeviceContext{window, 0, false});
  // EndPaint finds the context again through this field, so the caller has to hand the same
  // structure back.
  if (paint) paint->dc = dc;
  return dc;
}

void EndPaint(uint16_t window, const PaintStruct* paint) {
  Enter(Service::EndPaint);
  if (!paint) return;
  DeviceContext* context = FindContext(paint->dc);
  // Only a paint context of this very window is ended; a memory context or another window's
  // context stays.
  if (context && !context->memory && context->window == window) Current().contexts.erase(paint->dc);
}

uint16_t CreateCompatibleDC(uint16_t dc) {
  if (Enter(Service::CreateCompatibleDC)) return 0;
  // Any live context will do, and 0 as well; nothing is taken over from it.
  if (dc != 0 && !FindContext(dc)) return 0;
  return NewContext(DeviceContext{0, 0, true});
}

// Removes a memory context; its bitmap is no longer selected anywhere.
static bool RemoveMemoryContext(uint16_t dc) {
  DeviceContext* context = FindContext(dc);
  if (!context || !context->memory) return false;
  // With nothing selected, bitmap is 0, which is never a key, so the search finds nothing to
  // release.
  auto bitmap = Current().bitmaps.find(context->bitmap);
  if (bitmap != Current().bitmaps.end()) bitmap->second.selectedInto = 0;
  Current().contexts.erase(dc);
  return true;
}

bool DeleteDC(uint16_t dc) {
  if (Enter(Service::DeleteDC)) return false;
  return RemoveMemoryContext(dc);
}

bool DeleteObject(uint16_t object) {
  if (Enter(Service::DeleteObject)) return false;
  MachineState& state = Current();
  auto bitmap = state.bitmaps.find(object);
  if (bitmap != state.bitmaps.end()) {
    if (bitmap->second.selectedInto) return false;  // still in a device context
    state.bitmaps.erase(bitmap);
    return true;
  }
  // Not a bitmap, so it may be a memory context; paint contexts are refused and end through
  // EndPaint or with their window.
  return RemoveMemoryContext(object);
}

uint16_t SelectObject(uint16_t dc, uint16_t object) {
  if (Enter(Service::SelectObject)) return 0;
  MachineState& state = Current();
  DeviceContext* context = FindContext(dc);
  if (!context || !context->memory) return 0;
  auto bitmap = state.bitmaps.find(object);
  if (object != 0 && bitmap == state.bitmaps.end()) return 0;
  // A bitmap belongs to one context at a time, but selecting it again into the same one is
  // allowed.
  if (object != 0 && bitmap->second.selectedInto && bitmap->second.selectedInto != dc) return 0;
  uint16_t previous = context->bitmap;
  auto old = state.bitmaps.find(previous);
  // The old bitmap is released before the new one is marked. If both are the same, the reverse
  // order would leave it selected with selectedInto at 0, and DeleteObject would erase it.
  if (old != state.bitmaps.end()) old->second.selectedInto = 0;
  context->bitmap = object;
  if (object != 0) bitmap->second.selectedInto = dc;
  // Selecting 0 merely deselects, after which the returned bitmap can be deleted.
  return previous;
}

// The pixels a device context draws on, or nullptr (a memory context without a bitmap).
static Surface* SurfaceOf(const DeviceContext& context) {
  MachineState& state = Current();
  if (!context.memory) {
    auto window = state.windows.find(context.window);
    return window == state.windows.end() ? nullptr : &window->second.surface;
  }
  auto bitmap = state.bitmaps.find(context.bitmap);
  return bitmap == state.bitmaps.end() ? nullptr : &bitmap->second.pixels;
}

bool BitBlt(uint16_t dest, int16_t x, int16_t y, int16_t width, int16_t height, uint16_t source,
            int16_t sx, int16_t sy, uint32_t rop) {
  if (Enter(Service::BitBlt)) return false;
  DeviceContext* to = FindContext(dest);
  DeviceContext* from = FindContext(source);
  if (!to || !from || rop != kSrcCopy) return false;
  Surface* target = SurfaceOf(*to);
  Surface* origin = SurfaceOf(*from);
  if (!target || !origin) return true;  // nothing to draw with or on
  Surface copy = *origin;  // source and target may be the same pixels
  for (int row = 0; row < height; ++row) {
    for (int column = 0; column < width; ++column) {
      int fx = sx + column, fy = sy + row, tx = x + column, ty = y + row;
      // Clipping is per pixel and leaves the target as it was: with sx = -2, columns 0 and 1 are
      // skipped and source column 0 lands at x + 2.
      if (fx < 0 || fy < 0 || fx >= copy.width || fy >= copy.height) continue;
      if (tx < 0 || ty < 0 || tx >= target->width || ty >= target->height) continue;
      target->pixels[static_cast<size_t>(ty) * target->width + tx] = copy.At(fx, fy);
    }
  }
  return true;
}

}  // namespace platform
