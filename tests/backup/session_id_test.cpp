// session_id_test.cpp: the set identifier from the clock.
#include <gtest/gtest.h>

#include <set>

#include "backup/backup.h"

namespace keepsake {
namespace {

// Runs 2000 consecutive seconds through NewSessionId: adding 65536 must not change the result,
// each result must fit a signed 16-bit range, and more than 1000 must differ.
TEST(SessionId, DependsOnTheLow16BitsOfTheSecondsAndStaysWithin16Bits) {
  std::set<int32_t> seen;
  for (uint32_t seconds = 760000000; seconds < 760000000 + 2000; ++seconds) {
    int32_t id = NewSessionId(seconds);
    EXPECT_EQ(id, NewSessionId(seconds + 65536u));
    EXPECT_GE(id, -32768);
    EXPECT_LE(id, 32767);
    seen.insert(id);
  }
  EXPECT_GT(seen.size(), 1000u);
}

}  // namespace
}  // namespace keepsake
