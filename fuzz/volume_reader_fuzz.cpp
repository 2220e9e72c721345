// VolumeReader over any bytes: the header, every item with each block decoded, the
// catalogue, and a seek to the first record of the first entries. The bytes stand in a
// buffer of exactly their size and each block goes into one of exactly kLargestRead bytes,
// so a read beyond either is seen; every item must lie inside the volume.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "codec/codec.h"
#include "format/catalogue.h"
#include "format/data_block.h"
#include "format/file_record.h"
#include "format/memory_volume.h"
#include "format/volume_reader.h"

namespace {

using namespace keepsake;

// Entries whose first record is sought and read on from.
constexpr uint16_t kEntriesSought = 8;

void Check(bool holds) {
  if (!holds) std::abort();
}

// Reads items up to the one that ends the reading; each must lie inside the volume and be
// given again once the reading has ended.
void ReadItems(VolumeReader* reader, uint32_t size, uint8_t* buffer, uint8_t* decoded) {
  for (;;) {
    VolumeItem item;
    ReadItem(reader, &item, buffer);
    Check(item.offset <= size);
    switch (item.kind) {
      case ItemKind::kFileRecord:
        Check(item.offset + kFileRecordSize <= size);
        Check(item.record.Continuation == kPieceBegins || item.offset == kFirstPieceOffset);
        continue;
      case ItemKind::kBlock:
        Check(IsBlockLength(item.length) && item.offset + DataBlockSize(item.length) <= size);
        Check(DecodeBlock(buffer, item.length, decoded) <= kBlockSize);
        continue;
      case ItemKind::kEndOfFile:
        continue;
      case ItemKind::kEndOfVolume:
      case ItemKind::kVolumeEnd:
      case ItemKind::kCatalogue:
      case ItemKind::kDamage: {
        // An end-of-volume marker fills the volume's last 2 bytes; kVolumeEnd stands at its end.
        Check(item.kind != ItemKind::kEndOfVolume || item.offset + kMarkerSize == size);
        Check(item.kind != ItemKind::kVolumeEnd || item.offset == size);
        VolumeItem again;
        ReadItem(reader, &again, buffer);
        Check(again.kind == item.kind && again.offset == item.offset &&
              again.damage == item.damage);
        return;
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > UINT32_MAX) return 0;
  std::vector<uint8_t> bytes(data, data + size);
  const auto n = static_cast<uint32_t>(size);
  MemoryVolume memory{bytes.data(), n, n, 0};
  VolumeReader reader;
  VolumeHeader header;
  HeaderVerdict verdict = ReadVolumeHeader(&reader, MemorySource(&memory), &header);
  auto buffer = std::make_unique<uint8_t[]>(kLargestRead);
  auto decoded = std::make_unique<uint8_t[]>(kBlockSize);
  if (verdict == HeaderVerdict::kCut) {
    Check(size < kVolumeHeaderSize);
    VolumeItem item;
    ReadItem(&reader, &item, buffer.get());
    Check(item.kind == ItemKind::kDamage && item.damage == VolumeDamage::kHeaderCut);
    return 0;
  }
  ReadItems(&reader, n, buffer.get(), decoded.get());

  if (OpenCatalogue(&reader, header.FileCount) != VolumeDamage::kNone) return 0;
  Check(CatalogueFits(header.CatalogueOffset, header.FileCount, n));
  std::vector<FileEntry> entries(header.FileCount);
  for (FileEntry& entry : entries) {
    if (ReadCatalogueEntry(&reader, &entry) != VolumeDamage::kNone) break;
    Check(IsSoundCatalogueEntry(entry));
  }
  for (uint16_t i = 0; i < header.FileCount && i < kEntriesSought; ++i) {
    if (SeekToRecord(&reader, entries[i].FirstRecordOffset) == VolumeDamage::kNone) {
      ReadItems(&reader, n, buffer.get(), decoded.get());
    }
  }
  return 0;
}
