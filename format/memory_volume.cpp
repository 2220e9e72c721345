/*
 * Implements the stream functions over a MemoryVolume. A sink and a source made from the same
 * volume share its one offset, so reading back what was written needs a seek first.
 */
#include "format/memory_volume.h"

#include <cstring>

namespace keepsake {

static bool MemoryWrite(void* context, const void* data, uint32_t n) {
  auto* volume = static_cast<MemoryVolume*>(context);
  // Subtracting keeps offset + n from wrapping: with capacity 100 and offset 90, n = 11 fails
  // because 90 > 89.
  if (n > volume->capacity || volume->offset > volume->capacity - n) return false;
  if (n != 0) std::memcpy(volume->bytes + volume->offset, data, n);
  volume->offset += n;
  if (volume->offset > volume->size) volume->size = volume->offset;
  return true;
}

static int32_t MemoryRead(void* context, void* buffer, uint32_t n) {
  auto* volume = static_cast<MemoryVolume*>(context);
  // Needs offset <= size, which seek, read and write all preserve.
  uint32_t left = volume->size - volume->offset;
  uint32_t count = n < left ? n : left;
  if (count != 0) std::memcpy(buffer, volume->bytes + volume->offset, count);
  volume->offset += count;
  return static_cast<int32_t>(count);
}

static bool MemorySeek(void* context, uint32_t offset) {
  auto* volume = static_cast<MemoryVolume*>(context);
  if (offset > volume->size) return false;
  volume->offset = offset;
  return true;
}

static uint32_t MemorySize(void* context) { return static_cast<MemoryVolume*>(context)->size; }

ByteSink MemorySink(MemoryVolume* volume) { return {volume, MemoryWrite, MemorySeek}; }

ByteSource MemorySource(MemoryVolume* volume) {
  return {volume, MemoryRead, MemorySeek, MemorySize};
}

}  // namespace keepsake
