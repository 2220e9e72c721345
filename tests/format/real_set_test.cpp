// A real two-disk set made by the control's backup (the restore tests' committed fixture),
// written again by VolumeWriter alone from what VolumeReader reads out of it: the same
// bytes, volume for volume.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "format/data_block.h"
#include "format/file_record.h"
#include "format/memory_volume.h"
#include "tests/format/volumes.h"

namespace keepsake::format_test {
namespace {

Bytes Fixture(const std::string& name) {
  std::ifstream in(std::filesystem::path(KEEPSAKE_SET_FIXTURES) / name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

VolumeHeader HeaderOf(const Bytes& volume) {
  VolumeHeader header;
  std::memcpy(&header, volume.data(), kVolumeHeaderSize);
  return header;
}

// Volume 1: A.TXT whole, then the record of B.BIN and the end of the volume. Volume 2: the
// continuation of B.BIN, its data, the catalogue.
TEST(RealSet, WrittenAgainByteForByte) {
  const Bytes one = Fixture("good.001");
  const Bytes two = Fixture("good.002");
  ASSERT_EQ(one.size(), 583u);
  ASSERT_EQ(two.size(), 3606u);
  const Walked first = Walk(one);
  const Walked second = Walk(two);
  ASSERT_EQ(second.entries.size(), 2u);
  ASSERT_EQ(first.blocks.size(), 1u);
  ASSERT_EQ(second.blocks.size(), 1u);

  // The entries as a backup holds them before their first records are written.
  std::vector<FileEntry> list = second.entries;
  for (FileEntry& entry : list) {
    entry.FirstRecordOffset = 0;
    entry.FirstRecordDisk = 0;
    entry.CompressedSize = 0;
  }
  Writing w1;
  Writing w2;
  VolumeHeader header1 = HeaderOf(one);
  VolumeHeader header2 = HeaderOf(two);
  ASSERT_TRUE(PutVolumeHeader(&w1.writer, MemorySink(&w1.memory), &header1));
  ASSERT_TRUE(BeginFilePiece(&w1.writer, &list[0], 1));
  ASSERT_TRUE(w1.PutData(first.blocks[0], 0, first.blocks[0].size()));
  ASSERT_TRUE(PutEndOfFile(&w1.writer));
  list[0].CompressedSize = static_cast<int32_t>(w1.writer.offset - 140);
  ASSERT_TRUE(BeginFilePiece(&w1.writer, &list[1], 1));
  const uint32_t brokenOff = w1.writer.offset;
  ASSERT_TRUE(PutEndOfVolume(&w1.writer));
  EXPECT_EQ(w1.Written(), one);

  w2.table = w1.table;
  ASSERT_TRUE(PutVolumeHeader(&w2.writer, MemorySink(&w2.memory), &header2));
  ASSERT_TRUE(ContinueFilePiece(&w2.writer, list[1]));
  ASSERT_TRUE(w2.PutData(second.blocks[0], 0, second.blocks[0].size()));
  ASSERT_TRUE(PutEndOfFile(&w2.writer));
  // Both records, the block and the end-of-file marker; not the end-of-volume marker.
  list[1].CompressedSize =
      static_cast<int32_t>(brokenOff - list[1].FirstRecordOffset + w2.writer.offset - 140);
  ASSERT_TRUE(PutCatalogue(&w2.writer, 2, ListEntry, &list));
  ASSERT_TRUE(RewriteHeader(&w2.writer, &header2));
  EXPECT_EQ(int32_t{header2.CatalogueOffset}, 3302);
  EXPECT_EQ(w2.Written(), two);
}

}  // namespace
}  // namespace keepsake::format_test
