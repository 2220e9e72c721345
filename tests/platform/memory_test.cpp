// Global memory: blocks, far pointers, zero-fill, resizing and accounting.
#include <cstring>

#include "fixture.h"

namespace platform_test {
namespace {

using namespace platform;

TEST(Memory, BlocksThroughFarPointers) {
  Machine machine;
  Install(machine);
  uint16_t zeroed = GlobalAlloc(kGmemZeroInit, 16384);
  uint16_t plain = GlobalAlloc(kGmemFixed, 16388);
  ASSERT_NE(zeroed, 0);
  ASSERT_NE(plain, 0);
  EXPECT_NE(zeroed, plain);
  EXPECT_EQ(machine.LiveMemoryBlocks(), 2u);

  uint32_t far = GlobalLock(zeroed);
  ASSERT_NE(far, 0u);
  auto* bytes = static_cast<unsigned char*>(FarAddress(far));
  for (int i = 0; i < 16384; ++i) ASSERT_EQ(bytes[i], 0) << i;
  EXPECT_EQ(static_cast<unsigned char*>(FarAddress(far + 100)), bytes + 100);
  EXPECT_EQ(FarAddress(0), nullptr);

  std::memcpy(FarAddress(GlobalLock(plain)), "keep", 4);
  EXPECT_EQ(GlobalReAlloc(plain, 65536, kGmemZeroInit), plain);
  auto* grown = static_cast<unsigned char*>(FarAddress(GlobalLock(plain)));
  EXPECT_EQ(std::memcmp(grown, "keep", 4), 0);
  EXPECT_EQ(grown[65535], 0);
  EXPECT_EQ(GlobalReAlloc(plain, 65537, 0), 0);  // larger than a block can be
  EXPECT_EQ(GlobalAlloc(kGmemFixed, 0), 0);

  EXPECT_TRUE(GlobalUnlock(zeroed));
  EXPECT_EQ(GlobalFree(zeroed), 0);
  EXPECT_EQ(GlobalFree(zeroed), zeroed);  // freed twice: not a live block
  EXPECT_FALSE(GlobalUnlock(zeroed));
  EXPECT_EQ(GlobalLock(zeroed), 0u);
  EXPECT_EQ(machine.LiveMemoryBlocks(), 1u);  // the leak a test would see
  EXPECT_EQ(GlobalFree(plain), 0);
  EXPECT_EQ(machine.LiveMemoryBlocks(), 0u);
  Uninstall();
}

TEST(Memory, WorksWithoutAnInstalledMachine) {
  ASSERT_EQ(Installed(), nullptr);
  uint16_t block = GlobalAlloc(kGmemZeroInit, 10);
  ASSERT_NE(block, 0);
  EXPECT_EQ(GlobalFree(block), 0);
}

TEST(MemoryDeath, StrayFarPointerIsAFault) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(FarAddress(0x12340000u), "names no live block");
}

#if defined(__SANITIZE_ADDRESS__)
// A resized block is exactly its new size too, so a step past its end is caught.
TEST(MemoryDeath, ResizedBlockEndsAtItsNewSize) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (uint32_t size : {150u, 60u}) {
    SCOPED_TRACE(size);
    EXPECT_DEATH(
        {
          Machine machine;
          Install(machine);
          uint16_t block = GlobalAlloc(kGmemFixed, 100);
          GlobalReAlloc(block, size, 0);
          static_cast<volatile unsigned char*>(FarAddress(GlobalLock(block)))[size] = 1;
        },
        "heap-buffer-overflow");
  }
}
#endif

}  // namespace
}  // namespace platform_test
