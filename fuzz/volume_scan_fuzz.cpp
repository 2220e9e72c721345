// The resynchronising scan over any bytes, taken as disk 1 of a set and again as a disk of
// unknown number, its runs and records placed by a piece map with the catalogue it holds.
// Every item must lie inside the volume and behind the one before, each good block must
// decode, the scan must end, and every placement must fit the file it is placed in.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "codec/codec.h"
#include "format/memory_volume.h"
#include "inspect/piece_map.h"
#include "inspect/volume_scan.h"

namespace {

using namespace keepsake;

void Check(bool holds) {
  if (!holds) std::abort();
}

void ScanAll(std::vector<uint8_t>& bytes, uint16_t number, VolumeScan* scan, PieceMap* map) {
  const auto n = static_cast<uint32_t>(bytes.size());
  MemoryVolume memory{bytes.data(), n, n, 0};
  VolumeHeader header;
  BeginScan(scan, MemorySource(&memory), &header);
  scan->volumeNumber = number;
  RunTracker runs = StartRuns(number);
  auto decoded = std::make_unique<uint8_t[]>(kBlockSize);
  uint32_t last = 0;
  // Each item but the last covers at least a byte, so a volume has at most n + 2 items.
  for (uint64_t items = 0;; ++items) {
    Check(items <= uint64_t{n} + 2);
    ScanItem item;
    ScanNext(scan, &item, decoded.get());
    Check(item.offset >= last && uint64_t{item.offset} + item.size <= n);
    last = item.offset + item.size;
    if (item.kind == ScanKind::kBlock) Check(item.decoded >= 1 && item.decoded <= kBlockSize);
    if (item.kind == ScanKind::kRecord) AddRecord(map, number, item);
    if (FeedRun(&runs, item)) AddRun(map, runs.closed);
    if (item.kind == ScanKind::kEnd) break;
    if (item.kind != ScanKind::kCatalogue) continue;
    if (OpenCatalogue(&scan->reader, header.FileCount) != VolumeDamage::kNone) continue;
    for (uint16_t i = 0; i < header.FileCount; ++i) {
      FileEntry entry;
      if (ReadCatalogueEntry(&scan->reader, &entry) == VolumeDamage::kNone) AddCatalogueEntry(map, entry);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > UINT32_MAX) return 0;
  std::vector<uint8_t> bytes(data, data + size);
  auto scan = std::make_unique<VolumeScan>();
  PieceMap map;
  ScanAll(bytes, 1, scan.get(), &map);
  ScanAll(bytes, 0, scan.get(), &map);
  SettlePieces(&map);
  for (const SalvagedFile& file : map.files) {
    uint64_t covered = 0;
    for (const ByteRange& r : file.good) covered += r.to - r.from;
    for (const ByteRange& r : file.missing) covered += r.to - r.from;
    Check(covered == static_cast<uint64_t>(file.entry.Size));
  }
  for (const BlockRun& run : map.runs) {
    const Placement* placed = PlacementOf(map, run.volume, run.offset);
    if (placed == nullptr) continue;
    const KnownFile& known = map.known.at(placed->file);
    const uint64_t slots = (static_cast<uint64_t>(known.file.entry.Size) + kBlockSize - 1) / kBlockSize;
    Check(placed->slot + uint64_t{run.count} <= slots);
  }
  return 0;
}
