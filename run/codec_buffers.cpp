// codec_buffers.cpp: obtaining and giving back the three work buffers of a run.
#include "run/codec_buffers.h"

#include "platform/platform.h"

namespace keepsake {
namespace {

// One fixed block, its handle in *handle (0 when none) and its locked far pointer as the
// result (0 when it could not be locked). Locals, since the record's fields are unaligned.
uint32_t Obtain(uint16_t flags, uint32_t size, uint16_t* handle) {
  *handle = platform::GlobalAlloc(flags, size);
  return *handle == 0 ? 0 : platform::GlobalLock(*handle);
}

void GiveBack(uint16_t handle, uint32_t address) {
  if (address != 0) {
    platform::GlobalUnlock(handle);
  }
  if (handle != 0) {
    platform::GlobalFree(handle);
  }
}

}  // namespace

int AllocateCodecBuffers(CodecBuffers* buffers) {
  uint16_t handle = 0;
  buffers->InputBuffer = Obtain(platform::kGmemFixed, kInputBufferSize, &handle);
  buffers->InputHandle = handle;
  if (buffers->InputBuffer != 0) {
    buffers->OutputBuffer = Obtain(platform::kGmemFixed, kOutputBufferSize, &handle);
    buffers->OutputHandle = handle;
    if (buffers->OutputBuffer != 0) {
      buffers->HashTable = Obtain(platform::kGmemFixed | platform::kGmemZeroInit, kHashTableSize, &handle);
      buffers->HashHandle = handle;
      if (buffers->HashTable != 0) {
        return 1;
      }
    }
  }
  ReleaseCodecBuffers(buffers);
  return 0;
}

void ReleaseCodecBuffers(CodecBuffers* buffers) {
  GiveBack(buffers->InputHandle, buffers->InputBuffer);
  GiveBack(buffers->OutputHandle, buffers->OutputBuffer);
  GiveBack(buffers->HashHandle, buffers->HashTable);
  *buffers = CodecBuffers{};
}

}  // namespace keepsake
