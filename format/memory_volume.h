// memory_volume.h: a volume held in a caller's buffer, as a sink and as a source.
//
// bytes[0, size) hold the volume; offset is where the next write or read begins. As a sink
// it takes at most capacity bytes: a write that would pass capacity stores nothing and
// fails, as a full disk does. Writing below size overwrites (the header's rewrite), writing
// at size or beyond it grows size; seek may not pass size. As a source it delivers what
// lies between offset and size. Nothing is allocated.
#pragma once

#include <cstdint>

#include "format/byte_stream.h"

namespace keepsake {

struct MemoryVolume {
  uint8_t* bytes;
  uint32_t capacity;
  uint32_t size;
  uint32_t offset;
};

ByteSink MemorySink(MemoryVolume* volume);
ByteSource MemorySource(MemoryVolume* volume);

}  // namespace keepsake
