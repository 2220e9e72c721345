// The small rules of the format: user texts, volume names, length words.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "format/data_block.h"
#include "format/entry_differences.h"
#include "format/header_check.h"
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
  // The field holds 30 bytes. A text of 40 is cut to 30, and one of exactly 30 fills the field and
  // leaves no room for a terminating zero.
  const std::vector<Case> cases = {{std::string(40, 'x'), 30}, {"hello", 5}, {"", 0},
                                   {std::string(30, 'y'), 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    VolumeHeader h;
    // Filling with a byte other than zero shows that the zeros behind the text were written by
    // StoreUserText and were not there before.
    std::memset(&h, 0xAA, sizeof h);
    StoreUserText(h.Str1, sizeof h.Str1, c.text.data(), c.text.size());
    EXPECT_EQ(std::memcmp(h.Str1, c.text.data(), c.stored), 0);
    for (size_t i = c.stored; i < sizeof h.Str1; ++i) {
      EXPECT_EQ(h.Str1[i], 0) << i;
    }
    EXPECT_EQ(h.Str2[0], 0xAA);  // the neighbour is untouched
    // A full field has no zero in it, so the length must also stop at the field's size.
    EXPECT_EQ(UserTextLength(h.Str1, sizeof h.Str1), c.stored);
  }
}

TEST(VolumeName, ExtensionCarriesTheDiskNumber) {
  // Numbers are padded to three digits and grow beyond that: 1000 takes four and 65535 takes five,
  // so the buffer needs room for five digits and the terminator.
  const std::vector<std::pair<uint16_t, std::string>> names = {
      {1, "001"}, {12, "012"}, {999, "999"}, {1000, "1000"}, {65535, "65535"}};
  for (const auto& [disk, text] : names) {
    char extension[kVolumeExtensionSize];
    FormatVolumeExtension(disk, extension);
    EXPECT_EQ(std::string(extension), text);
    EXPECT_EQ(DiskNumberFromExtension(extension), disk);
  }
  // Reading accepts more than writing produces: a leading dot is passed over, and digits count up
  // to the first other character, so "12X" gives 12. No digits, or no text at all, gives 0.
  // Numbers too large stop at 65535; wrapped to 16 bits, 65536 would turn into 0.
  const std::vector<std::pair<const char*, uint16_t>> read = {
      {"7", 7}, {"007", 7}, {".007", 7}, {"12X", 12}, {"", 0}, {"ABC", 0}, {".", 0},
      {nullptr, 0}, {"99999", 65535}, {"65536", 65535}};
  for (const auto& [extension, disk] : read) {
    // A null char pointer must not be streamed, hence the replacement text for that row.
    EXPECT_EQ(DiskNumberFromExtension(extension), disk) << (extension ? extension : "(null)");
  }
}

TEST(DataBlockFraming, LengthWords) {
  // Both signs are valid up to 16384, and 16385 fails on either side. INT16_MIN has no positive
  // counterpart in 16 bits, so it shows whether the rule copes without negating inside that type.
  const std::vector<std::pair<int16_t, bool>> words = {
      {1, true},       {16384, true},  {-1, true},    {-16384, true},
      {0, false},      {16385, false}, {-16385, false}, {kEndOfVolumeMarker, false},
      {kNothingReadMarker, false},     {INT16_MIN, false}};
  for (const auto& [word, block] : words) {
    EXPECT_EQ(IsBlockLength(word), block) << word;
  }
  // A block takes its length word of 2 bytes, the payload and a checksum of 4: 2 + 17 + 4 = 23.
  // The sign does not count towards the size, so -1 gives 2 + 1 + 4 = 7.
  EXPECT_EQ(DataBlockSize(17), 23);
  EXPECT_EQ(DataBlockSize(-1), 7);
}

// The checks of a wanted volume come in order: magic, volume number, version, session.
TEST(HeaderCheck, FirstFailingCheckIsTheVerdict) {
  struct Case {
    const char* name;
    uint16_t magic1;
    uint16_t volume;
    uint32_t version;
    int32_t session;
    HeaderVerdict want;
  };
  // The wanted volume is number 2 of session 77. The rows named "before" also break the later
  // checks, so their verdicts prove the order. Version 0x10000 + 3100 has 3100 in its low 16 bits,
  // so a comparison of that half alone would miss it. Session -77 shows that the sign counts.
  const std::vector<Case> cases = {
      {"sound", kMagic1, 2, 3100, 77, HeaderVerdict::kSound},
      {"magic before all", 0x6576, 3, 3099, 78, HeaderVerdict::kNotAVolume},
      {"volume before version", kMagic1, 3, 3099, 78, HeaderVerdict::kWrongVolume},
      {"version before session", kMagic1, 2, 0x10000 + 3100, 78, HeaderVerdict::kNewerVersion},
      {"older", kMagic1, 2, 0, 77, HeaderVerdict::kOlderVersion},
      {"session", kMagic1, 2, 3100, -77, HeaderVerdict::kOtherSet},
  };
  for (const Case& c : cases) {
    VolumeHeader header{};
    header.Magic1 = c.magic1;
    header.Magic2 = kMagic2;
    header.VolumeNumber = c.volume;
    header.FormatVersion = c.version;
    header.SessionId = c.session;
    EXPECT_EQ(JudgeVolumeHeader(header, WantedVolume{2, 77}), c.want) << c.name;
  }
  // The session stays 0 and matches the wanted 0, so the volume number is the one thing that can
  // fail.
  VolumeHeader header{};
  header.Magic1 = kMagic1;
  header.Magic2 = kMagic2;
  header.FormatVersion = kFormatVersion;
  header.VolumeNumber = 1;
  // Volume number 0 is no wildcard: it is wanted, and matches no volume.
  EXPECT_EQ(JudgeVolumeHeader(header, WantedVolume{0, 0}), HeaderVerdict::kWrongVolume);
  // Without a wanted volume, neither the number nor the session is held against anything.
  EXPECT_EQ(JudgeVolumeHeader(header), HeaderVerdict::kSound);
}

// Each field that names a file or places its first record is told apart on its own; a
// difference behind the path's terminator is one too, and the fields a record never
// carries (CompressedSize, Reserved, the in-memory Restore flag) are not asked.
TEST(EntryDifferences, EachFieldOnItsOwn) {
  // Zeroing the entry makes the bytes behind the path's terminator equal in every copy, so a row
  // differs just where its change puts a difference.
  FileEntry base{};
  std::strcpy(base.Path, "DOCS\\A.TXT");
  base.Date = 0x5A21;
  base.Time = 0x6C10;
  base.Size = 40000;
  base.Attributes = 0x20;
  base.FirstRecordOffset = 140;
  base.FirstRecordDisk = 1;
  struct Case {
    const char* name;
    std::function<void(FileEntry&)> change;
    uint8_t want;
  };
  // The result is a set of flags joined with |, so two changed fields give both flags, as in the
  // last row, and 0 means no difference.
  const std::vector<Case> cases = {
      {"path", [](FileEntry& e) { e.Path[0] = 'X'; }, kEntryPath},
      {"behind the terminator", [](FileEntry& e) { e.Path[kPathSize - 1] = 'X'; }, kEntryPath},
      {"size", [](FileEntry& e) { e.Size = 40001; }, kEntrySize},
      {"date", [](FileEntry& e) { e.Date = 0x5A22; }, kEntryDate},
      {"time", [](FileEntry& e) { e.Time = 0x6C11; }, kEntryTime},
      {"attributes", [](FileEntry& e) { e.Attributes = 0x21; }, kEntryAttributes},
      {"disk", [](FileEntry& e) { e.FirstRecordDisk = 2; }, kEntryDisk},
      {"offset", [](FileEntry& e) { e.FirstRecordOffset = 300; }, kEntryOffset},
      {"not compared", [](FileEntry& e) { e.CompressedSize = 9; e.Reserved = 1; e.Restore = 1; }, 0},
      {"size and disk", [](FileEntry& e) { e.Size = 1; e.FirstRecordDisk = 3; }, kEntrySize | kEntryDisk},
  };
  for (const Case& c : cases) {
    FileEntry other = base;
    c.change(other);
    // Asked both ways round, because the answer must not depend on which entry comes first.
    EXPECT_EQ(EntryDifferences(base, other), c.want) << c.name;
    EXPECT_EQ(EntryDifferences(other, base), c.want) << c.name;
  }
}

}  // namespace
}  // namespace keepsake
