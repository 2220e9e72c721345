// Volumes written by VolumeWriter alone and read back by VolumeReader: the two-file
// example of 790 bytes, pieces at the block boundaries, and a file broken off between two
// volumes.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "format/catalogue.h"
#include "format/data_block.h"
#include "format/file_record.h"
#include "format/memory_volume.h"
#include "tests/format/volumes.h"

namespace keepsake::format_test {
namespace {

// Pins the volume layout down from both sides: literal bytes at literal offsets, and the items a
// walk finds at those offsets. The positions are sums of a 140-byte header, 154-byte records,
// blocks that take six bytes more than their data, two-byte end markers and 152-byte catalogue
// entries. Writing a volume also fills in the test's own entries, so they are compared with the
// volume only after it is written. The later tests take single pieces, a file split by hand over
// two volumes, and the number of writes a long catalogue needs.
template <typename T>
T At(const Bytes& b, size_t offset) {
  T v;
  // Copied, not cast, because fields can be unaligned: the second record's FirstRecordOffset is at
  // 319 + 2 + 138 = 459.
  std::memcpy(&v, b.data() + offset, sizeof v);
  return v;
}

// The range must lie inside b; the iterators are not checked, so a test asserts the volume's size
// first.
Bytes Slice(const Bytes& b, size_t offset, size_t n) {
  return Bytes(b.begin() + static_cast<long>(offset), b.begin() + static_cast<long>(offset + n));
}

// Reduces a walk to a list that one expectation can compare, so a missing, extra or swapped item
// shows in the failure message.
std::vector<ItemKind> Kinds(const Walked& walked) {
  std::vector<ItemKind> kinds;
  for (const VolumeItem& item : walked.items) kinds.push_back(item.kind);
  return kinds;
}

std::vector<uint32_t> Offsets(const Walked& walked) {
  std::vector<uint32_t> offsets;
  for (const VolumeItem& item : walked.items) offsets.push_back(item.offset);
  return offsets;
}

TEST(WorkedExample, TwoFilesOnOneDiskGive790Bytes) {
  std::vector<FileEntry> list;
  const Bytes b = WorkedVolume(&list);

  ASSERT_EQ(b.size(), 790u);
  EXPECT_EQ(Slice(b, 0, 4), (Bytes{0x77, 0x65, 0x10, 0x72}));
  EXPECT_EQ(At<int32_t>(b, 4), 123456);
  EXPECT_EQ(Slice(b, 8, 4), (Bytes{0x1C, 0x0C, 0, 0}));  // 3100
  EXPECT_EQ(Slice(b, 12, 5), (Bytes{14, 3, 0xCC, 0x07, 4}));
  EXPECT_EQ(At<uint16_t>(b, 22), 2);
  // The two file sizes, 21 + 25.
  EXPECT_EQ(At<int32_t>(b, 24), 46);
  EXPECT_EQ(At<uint16_t>(b, 28), 1);
  EXPECT_EQ(Slice(b, 30, 4), (Bytes{0xE6, 0x01, 0, 0}));  // 486, after the rewrite
  EXPECT_EQ(Slice(b, 34, 6), (Bytes{1, 0, 0, 0, 0, 0}));

  // Where a file's record starts, the exact bytes of its one block, and where its end-of-file
  // marker stands.
  struct Piece {
    size_t record;
    Bytes block;
    size_t marker;
  };
  // The length word says 17, which leaves out itself and the last four bytes, so the block takes 2
  // + 17 + 4 = 23 bytes.
  Bytes block1 = {0x11, 0x00, 0x80, 0x1F, 'a', 'b', 'c'};
  for (int i = 0; i < 6; ++i) block1.insert(block1.end(), {0x30, 0x00});
  block1.insert(block1.end(), {0x0C, 0x08, 0x00, 0x00});
  const Bytes block2 = {0x05, 0x00, 0x00, 0x80, 0x16, 0x00, 0x61, 0x61, 0x09, 0x00, 0x00};
  // The first block starts at 140 + 154 = 294 and ends at 317, and the marker's two bytes lead to
  // 319. The second starts at 319 + 154 = 473, takes 11 bytes to 484, and its marker ends at 486,
  // where the catalogue begins.
  const std::vector<Piece> pieces = {{140, block1, 317}, {319, block2, 484}};
  for (const Piece& p : pieces) {
    SCOPED_TRACE(p.record);
    EXPECT_EQ(At<uint16_t>(b, p.record), kPieceBegins);
    EXPECT_EQ(At<int32_t>(b, p.record + 2 + offsetof(FileEntry, FirstRecordOffset)),
              static_cast<int32_t>(p.record));
    EXPECT_EQ(At<uint16_t>(b, p.record + 2 + offsetof(FileEntry, FirstRecordDisk)), 1);
    // The record is written before the piece's length is known, so it holds 0; the size appears in
    // the catalogue alone.
    EXPECT_EQ(At<int32_t>(b, p.record + 2 + offsetof(FileEntry, CompressedSize)), 0);
    EXPECT_EQ(Slice(b, p.record + kFileRecordSize, p.block.size()), p.block);
    EXPECT_EQ(Slice(b, p.marker, 2), (Bytes{0, 0}));
  }
  // Record, block and marker together: 154 + 23 + 2 = 179 and 154 + 11 + 2 = 167.
  const int32_t sizes[] = {179, 167};
  for (uint16_t i = 0; i < 2; ++i) {
    // Entries follow each other without gaps, at 486 and 486 + 152 = 638, and the second ends at
    // 790.
    uint32_t entry = CatalogueEntryOffset(486, i);
    EXPECT_EQ(At<int32_t>(b, entry + offsetof(FileEntry, CompressedSize)), sizes[i]);
    EXPECT_EQ(std::memcmp(b.data() + entry, &list[i], kFileEntryStoredSize), 0);
  }
}

TEST(WorkedExample, ReadBackItemByItem) {
  std::vector<FileEntry> list;
  const Walked walked = Walk(WorkedVolume(&list));
  ASSERT_EQ(walked.header, HeaderVerdict::kSound);
  EXPECT_EQ(Kinds(walked), (std::vector<ItemKind>{ItemKind::kFileRecord, ItemKind::kBlock,
                                                  ItemKind::kEndOfFile, ItemKind::kFileRecord,
                                                  ItemKind::kBlock, ItemKind::kEndOfFile,
                                                  ItemKind::kCatalogue}));
  EXPECT_EQ(Offsets(walked), (std::vector<uint32_t>{140, 294, 317, 319, 473, 484, 486}));
  // An item's length is the length word alone, so 17 stands for a block of 23 bytes and 5 for one
  // of 11.
  EXPECT_EQ(walked.items[1].length, 17);
  EXPECT_EQ(walked.items[4].length, 5);
  EXPECT_EQ(walked.blocks, WorkedFiles());
  // Items 0 and 3 are the two file records in the list of kinds above.
  for (size_t piece : {0, 3}) {
    const FileRecord& record = walked.items[piece].record;
    // Packed fields are copied out: they bind to no reference.
    EXPECT_EQ(uint16_t{record.Continuation}, kPieceBegins);
    EXPECT_EQ(int32_t{record.Entry.CompressedSize}, 0);
    EXPECT_EQ(int32_t{record.Entry.FirstRecordOffset},
              static_cast<int32_t>(walked.items[piece].offset));
  }
  EXPECT_EQ(walked.catalogue, VolumeDamage::kNone);
  ASSERT_EQ(walked.entries.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(std::memcmp(&walked.entries[i], &list[i], kFileEntryStoredSize), 0) << i;
  }
}

// File sizes at the block boundaries: the blocks of their pieces and CompressedSize.
TEST(WorkedExample, PiecesAtBlockBoundaries) {
  // The size of a file of zeros, the length word expected of each block, and the whole piece in
  // bytes.
  struct Case {
    size_t size;
    std::vector<int16_t> lengths;
    int32_t compressedSize;
  };
  // An empty file has no block, only record and marker: 154 + 2 = 156. A full block of zeros codes
  // to 14 bytes and takes 20. One byte more opens a second block, stored as it is: its length word
  // is negative, -1, and it takes 1 + 6 = 7 bytes.
  const std::vector<Case> cases = {
      {0, {}, 156},
      {16384, {14}, 154 + 20 + 2},
      {16385, {14, -1}, 154 + 20 + 7 + 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    std::vector<FileEntry> list = {Entry("E.DAT", static_cast<int32_t>(c.size))};
    const Bytes volume = OneVolumeSet(&list, {Bytes(c.size, 0)});
    const int32_t compressed = list[0].CompressedSize;  // a packed field binds to no reference
    EXPECT_EQ(compressed, c.compressedSize);
    // For the 16384-byte file this is 140 + 176 + 152 = 468.
    ASSERT_EQ(volume.size(), kVolumeHeaderSize + c.compressedSize + CatalogueSize(1));
    const Walked walked = Walk(volume);
    std::vector<int16_t> lengths;
    for (const VolumeItem& item : walked.items) {
      if (item.kind == ItemKind::kBlock) lengths.push_back(item.length);
    }
    EXPECT_EQ(lengths, c.lengths);
    ASSERT_GE(walked.items.size(), 2u);
    // Even the empty file has its end marker, directly before the catalogue.
    EXPECT_EQ(walked.items[walked.items.size() - 2].kind, ItemKind::kEndOfFile);
    EXPECT_EQ(walked.items.back().kind, ItemKind::kCatalogue);
    size_t restored = 0;
    for (const Bytes& block : walked.blocks) restored += block.size();
    EXPECT_EQ(restored, c.size);
  }
}

// A file broken off right after its first block: the end-of-volume marker ends volume 1,
// volume 2 carries the same 152 entry bytes at 140 as a continuation, then the rest.
TEST(WorkedExample, FileBrokenOffBetweenVolumes) {
  Bytes data(20000);
  // The i / 300 term shifts the pattern every 300 bytes, so a block put back at the wrong place
  // would not match.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + i / 300);
  std::vector<FileEntry> list = {Entry("C:\\BIG.BIN", 20000)};
  Writing one;
  Writing two;
  two.table = one.table;
  VolumeHeader header1 = Header(1, 1, 20000);
  ASSERT_TRUE(PutVolumeHeader(&one.writer, MemorySink(&one.memory), &header1));
  ASSERT_TRUE(BeginFilePiece(&one.writer, &list[0], 1));
  ASSERT_TRUE(one.PutData(data, 0, kBlockSize));
  // No end-of-file marker comes first: that is how a reader tells a broken-off file from a
  // finished one.
  ASSERT_TRUE(PutEndOfVolume(&one.writer));
  VolumeHeader header2 = Header(2, 1, 20000);
  ASSERT_TRUE(PutVolumeHeader(&two.writer, MemorySink(&two.memory), &header2));
  // Needs list[0] as BeginFilePiece left it, because the continuation repeats the place of the
  // first record.
  ASSERT_TRUE(ContinueFilePiece(&two.writer, list[0]));
  ASSERT_TRUE(two.PutData(data, kBlockSize, data.size()));
  ASSERT_TRUE(PutEndOfFile(&two.writer));
  ASSERT_TRUE(PutCatalogue(&two.writer, 1, ListEntry, &list));
  ASSERT_TRUE(RewriteHeader(&two.writer, &header2));

  const Walked first = Walk(one.Written());
  EXPECT_EQ(Kinds(first), (std::vector<ItemKind>{ItemKind::kFileRecord, ItemKind::kBlock,
                                                 ItemKind::kEndOfVolume}));
  EXPECT_EQ(At<int32_t>(one.Written(), 30), 0);  // only the last volume points at a catalogue
  const Walked second = Walk(two.Written());
  EXPECT_EQ(Kinds(second), (std::vector<ItemKind>{ItemKind::kFileRecord, ItemKind::kBlock,
                                                  ItemKind::kEndOfFile, ItemKind::kCatalogue}));
  // Item 0 of both walks is read below, so an empty walk must stop the test here.
  ASSERT_FALSE(first.items.empty());
  ASSERT_FALSE(second.items.empty());
  const FileRecord& begins = first.items[0].record;
  const FileRecord& continues = second.items[0].record;
  EXPECT_EQ(uint16_t{continues.Continuation}, kPieceContinues);
  EXPECT_EQ(std::memcmp(&begins.Entry, &continues.Entry, kFileEntryStoredSize), 0);
  EXPECT_EQ(int32_t{continues.Entry.FirstRecordOffset}, 140);
  // The offset alone proves little, since the continuation stands at 140 on its own volume too;
  // disk 1 shows that it names the first record.
  EXPECT_EQ(uint16_t{continues.Entry.FirstRecordDisk}, 1);
  Bytes restored = first.blocks.at(0);
  restored.insert(restored.end(), second.blocks.at(0).begin(), second.blocks.at(0).end());
  EXPECT_EQ(restored, data);
}

// A catalogue of many entries goes in groups, each one whole write, in list order.
TEST(Catalogue, WrittenInGroupsOfEntries) {
  std::vector<FileEntry> list;
  for (int i = 0; i < 150; ++i) {
    list.push_back(Entry(("F" + std::to_string(i)).c_str(), 0));
    // No piece is written in this test, so the disk is filled in by hand.
    list.back().FirstRecordDisk = 1;
  }
  struct Counting {
    MemoryVolume memory;
    int writes = 0;
  };
  Bytes bytes(1 << 16);
  Counting counting{{bytes.data(), static_cast<uint32_t>(bytes.size()), 0, 0}};
  // The context is the whole Counting, so both callbacks unwrap it and pass its inner memory on to
  // the plain memory sink.
  ByteSink sink{&counting,
                [](void* c, const void* data, uint32_t n) {
                  auto* counted = static_cast<Counting*>(c);
                  ++counted->writes;
                  return MemorySink(&counted->memory).write(&counted->memory, data, n);
                },
                [](void* c, uint32_t offset) {
                  auto* counted = static_cast<Counting*>(c);
                  return MemorySink(&counted->memory).seek(&counted->memory, offset);
                }};
  VolumeHeader header = Header(1, 150, 0);
  VolumeWriter writer;
  ASSERT_TRUE(PutVolumeHeader(&writer, sink, &header));
  ASSERT_TRUE(PutCatalogue(&writer, 150, ListEntry, &list));
  EXPECT_EQ(counting.writes, 1 + 3);  // the header, then 64 + 64 + 22 entries
  // 140 + 150 * 152 = 22940 bytes.
  ASSERT_EQ(counting.memory.size, kVolumeHeaderSize + CatalogueSize(150));
  for (uint16_t i = 0; i < 150; ++i) {
    ASSERT_EQ(std::memcmp(bytes.data() + CatalogueEntryOffset(140, i), &list[i],
                          kFileEntryStoredSize), 0) << i;
  }
  // The buffer has room for this second catalogue, 22940 + 151 * 152 = 45892 of 65536 bytes, so
  // the failure comes from ListEntry's null and not from a full sink.
  EXPECT_FALSE(PutCatalogue(&writer, 151, ListEntry, &list));  // entry 150 is not there
}

}  // namespace
}  // namespace keepsake::format_test
