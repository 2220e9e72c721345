// A volume assembled from the records and the codec alone: two files on one disk, and the
// pieces of files whose sizes sit at block boundaries.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "codec/codec.h"
#include "format/catalogue.h"
#include "format/data_block.h"
#include "format/file_entry.h"
#include "format/file_record.h"
#include "format/volume_header.h"

namespace keepsake {
namespace {

using Bytes = std::vector<uint8_t>;

struct Volume {
  Bytes bytes;
  std::vector<uint32_t> table = std::vector<uint32_t>(4096, 0);

  void Append(const void* data, size_t n) {
    const auto* p = static_cast<const uint8_t*>(data);
    bytes.insert(bytes.end(), p, p + n);
  }

  // One file's piece: record, blocks, end-of-file marker; sets the entry as a backup does.
  void AppendFile(FileEntry* entry, const Bytes& data, uint16_t disk) {
    entry->FirstRecordOffset = static_cast<int32_t>(bytes.size());
    entry->FirstRecordDisk = disk;
    FileRecord record{};
    record.Continuation = kPieceBegins;
    record.Entry = *entry;
    Append(&record, kFileRecordSize);
    int32_t compressed = kFileRecordSize;
    for (size_t at = 0; at < data.size(); at += kBlockSize) {
      uint16_t n = static_cast<uint16_t>(std::min<size_t>(kBlockSize, data.size() - at));
      Bytes input(16388, 0);
      std::memcpy(input.data(), data.data() + at, n);
      Bytes block(16390, 0);
      int16_t length = CompressBlock(input.data(), n, block.data() + 2, table.data(), 4096);
      std::memcpy(block.data(), &length, 2);
      Append(block.data(), DataBlockSize(length));
      compressed += DataBlockSize(length);
    }
    Append(&kEndOfFileMarker, kMarkerSize);
    entry->CompressedSize = compressed + kMarkerSize;
  }
};

FileEntry Entry(const char* path, int32_t size) {
  FileEntry e{};
  std::strncpy(e.Path, path, kPathSize - 1);
  e.Date = (16 << 9) | (3 << 5) | 14;  // 14 March 1996
  e.Time = (10 << 11) | (30 << 5);
  e.Size = size;
  e.Attributes = 0x20;
  return e;
}

template <typename T>
T At(const Bytes& b, size_t offset) {
  T v;
  std::memcpy(&v, b.data() + offset, sizeof v);
  return v;
}

Bytes Slice(const Bytes& b, size_t offset, size_t n) {
  return Bytes(b.begin() + static_cast<long>(offset), b.begin() + static_cast<long>(offset + n));
}

TEST(WorkedExample, TwoFilesOnOneDiskGive790Bytes) {
  Bytes first;
  for (int i = 0; i < 7; ++i) {
    first.insert(first.end(), {'a', 'b', 'c'});
  }
  const Bytes second(25, 'a');
  std::vector<FileEntry> list = {Entry("C:\\DATA\\ABC.TXT", 21), Entry("C:\\DATA\\A.TXT", 25)};

  VolumeHeader header{};
  header.Magic1 = kMagic1;
  header.Magic2 = kMagic2;
  header.SessionId = 123456;
  header.FormatVersion = kFormatVersion;
  header.FileCount = 2;
  header.TotalSize = 46;
  header.VolumeNumber = 1;
  header.Reserved1 = 1;
  Volume v;
  v.Append(&header, kVolumeHeaderSize);
  v.AppendFile(&list[0], first, 1);
  v.AppendFile(&list[1], second, 1);
  header.CatalogueOffset = static_cast<int32_t>(v.bytes.size());
  for (const FileEntry& e : list) {
    v.Append(&e, kFileEntryStoredSize);
  }
  std::memcpy(v.bytes.data(), &header, kVolumeHeaderSize);
  const Bytes& b = v.bytes;

  ASSERT_EQ(b.size(), 790u);
  EXPECT_EQ(Slice(b, 0, 4), (Bytes{0x77, 0x65, 0x10, 0x72}));
  EXPECT_EQ(Slice(b, 8, 4), (Bytes{0x1C, 0x0C, 0, 0}));  // 3100
  EXPECT_EQ(At<uint16_t>(b, 22), 2);
  EXPECT_EQ(At<int32_t>(b, 24), 46);
  EXPECT_EQ(At<uint16_t>(b, 28), 1);
  EXPECT_EQ(Slice(b, 30, 4), (Bytes{0xE6, 0x01, 0, 0}));  // 486
  EXPECT_EQ(At<uint16_t>(b, 34), 1);

  struct Piece {
    size_t record;
    int32_t firstRecordOffset;
    Bytes block;
    size_t marker;
  };
  Bytes block1 = {0x11, 0x00, 0x80, 0x1F, 'a', 'b', 'c'};
  for (int i = 0; i < 6; ++i) {
    block1.insert(block1.end(), {0x30, 0x00});
  }
  block1.insert(block1.end(), {0x0C, 0x08, 0x00, 0x00});
  const Bytes block2 = {0x05, 0x00, 0x00, 0x80, 0x16, 0x00, 0x61, 0x61, 0x09, 0x00, 0x00};
  const std::vector<Piece> pieces = {{140, 140, block1, 317}, {319, 319, block2, 484}};
  for (const Piece& p : pieces) {
    SCOPED_TRACE(p.record);
    EXPECT_EQ(At<uint16_t>(b, p.record), kPieceBegins);
    EXPECT_EQ(At<int32_t>(b, p.record + 2 + offsetof(FileEntry, FirstRecordOffset)), p.firstRecordOffset);
    EXPECT_EQ(At<uint16_t>(b, p.record + 2 + offsetof(FileEntry, FirstRecordDisk)), 1);
    EXPECT_EQ(At<int32_t>(b, p.record + 2 + offsetof(FileEntry, CompressedSize)), 0);
    EXPECT_EQ(Slice(b, p.record + kFileRecordSize, p.block.size()), p.block);
    EXPECT_EQ(Slice(b, p.marker, 2), (Bytes{0, 0}));
  }
  EXPECT_EQ(CatalogueSize(2), 304u);
  const int32_t sizes[] = {179, 167};
  for (uint16_t i = 0; i < 2; ++i) {
    uint32_t entry = CatalogueEntryOffset(header.CatalogueOffset, i);
    EXPECT_EQ(At<int32_t>(b, entry + offsetof(FileEntry, CompressedSize)), sizes[i]);
    EXPECT_EQ(std::memcmp(b.data() + entry, list[i].Path, kPathSize), 0);
  }
}

// File sizes at the block boundaries: the data blocks of their pieces and CompressedSize.
TEST(WorkedExample, PiecesAtBlockBoundaries) {
  struct Case {
    size_t size;
    std::vector<int16_t> lengths;
    int32_t compressedSize;
  };
  const std::vector<Case> cases = {
      {0, {}, 156},
      {16384, {14}, 154 + 20 + 2},
      {16385, {14, -1}, 154 + 20 + 7 + 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    Volume v;
    FileEntry e = Entry("E.DAT", static_cast<int32_t>(c.size));
    v.AppendFile(&e, Bytes(c.size, 0), 1);
    const int32_t compressed = e.CompressedSize;  // a packed field binds to no reference
    EXPECT_EQ(compressed, c.compressedSize);
    ASSERT_EQ(v.bytes.size(), static_cast<size_t>(c.compressedSize));
    size_t at = kFileRecordSize;
    for (int16_t length : c.lengths) {
      EXPECT_EQ(At<int16_t>(v.bytes, at), length);
      at += DataBlockSize(length);
    }
    EXPECT_EQ(At<int16_t>(v.bytes, at), kEndOfFileMarker);
  }
}

}  // namespace
}  // namespace keepsake
