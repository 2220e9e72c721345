// The small rules of the format: user texts, volume names, length words.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "format/data_block.h"
#include "format/user_text.h"
#include "format/volume_header.h"
#include "format/volume_name.h"

namespace keepsake {
namespace {

TEST(UserText, ZeroFilledAndCutToTheField) {
  struct Case {
    std::string text;
    size_t stored;
  };
  const std::vector<Case> cases = {{std::string(40, 'x'), 30}, {"hello", 5}, {"", 0},
                                   {std::string(30, 'y'), 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    VolumeHeader h;
    std::memset(&h, 0xAA, sizeof h);
    StoreUserText(h.Str1, sizeof h.Str1, c.text.data(), c.text.size());
    EXPECT_EQ(std::memcmp(h.Str1, c.text.data(), c.stored), 0);
    for (size_t i = c.stored; i < sizeof h.Str1; ++i) {
      EXPECT_EQ(h.Str1[i], 0) << i;
    }
    EXPECT_EQ(h.Str2[0], 0xAA);  // the neighbour is untouched
    EXPECT_EQ(UserTextLength(h.Str1, sizeof h.Str1), c.stored);
  }
}

TEST(VolumeName, ExtensionCarriesTheDiskNumber) {
  const std::vector<std::pair<uint16_t, std::string>> names = {
      {1, "001"}, {12, "012"}, {999, "999"}, {1000, "1000"}, {65535, "65535"}};
  for (const auto& [disk, text] : names) {
    char extension[kVolumeExtensionSize];
    FormatVolumeExtension(disk, extension);
    EXPECT_EQ(std::string(extension), text);
    EXPECT_EQ(DiskNumberFromExtension(extension), disk);
  }
  const std::vector<std::pair<const char*, uint16_t>> read = {
      {"7", 7}, {"007", 7}, {".007", 7}, {"12X", 12}, {"", 0}, {"ABC", 0}, {".", 0},
      {nullptr, 0}, {"99999", 65535}, {"65536", 65535}};
  for (const auto& [extension, disk] : read) {
    EXPECT_EQ(DiskNumberFromExtension(extension), disk) << (extension ? extension : "(null)");
  }
}

TEST(DataBlockFraming, LengthWords) {
  const std::vector<std::pair<int16_t, bool>> words = {
      {1, true},       {16384, true},  {-1, true},    {-16384, true},
      {0, false},      {16385, false}, {-16385, false}, {kEndOfVolumeMarker, false},
      {kNothingReadMarker, false},     {INT16_MIN, false}};
  for (const auto& [word, block] : words) {
    EXPECT_EQ(IsBlockLength(word), block) << word;
  }
  EXPECT_EQ(DataBlockSize(17), 23);
  EXPECT_EQ(DataBlockSize(-1), 7);
}

}  // namespace
}  // namespace keepsake
