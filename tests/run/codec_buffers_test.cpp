// The three work buffers: all or nothing, over the platform's global memory.
#include <gtest/gtest.h>

#include <cstdint>

#include "run/codec_buffers.h"
#include "platform/machine.h"
#include "platform/platform.h"

namespace keepsake {
namespace {

// Checks that the three work buffers are taken together or not at all, and that releasing them
// clears the struct. The fixture installs a simulated machine, so the tests can count live memory
// blocks and calls and make a chosen call fail. One test allocates and releases twice, one
// releases a struct that never held anything, and one breaks the allocation at each buffer in
// turn.
class CodecBuffersTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::Install(machine_); }
  void TearDown() override { platform::Uninstall(); }

  static bool Empty(const CodecBuffers& b) {
    // Handles and addresses are both compared, so a release that zeroed only one of the pair would
    // show.
    return b.InputHandle == 0 && b.OutputHandle == 0 && b.HashHandle == 0 && b.InputBuffer == 0 &&
           b.OutputBuffer == 0 && b.HashTable == 0;
  }

  platform::Machine machine_;
};

TEST_F(CodecBuffersTest, AllocatesAllThreeWithAnEmptyTable) {
  CodecBuffers buffers{};
  ASSERT_EQ(AllocateCodecBuffers(&buffers), 1);
  EXPECT_EQ(machine_.LiveMemoryBlocks(), 3u);
  EXPECT_NE(buffers.InputHandle, 0);
  EXPECT_NE(buffers.OutputHandle, 0);
  EXPECT_NE(buffers.HashHandle, 0);
  auto* input = static_cast<uint8_t*>(platform::FarAddress(buffers.InputBuffer));
  auto* output = static_cast<uint8_t*>(platform::FarAddress(buffers.OutputBuffer));
  auto* table = static_cast<const uint8_t*>(platform::FarAddress(buffers.HashTable));
  ASSERT_NE(input, nullptr);
  ASSERT_NE(output, nullptr);
  ASSERT_NE(table, nullptr);
  input[kInputBufferSize - 1] = 1;  // the whole size is there (the sanitizer would see less)
  output[kOutputBufferSize - 1] = 1;
  for (uint32_t i = 0; i < kHashTableSize; ++i) {
    ASSERT_EQ(table[i], 0) << i;
  }
  ReleaseCodecBuffers(&buffers);
  EXPECT_TRUE(Empty(buffers));
  EXPECT_EQ(machine_.LiveMemoryBlocks(), 0u);
  // A second release meets zero handles and must leave the struct as it is.
  ReleaseCodecBuffers(&buffers);
  EXPECT_TRUE(Empty(buffers));
}

TEST_F(CodecBuffersTest, ReleasingNothingDoesNothing) {
  CodecBuffers buffers{};
  ReleaseCodecBuffers(&buffers);
  EXPECT_TRUE(Empty(buffers));
  // The machine is new for each test, so these counts cover this release alone: a zero handle must
  // not reach the platform.
  EXPECT_EQ(machine_.Calls(platform::Service::GlobalFree), 0u);
  EXPECT_EQ(machine_.Calls(platform::Service::GlobalUnlock), 0u);
}

// An allocation or a lock that fails at each of the three buffers leaves nothing held.
TEST_F(CodecBuffersTest, FailureAtAnyBufferLeavesNothingHeld) {
  for (platform::Service service : {platform::Service::GlobalAlloc, platform::Service::GlobalLock}) {
    for (uint64_t n = 1; n <= 3; ++n) {
      SCOPED_TRACE(platform::ServiceName(service) + std::string(" call ") + std::to_string(n));
      // One machine serves all six passes, so the fault and counts of the pass before are cleared
      // first.
      machine_.ClearFaults();
      machine_.ResetCalls();
      // With GlobalLock failing at n = 2, for example, one buffer is already locked and at least
      // two are allocated, yet no block may stay live.
      machine_.FailAt(service, n, platform::kErrOutOfMemory);
      CodecBuffers buffers{};
      EXPECT_EQ(AllocateCodecBuffers(&buffers), 0);
      EXPECT_TRUE(Empty(buffers));
      EXPECT_EQ(machine_.LiveMemoryBlocks(), 0u);
      ReleaseCodecBuffers(&buffers);
      EXPECT_TRUE(Empty(buffers));
    }
  }
}

}  // namespace
}  // namespace keepsake
