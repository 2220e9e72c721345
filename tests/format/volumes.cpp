// volumes.cpp: volumes for the format's tests, written and walked through the format alone.
#include "tests/format/volumes.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "codec/codec.h"
#include "format/data_block.h"
#include "format/memory_volume.h"

namespace keepsake::format_test {

// Builds whole volumes in memory and reads them back item by item. PutData cuts a stretch into
// blocks, compresses them and hands them to the writer; OneVolumeSet and SpannedSet call it
// between a file's record and its end marker, then write the catalogue and rewrite the header.
// Both change the caller's list as they go, and a CompressedSize must be in place before the
// catalogue is written from it. The hash table in Writing lives on between blocks, so SpannedSet
// hands it from volume to volume. Walk goes the other way, from bytes to items, decoded blocks and
// entries.
bool Writing::PutData(const Bytes& data, size_t from, size_t to) {
  for (size_t at = from; at < to; at += kBlockSize) {
    auto n = static_cast<uint16_t>(std::min<size_t>(kBlockSize, to - at));
    Bytes input(kBlockSize + kChecksumSize, 0);
    std::memcpy(input.data(), data.data() + at, n);
    // The coded bytes start kLengthWordSize into the frame, since a block opens with its length
    // word.
    Bytes frame(kLargestWrite, 0);
    int16_t length = CompressBlock(input.data(), n, frame.data() + kLengthWordSize, table.data(),
                                   static_cast<uint16_t>(table.size()));
    if (!PutBlock(&writer, frame.data(), length)) return false;
  }
  return true;
}

Bytes Writing::Written() const { return Bytes(bytes.begin(), bytes.begin() + memory.size); }

Bytes Noise(size_t n, uint32_t seed) {
  Bytes bytes(n);
  for (uint8_t& b : bytes) {
    // The sum wraps at 32 bits and bits 16 to 23 are taken, as the low bits of such a generator
    // repeat soon. Seed 1 gives 1103527590, so the first byte is 198.
    seed = seed * 1103515245 + 12345;
    b = static_cast<uint8_t>(seed >> 16);
  }
  return bytes;
}

FileEntry Entry(const char* path, int32_t size) {
  FileEntry e{};
  // The entry starts zeroed and the copy stops one short, so a path that is too long is cut but
  // still ends in a zero.
  std::strncpy(e.Path, path, kPathSize - 1);
  e.Date = (16 << 9) | (3 << 5) | 14;  // 14 March 1996
  // Hours stand above bit 11 and minutes above bit 5, so this is 10:30:00.
  e.Time = (10 << 11) | (30 << 5);
  e.Size = size;
  e.Attributes = 0x20;
  return e;
}

VolumeHeader Header(uint16_t number, uint16_t fileCount, int32_t totalSize) {
  VolumeHeader header{};
  header.SessionId = 123456;
  header.CreationDate = {14, 3, 1996, 4};
  header.CreationTime = {9, 30, 0, 0};
  header.FileCount = fileCount;
  header.TotalSize = totalSize;
  header.VolumeNumber = number;
  return header;
}

// A null past the end is what makes PutCatalogue fail when it asks for more entries than the list
// has.
const FileEntry* ListEntry(void* list, uint16_t index) {
  auto* entries = static_cast<std::vector<FileEntry>*>(list);
  return index < entries->size() ? &(*entries)[index] : nullptr;
}

// The list needs an entry for each file, in the same order, and capacity must not exceed the 1 <<
// 20 bytes that Writing holds.
Bytes OneVolumeSet(std::vector<FileEntry>* list, const std::vector<Bytes>& files,
                   uint32_t capacity) {
  int32_t total = 0;
  for (const FileEntry& e : *list) total += e.Size;
  VolumeHeader header = Header(1, static_cast<uint16_t>(list->size()), total);
  Writing w;
  w.memory.capacity = capacity;
  bool written = PutVolumeHeader(&w.writer, MemorySink(&w.memory), &header);
  for (size_t i = 0; i < files.size() && written; ++i) {
    FileEntry& entry = (*list)[i];
    uint32_t start = w.writer.offset;
    written = BeginFilePiece(&w.writer, &entry, 1) && w.PutData(files[i], 0, files[i].size()) &&
              PutEndOfFile(&w.writer);
    // Set only now, so the record already on the volume keeps 0 and the catalogue gets the real
    // size.
    entry.CompressedSize = static_cast<int32_t>(w.writer.offset - start);
  }
  const auto count = static_cast<uint16_t>(list->size());
  written = written && PutCatalogue(&w.writer, count, ListEntry, list) &&
            RewriteHeader(&w.writer, &header);
  return written ? w.Written() : Bytes{};
}

std::vector<Bytes> SpannedSet(std::vector<FileEntry>* list, const std::vector<Bytes>& files,
                              int blocksPerVolume, bool toTheBrim) {
  int32_t total = 0;
  for (const FileEntry& e : *list) total += e.Size;
  const auto count = static_cast<uint16_t>(list->size());
  std::vector<Bytes> volumes;
  uint16_t disk = 1;
  VolumeHeader header = Header(disk, count, total);
  auto w = std::make_unique<Writing>();
  PutVolumeHeader(&w->writer, MemorySink(&w->memory), &header);
  int blocks = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    FileEntry& entry = (*list)[i];
    uint32_t start = w->writer.offset;
    int32_t compressed = 0;
    auto nextVolume = [&] {
      // Measured before the end-of-volume marker goes out, so the marker is not counted.
      compressed += static_cast<int32_t>(w->writer.offset - start);
      PutEndOfVolume(&w->writer);
      volumes.push_back(w->Written());
      std::vector<uint32_t> table = w->table;
      w = std::make_unique<Writing>();
      w->table = table;
      header = Header(++disk, count, total);
      PutVolumeHeader(&w->writer, MemorySink(&w->memory), &header);
      // Taken behind the new header but before the continuation record, which does count towards
      // CompressedSize.
      start = w->writer.offset;
      ContinueFilePiece(&w->writer, entry);
      blocks = 0;
    };
    BeginFilePiece(&w->writer, &entry, disk);
    for (size_t at = 0; at < files[i].size(); at += kBlockSize) {
      // Asked before a block, not after it, so a full volume can still take a file's end marker
      // and the next file's record.
      if (blocks == blocksPerVolume) nextVolume();
      w->PutData(files[i], at, std::min(at + kBlockSize, files[i].size()));
      ++blocks;
    }
    if (toTheBrim && blocks == blocksPerVolume) nextVolume();
    PutEndOfFile(&w->writer);
    entry.CompressedSize = compressed + static_cast<int32_t>(w->writer.offset - start);
  }
  PutCatalogue(&w->writer, count, ListEntry, list);
  RewriteHeader(&w->writer, &header);
  volumes.push_back(w->Written());
  return volumes;
}

std::vector<Bytes> WorkedFiles() {
  Bytes abc;
  for (int i = 0; i < 7; ++i) abc.insert(abc.end(), {'a', 'b', 'c'});
  return {abc, Bytes(25, 'a')};
}

Bytes WorkedVolume(std::vector<FileEntry>* list) {
  *list = {Entry("C:\\DATA\\ABC.TXT", 21), Entry("C:\\DATA\\A.TXT", 25)};
  return OneVolumeSet(list, WorkedFiles());
}

Walked Walk(const Bytes& volume) {
  // MemoryVolume wants writable bytes, hence the copy; it outlives the walk, and the result owns
  // its data.
  Bytes bytes = volume;
  MemoryVolume memory{bytes.data(), static_cast<uint32_t>(bytes.size()),
                      static_cast<uint32_t>(bytes.size()), 0};
  return Walk(MemorySource(&memory));
}

Walked Walk(ByteSource source) {
  Walked walked;
  VolumeReader reader;
  VolumeHeader header;
  walked.header = ReadVolumeHeader(&reader, source, &header);
  // Other verdicts than these two do not stop the walk, and the caller finds them in
  // walked.header.
  if (walked.header == HeaderVerdict::kCut || walked.header == HeaderVerdict::kReadFailed) {
    return walked;
  }
  Bytes buffer(kLargestRead);
  for (;;) {
    VolumeItem item;
    ReadItem(&reader, &item, buffer.data());
    walked.items.push_back(item);
    if (item.kind == ItemKind::kBlock) {
      Bytes decoded(kBlockSize);
      decoded.resize(DecodeBlock(buffer.data(), item.length, decoded.data()));
      walked.blocks.push_back(decoded);
    } else if (item.kind != ItemKind::kFileRecord && item.kind != ItemKind::kEndOfFile) {
      break;
    }
  }
  if (header.CatalogueOffset == 0) return walked;
  walked.catalogueAt = static_cast<uint32_t>(header.CatalogueOffset);
  walked.catalogue = OpenCatalogue(&reader, header.FileCount);
  for (uint16_t i = 0; i < header.FileCount && walked.catalogue == VolumeDamage::kNone; ++i) {
    // Noted before the read, so after a bad entry this still points at its start. The bad entry
    // itself is kept in entries too.
    walked.catalogueAt = reader.offset;
    FileEntry entry;
    walked.catalogue = ReadCatalogueEntry(&reader, &entry);
    walked.entries.push_back(entry);
  }
  return walked;
}

}  // namespace keepsake::format_test
