// The module's string table and bitmaps, as the platform serves them.
#include <gtest/gtest.h>

#include <cstring>
#include <span>

#include "keepsake.h"
#include "platform/machine.h"
#include "platform/platform.h"
#include "resources/resources.h"

namespace keepsake {
namespace {

// Loads the module's strings and bitmaps through the platform calls and compares them with the
// resource tables. The fixture installs the machine before it registers the module, and takes both
// down in reverse order.
class ResourcesTest : public ::testing::Test {
 protected:
  ResourcesTest() {
    platform::Install(machine_);
    module_ = platform::RegisterModule(KeepsakeResources());
  }
  ~ResourcesTest() override {
    platform::FreeLibrary(module_);
    platform::Uninstall();
  }
  platform::Machine machine_;
  uint16_t module_ = 0;
};

TEST_F(ResourcesTest, EveryTextInBothLanguagesAndNothingElse) {
  char text[100];
  // Runs past both languages' ranges, so a stray id between or above them is found too.
  for (uint16_t n = 0; n <= 2200; ++n) {
    const bool present = (n >= 1 && n <= kLastError) || n == 101 || n == 102;
    // A German text has the id of its English one plus 1000.
    const bool german = n > 1000 && (n <= 1000 + kLastError || n == 1101 || n == 1102);
    EXPECT_EQ(platform::LoadString(module_, n, text, sizeof text) > 0, present || german) << n;
  }
  ASSERT_GT(platform::LoadString(module_, 1033, text, sizeof text), 0);
  EXPECT_STREQ(text, "Prüfsummen-Fehler aufgetreten");
  for (const auto& s : std::span(kStringTable, kStringTableSize)) {
    // LoadString cuts a text that is too long and still returns a positive length, so the loop
    // above would not notice.
    EXPECT_LT(std::strlen(s.text), 100u) << s.id;  // all of it fits the control's buffer
  }
}

TEST_F(ResourcesTest, FourSixteenColourBitmapsAtTheirSizes) {
  const struct {
    uint16_t id;
    int16_t width, height;
  } bitmaps[] = {{102, 28, 28}, {103, 28, 28}, {104, 24, 22}, {105, 24, 22}};
  for (const auto& b : bitmaps) {
    const uint16_t bitmap = platform::LoadBitmap(module_, b.id);
    ASSERT_NE(bitmap, 0) << b.id;
    int16_t width = 0, height = 0;
    EXPECT_TRUE(platform::GetBitmapSize(bitmap, &width, &height));
    EXPECT_EQ(width, b.width);
    EXPECT_EQ(height, b.height);
    platform::DeleteObject(bitmap);
  }
  for (const auto& b : std::span(kBitmaps, kBitmapCount)) {
    uint16_t bitsPerPixel;
    // Offset 28 of a bitmap file holds the bits per pixel; 4 bits give 16 colours. Copied out
    // because the bytes need not be aligned.
    std::memcpy(&bitsPerPixel, b.bytes + 28, sizeof bitsPerPixel);
    EXPECT_EQ(bitsPerPixel, 4) << b.id;
  }
  // 101 is the id of a string but not of a bitmap: the two kinds are numbered separately.
  EXPECT_EQ(platform::LoadBitmap(module_, 101), 0);
}

}  // namespace
}  // namespace keepsake
