// The resynchronising scan over one volume damaged as disks fail: each case names what the
// scan must give, item by item, and every block it calls good must hold the file's bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "format/memory_volume.h"
#include "inspect/volume_scan.h"
#include "tests/format/volumes.h"

namespace keepsake::inspect_test {
// The volumes the format's tests write, scanned here.
using namespace format_test;
namespace {

// Three files of stored blocks (noise does not compress), so offsets are known: A of three
// blocks, B of two, C of one short block.
struct Set {
  std::vector<Bytes> files{Noise(40000, 1), Noise(20000, 2), Noise(100, 3)};
  std::vector<FileEntry> list{Entry("A.BIN", 40000), Entry("B.BIN", 20000), Entry("C.BIN", 100)};
  Bytes volume = OneVolumeSet(&list, files);
};

// Item kinds as letters: R record, B good block, X bad block, E end of file, V end of volume,
// L lost bytes, C catalogue; each good block checked against the file of the last record.
std::string Scan(Bytes volume, const Set& set, uint16_t volumeNumber = 1) {
  MemoryVolume memory{volume.data(), static_cast<uint32_t>(volume.size()),
                      static_cast<uint32_t>(volume.size()), 0};
  auto scan = std::make_unique<VolumeScan>();
  VolumeHeader header;
  BeginScan(scan.get(), MemorySource(&memory), &header);
  scan->volumeNumber = volumeNumber;
  Bytes decoded(kBlockSize);
  std::string kinds;
  const Bytes* file = nullptr;
  size_t block = 0;
  uint32_t last = 0;
  for (;;) {
    ScanItem item;
    ScanNext(scan.get(), &item, decoded.data());
    EXPECT_GE(item.offset, last);
    EXPECT_LE(item.offset + item.size, volume.size());
    last = item.offset;
    switch (item.kind) {
      case ScanKind::kRecord:
        kinds += 'R';
        for (size_t i = 0; i < set.list.size(); ++i)
          if (std::strcmp(set.list[i].Path, item.record.Entry.Path) == 0) file = &set.files[i];
        block = 0;
        continue;
      case ScanKind::kBlock: {
        kinds += 'B';
        // Blocks behind lost bytes are numbered from the one before; only those whose place
        // is sure are compared, at the offset the byte count of the volume gives.
        const uint32_t from = static_cast<uint32_t>(block * kBlockSize);
        if (file != nullptr && kinds.find('L') == std::string::npos && from < file->size()) {
          EXPECT_EQ(0, std::memcmp(decoded.data(), file->data() + from, item.decoded)) << kinds;
        }
        ++block;
        continue;
      }
      case ScanKind::kBadBlock: kinds += 'X'; ++block; continue;
      case ScanKind::kEndOfFile: kinds += 'E'; continue;
      case ScanKind::kEndOfVolume: kinds += 'V'; continue;
      case ScanKind::kLost: kinds += 'L'; continue;
      case ScanKind::kCatalogue: kinds += 'C'; continue;
      case ScanKind::kEnd: return kinds;
    }
  }
}

// The stored layout: A's record at 140, its blocks at 294, 16684 and 33074 (16390 bytes
// each but the last, 2 + 7232 + 4), its end-of-file marker, B's record, and so on.
constexpr uint32_t kA1 = 294 + 16390;
constexpr uint32_t kA2 = kA1 + 16390;
constexpr uint32_t kB = kA2 + 7238 + 2;

void Zero(Bytes* b, size_t from, size_t n) { std::memset(b->data() + from, 0, n); }

TEST(VolumeScan, ResynchronisesBehindEachKindOfDamage) {
  const Set set;
  ASSERT_FALSE(set.volume.empty());
  struct Case {
    const char* name;
    std::function<void(Bytes*)> damage;
    const char* kinds;
    uint16_t volumeNumber = 1;
  };
  const std::vector<Case> cases = {
      {"sound", [](Bytes*) {}, "RBBBERBBERBEC"},
      {"a payload byte", [](Bytes* b) { (*b)[kA1 + 100] ^= 1; }, "RBXBERBBERBEC"},
      {"a length word beyond a block", [](Bytes* b) { (*b)[kA1 + 1] = 0x50; }, "RBLBERBBERBEC"},
      {"a length word read as an end of file", [](Bytes* b) { Zero(b, kA1, 2); },
       "RBLBERBBERBEC"},
      // The block cut into has nothing fitting behind it: its length word is not believed.
      {"4 KiB zeroed across two blocks", [](Bytes* b) { Zero(b, kA1 - 2048, 4096); },
       "RLBERBBERBEC"},
      {"a record zeroed", [](Bytes* b) { Zero(b, kB, 154); }, "RBBBLBBERBEC"},
      // Behind an end-of-file marker a first record naming another offset is read where it
      // stands, on a disk known; a scan of any disk cannot tell where that is.
      {"a record of another offset", [](Bytes* b) { (*b)[kB + 2 + 138] ^= 4; }, "RBBBERBBERBEC"},
      {"a record of another offset, on any disk", [](Bytes* b) { (*b)[kB + 2 + 138] ^= 4; },
       "RBBBLBBERBEC", 0},
      {"a record of another offset and disk", [](Bytes* b) { (*b)[kB + 2 + 138] ^= 4, (*b)[kB + 2 + 146] ^= 2; },
       "RBBBLBBERBEC"},
      {"cut inside a block", [](Bytes* b) { b->resize(kA2 + 100); }, "RBBL"},
      {"cut behind a block", [](Bytes* b) { b->resize(kA2); }, "RBB"},
      {"an end of volume in the middle", [](Bytes* b) { (*b)[kA1] = 0xFF, (*b)[kA1 + 1] = 0x7F; },
       "RBLBERBBERBEC"},
      // Without a sound header the catalogue's offset is not believed: the last end-of-file
      // marker is followed by no record, so the scan passes over the catalogue as lost.
      {"a damaged header", [](Bytes* b) { Zero(b, 0, 140); }, "RBBBERBBERBL", 0},
      {"a damaged header and the wrong disk named", [](Bytes* b) { Zero(b, 0, 140); }, "LBBBLBBL", 2},
  };
  for (const Case& c : cases) {
    Bytes volume = set.volume;
    c.damage(&volume);
    EXPECT_EQ(Scan(volume, set, c.volumeNumber), c.kinds) << c.name;
  }
}

// A length word damaged into another length that fits in the volume: the block it frames
// fails its checksum, and the item behind it is no item, so the word is not believed and
// the files whose records it would swallow are found again.
TEST(VolumeScan, ADamagedLengthWordSwallowsNothing) {
  Set set;
  set.files = {Bytes(29151, 0)};
  set.list = {Entry("ZEROS.BIN", 29151)};
  for (uint32_t i = 1; i <= 6; ++i) {
    set.files.push_back(Noise(1000, i));
    set.list.push_back(Entry(("F" + std::to_string(i) + ".BIN").c_str(), 1000));
  }
  set.volume = OneVolumeSet(&set.list, set.files);
  ASSERT_EQ(Scan(set.volume, set), "RBBERBERBERBERBERBERBEC");
  Walked walked = Walk(set.volume);
  ASSERT_EQ(walked.items[2].kind, ItemKind::kBlock);
  const uint32_t second = walked.items[2].offset;  // the zeros' second block
  for (uint8_t flip : {uint8_t{0x10}, uint8_t{0x01}, uint8_t{0x04}}) {
    Bytes volume = set.volume;
    volume[second + 1] ^= flip;
    EXPECT_EQ(Scan(volume, set), "RBLRBERBERBERBERBERBEC") << int{flip};
  }
}

TEST(VolumeScan, NothingBeyondTheVolumeAndAlwaysAnEnd) {
  const Set set;
  for (size_t size : {size_t{0}, size_t{139}, size_t{140}, size_t{141}, size_t{293}}) {
    Bytes volume(set.volume.begin(), set.volume.begin() + static_cast<std::ptrdiff_t>(size));
    std::string kinds = Scan(volume, set);
    EXPECT_TRUE(kinds.empty() || kinds == "L" || kinds == "R") << size << ": " << kinds;
  }
}

TEST(VolumeScan, RecordsJudgedWhereTheyStand) {
  FileRecord record{};
  record.Entry = Entry("A.BIN", 5);
  record.Entry.FirstRecordOffset = 400;
  record.Entry.FirstRecordDisk = 3;
  EXPECT_TRUE(IsPlausibleRecord(record, 400, 3));
  EXPECT_TRUE(IsPlausibleRecord(record, 400, 0));
  EXPECT_FALSE(IsPlausibleRecord(record, 402, 3));
  EXPECT_FALSE(IsPlausibleRecord(record, 400, 2));
  record.Continuation = kPieceContinues;
  EXPECT_TRUE(IsPlausibleRecord(record, 140, 4));
  EXPECT_FALSE(IsPlausibleRecord(record, 140, 3)) << "a continuation names an earlier disk";
  EXPECT_FALSE(IsPlausibleRecord(record, 400, 4));
  record.Continuation = kPieceBegins;
  FileRecord bad = record;
  bad.Entry.Path[0] = 0;
  EXPECT_FALSE(IsPlausibleRecord(bad, 400, 3)) << "no path";
  bad = record;
  std::memset(bad.Entry.Path, 'x', kPathSize);
  EXPECT_FALSE(IsPlausibleRecord(bad, 400, 3)) << "no terminator";
  // Fields that place nothing, damaged: the record still stands, known to be damaged.
  EXPECT_TRUE(HasSoundSpareFields(record.Entry));
  bad = record;
  bad.Entry.CompressedSize = 7;
  EXPECT_TRUE(IsPlausibleRecord(bad, 400, 3));
  EXPECT_FALSE(HasSoundSpareFields(bad.Entry)) << "records carry no compressed size";
  bad = record;
  bad.Entry.Attributes = 0x120;
  EXPECT_TRUE(IsPlausibleRecord(bad, 400, 3));
  EXPECT_FALSE(HasSoundSpareFields(bad.Entry)) << "an attribute word not sign-extended";
  bad = record;
  bad.Entry.Reserved = 1;
  EXPECT_FALSE(HasSoundSpareFields(bad.Entry));
  bad = record;
  bad.Entry.Size = -1;
  EXPECT_FALSE(IsPlausibleRecord(bad, 400, 3));
}

// Where the walk puts a record, a first record whose offset or disk is damaged: its place
// gives them, as long as a continuation could not look the same.
TEST(VolumeScan, AFirstRecordWithADamagedPlaceIsReadWhereItStands) {
  FileRecord record{};
  record.Entry = Entry("A.BIN", 5);
  auto misplaced = [&record](int32_t offset, uint16_t disk, uint32_t at, uint16_t volume, bool proven = true) {
    record.Entry.FirstRecordOffset = offset;
    record.Entry.FirstRecordDisk = disk;
    return IsMisplacedFirstRecord(record, at, volume, proven);
  };
  EXPECT_FALSE(misplaced(400, 3, 400, 3)) << "a plausible record is not misplaced";
  EXPECT_TRUE(misplaced(400, 0x103, 400, 3));
  EXPECT_TRUE(misplaced(144, 3, 400, 3));
  EXPECT_FALSE(misplaced(144, 2, 400, 3)) << "neither field names its place";
  EXPECT_FALSE(misplaced(400, 9, 400, 0)) << "on any disk the disk is not known";
  EXPECT_TRUE(misplaced(0, 0, 140, 1)) << "behind disk 1's header stands a first record";
  EXPECT_TRUE(misplaced(0, 2, 140, 2));
  EXPECT_FALSE(misplaced(140, 1, 140, 2)) << "a continuation whose Continuation is damaged";
  EXPECT_FALSE(misplaced(0, 0, 140, 2));
  EXPECT_TRUE(misplaced(144, 3, 400, 3, false));
  EXPECT_FALSE(misplaced(400, 2, 400, 3, false)) << "the disk named by no header";
  EXPECT_FALSE(misplaced(0, 0, 140, 1, false));
  record.Entry.Path[0] = 0;
  EXPECT_FALSE(misplaced(400, 0x103, 400, 3)) << "no path";
  record.Entry = Entry("A.BIN", 5);
  record.Continuation = kPieceContinues;
  EXPECT_FALSE(misplaced(400, 0x103, 400, 3)) << "only a first record has a place of its own";
}

}  // namespace
}  // namespace keepsake::inspect_test
