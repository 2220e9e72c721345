// memory.cpp: global memory blocks behind 16-bit handles and 32-bit far pointers.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/state.h"

namespace platform {

static constexpr uint32_t kLargestBlock = 65536;
// Bytes of a block not asked to be zero-filled, so that a caller relying on zeros shows up.
static constexpr unsigned char kUnsetByte = 0xA5;

static MemoryBlock* FindBlock(uint16_t memory) {
  auto found = Current().memory.find(memory);
  return found == Current().memory.end() ? nullptr : &found->second;
}

uint16_t GlobalAlloc(uint16_t flags, uint32_t size) {
  if (Enter(Service::GlobalAlloc)) return 0;
  if (size == 0 || size > kLargestBlock) return 0;
  MachineState& state = Current();
  uint16_t handle = FreshHandle(state.nextMemory, state.memory);
  if (!handle) return 0;
  MemoryBlock block;
  block.bytes.assign(size, (flags & kGmemZeroInit) ? 0 : kUnsetByte);
  state.memory[handle] = std::move(block);
  return handle;
}

uint32_t GlobalLock(uint16_t memory) {
  if (Enter(Service::GlobalLock)) return 0;
  MemoryBlock* block = FindBlock(memory);
  if (!block) return 0;
  ++block->locks;
  return uint32_t{memory} << 16;
}

bool GlobalUnlock(uint16_t memory) {
  if (Enter(Service::GlobalUnlock)) return false;
  MemoryBlock* block = FindBlock(memory);
  if (!block || block->locks == 0) return false;
  --block->locks;
  return true;
}

uint16_t GlobalReAlloc(uint16_t memory, uint32_t size, uint16_t flags) {
  if (Enter(Service::GlobalReAlloc)) return 0;
  MemoryBlock* block = FindBlock(memory);
  if (!block || size == 0 || size > kLargestBlock) return 0;
  // A fresh vector of exactly size bytes: resize would keep spare capacity past the end.
  std::vector<unsigned char> resized(size, (flags & kGmemZeroInit) ? 0 : kUnsetByte);
  std::copy_n(block->bytes.begin(), std::min<size_t>(size, block->bytes.size()), resized.begin());
  block->bytes = std::move(resized);
  return memory;
}

uint16_t GlobalFree(uint16_t memory) {
  if (Enter(Service::GlobalFree)) return memory;
  return Current().memory.erase(memory) ? 0 : memory;
}

void* FarAddress(uint32_t farPointer) {
  if (farPointer == 0) return nullptr;
  MemoryBlock* block = FindBlock(static_cast<uint16_t>(farPointer >> 16));
  uint32_t offset = farPointer & 0xFFFF;
  if (!block || offset > block->bytes.size()) {
    std::fprintf(stderr, "platform: far pointer %08x names no live block\n", farPointer);
    std::abort();
  }
  return block->bytes.data() + offset;
}

}  // namespace platform
