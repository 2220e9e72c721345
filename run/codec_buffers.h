// codec_buffers.h: the three work buffers of a run, held in the control's instance record.
//
// The record keeps 16-bit memory handles and 32-bit far pointers of the platform's global
// memory (platform.h); platform::FarAddress turns a far pointer into an address.
// AllocateCodecBuffers obtains all three or none; ReleaseCodecBuffers gives back whatever
// is held, marks it empty, and is safe to repeat.
#pragma once

#include <cstddef>
#include <cstdint>

namespace keepsake {

inline constexpr uint16_t kInputBufferSize = 16388;   // 16384 + 4
inline constexpr uint16_t kOutputBufferSize = 16390;  // 2 + 16384 + 4
inline constexpr uint16_t kHashTableSize = 16384;     // 4096 entries of 4 bytes
inline constexpr uint16_t kHashEntries = 4096;

#pragma pack(push, 1)
struct CodecBuffers {
  uint16_t InputHandle;
  uint16_t OutputHandle;
  uint16_t HashHandle;
  uint32_t InputBuffer;   // far pointer, 0 when not held
  uint32_t OutputBuffer;  // far pointer, 0 when not held
  uint32_t HashTable;     // far pointer, 0 when not held
};
#pragma pack(pop)
static_assert(sizeof(CodecBuffers) == 18);
static_assert(offsetof(CodecBuffers, OutputHandle) == 2);
static_assert(offsetof(CodecBuffers, HashHandle) == 4);
static_assert(offsetof(CodecBuffers, InputBuffer) == 6);
static_assert(offsetof(CodecBuffers, OutputBuffer) == 10);
static_assert(offsetof(CodecBuffers, HashTable) == 14);

// 1 when all three buffers are held (HashTable zero-filled), 0 otherwise with none held.
int AllocateCodecBuffers(CodecBuffers* buffers);
void ReleaseCodecBuffers(CodecBuffers* buffers);

}  // namespace keepsake
