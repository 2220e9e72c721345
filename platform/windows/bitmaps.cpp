// bitmaps.cpp: bitmap resources, decoded from .BMP files of 16 colours or 24 bits.
#include "platform/state.h"

namespace platform {

// Turns .BMP resources into surfaces of 0x00RRGGBB pixels and keeps them in the current machine
// under object handles. LoadBitmap fetches the bytes from the module's table, decodes them into a
// local bitmap and stores it only once it also has a fresh handle. DecodeBmp checks the extent of
// palette and pixel data against the byte count first, so its loops do not test for the file's end
// again.
static uint32_t Little(const unsigned char* p, int bytes) {
  uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | p[i];
  return value;
}

bool DecodeBmp(const unsigned char* bytes, size_t size, Surface* pixels) {
  constexpr size_t kFileHeader = 14;
  if (!bytes || size < kFileHeader + 40 || bytes[0] != 'B' || bytes[1] != 'M') return false;
  uint32_t dataOffset = Little(bytes + 10, 4);
  const unsigned char* info = bytes + kFileHeader;
  uint32_t infoSize = Little(info, 4);
  int32_t width = static_cast<int32_t>(Little(info + 4, 4));
  int32_t height = static_cast<int32_t>(Little(info + 8, 4));
  uint32_t depth = Little(info + 14, 2);
  uint32_t compression = Little(info + 16, 4);
  uint32_t colours = Little(info + 32, 4);
  bool topDown = height < 0;
  // Widened before the negation, since -2147483648 has no positive int32_t counterpart. The limit
  // of 32767 below then rejects it, and also keeps sizes within the int16_t of GetBitmapSize.
  int64_t rows = topDown ? -int64_t{height} : height;
  if (infoSize < 40 || width <= 0 || rows <= 0 || width > 32767 || rows > 32767) return false;
  if (compression != 0 || (depth != 4 && depth != 24)) return false;
  if (depth == 4 && (colours == 0 || colours > 16)) colours = 16;
  if (depth == 24) colours = 0;
  uint64_t palette = kFileHeader + uint64_t{infoSize};
  if (palette + uint64_t{colours} * 4 > size) return false;
  // Each row is padded to 4 bytes: 28 pixels of 4 bits are 112 bits, (112 + 31) / 32 = 4 words, so
  // 16 bytes.
  uint64_t stride = (uint64_t{depth} * width + 31) / 32 * 4;
  if (uint64_t{dataOffset} + stride * rows > size) return false;

  // Reached only after the checks, so a refused file leaves pixels as they were.
  pixels->width = width;
  pixels->height = static_cast<int>(rows);
  pixels->pixels.assign(static_cast<size_t>(width) * rows, 0);
  for (int64_t row = 0; row < rows; ++row) {
    const unsigned char* line = bytes + dataOffset + stride * row;
    // A positive height means the bottom row comes first: of 22 rows, row 0 lands at y = 21.
    int64_t y = topDown ? row : rows - 1 - row;
    for (int32_t x = 0; x < width; ++x) {
      uint32_t colour = 0;
      if (depth == 24) {
        const unsigned char* p = line + 3 * x;
        colour = (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
      } else {
        uint32_t index = (x % 2 == 0) ? line[x / 2] >> 4 : line[x / 2] & 0x0F;
        // An index past a short palette stays black instead of reading bytes beyond it.
        if (index < colours) {
          const unsigned char* p = bytes + palette + 4 * index;
          colour = (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
        }
      }
      pixels->pixels[static_cast<size_t>(y) * width + x] = colour;
    }
  }
  return true;
}

uint16_t LoadBitmap(uint16_t instance, uint16_t id) {
  if (Enter(Service::LoadBitmap)) return 0;
  const unsigned char* bytes = nullptr;
  size_t size = 0;
  Bitmap bitmap;
  if (!FindBitmapResource(instance, id, &bytes, &size) || !DecodeBmp(bytes, size, &bitmap.pixels))
    return 0;
  MachineState& state = Current();
  uint16_t handle = FreshObjectHandle(state);
  if (handle) state.bitmaps[handle] = std::move(bitmap);
  return handle;
}

bool GetBitmapSize(uint16_t bitmap, int16_t* width, int16_t* height) {
  if (Enter(Service::GetBitmapSize)) return false;
  auto found = Current().bitmaps.find(bitmap);
  if (found == Current().bitmaps.end()) return false;
  *width = static_cast<int16_t>(found->second.pixels.width);
  *height = static_cast<int16_t>(found->second.pixels.height);
  return true;
}

Surface ReadBitmap(uint16_t bitmap) {
  auto found = Current().bitmaps.find(bitmap);
  return found == Current().bitmaps.end() ? Surface{} : found->second.pixels;
}

}  // namespace platform
