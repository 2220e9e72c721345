#include "inspect/volume_scan.h"

#include <cstring>

#include "codec/codec.h"

namespace keepsake {

bool HasSoundSpareFields(const FileEntry& entry) {
  return entry.CompressedSize == 0 && entry.Reserved == 0 &&
         entry.Attributes == static_cast<int8_t>(entry.Attributes & 0xFF);
}

// A path of 1 to 127 characters and a size not below 0.
static bool NamesAFile(const FileEntry& entry) {
  const void* end = std::memchr(entry.Path, 0, kPathSize);
  return end != nullptr && end != entry.Path && entry.Size >= 0;
}

bool IsPlausibleRecord(const FileRecord& record, uint32_t offset, uint16_t volumeNumber) {
  const FileEntry& entry = record.Entry;
  if (!NamesAFile(entry) || entry.FirstRecordDisk == 0 ||
      entry.FirstRecordOffset < static_cast<int32_t>(kFirstPieceOffset)) {
    return false;
  }
  if (record.Continuation == kPieceBegins) {
    return entry.FirstRecordOffset == static_cast<int64_t>(offset) &&
           (volumeNumber == 0 || entry.FirstRecordDisk == volumeNumber);
  }
  return record.Continuation == kPieceContinues && offset == kFirstPieceOffset &&
         (volumeNumber == 0 || entry.FirstRecordDisk < volumeNumber);
}

bool IsMisplacedFirstRecord(const FileRecord& record, uint32_t offset, uint16_t volumeNumber, bool diskProven) {
  const FileEntry& entry = record.Entry;
  if (volumeNumber == 0 || record.Continuation != kPieceBegins || !NamesAFile(entry)) return false;
  const bool disk = entry.FirstRecordDisk == volumeNumber;
  const bool here = entry.FirstRecordOffset == static_cast<int64_t>(offset);
  if (disk && here) return false;
  if (!diskProven || offset == kFirstPieceOffset) return disk || (diskProven && volumeNumber == 1);
  return disk || here;
}

// A first record's disk strays from the scan's only where the header names the scan's disk too.
static bool Misplaced(const VolumeScan* scan, const FileRecord& record, uint32_t at) {
  return IsMisplacedFirstRecord(record, at, scan->volumeNumber, scan->volumeNumber == scan->headerNumber);
}

// Makes bytes [at, at + n) of the volume stand in the window (n at most a block's frame),
// reading in pieces the reader's size. False when nothing at at can be read; the bytes
// beyond the end of the volume, or beyond a read that failed, are simply not there
// (windowStart + windowLength tells).
static bool Window(VolumeScan* scan, uint32_t at, uint32_t n) {
  const uint64_t want = static_cast<uint64_t>(at) + n;
  if (at >= scan->windowStart &&
      (want <= static_cast<uint64_t>(scan->windowStart) + scan->windowLength ||
       scan->windowStart + scan->windowLength == scan->readable)) {
    return true;
  }
  if (at >= scan->readable) return false;
  const ByteSource& source = scan->reader.source;
  if (!source.seek(source.context, at)) return false;
  scan->windowStart = at;
  scan->windowLength = 0;
  while (scan->windowLength < kScanWindowSize && at + scan->windowLength < scan->readable) {
    uint32_t ask = kScanWindowSize - scan->windowLength;
    if (ask > kLargestRead) ask = kLargestRead;
    int32_t got = source.read(source.context, scan->window + scan->windowLength, ask);
    // A read that fails ends what can be read: a cut or broken file still gives the bytes
    // before the break, and the search does not ask for those behind it again.
    if (got < 0 || static_cast<uint32_t>(got) > ask) {
      scan->readable = at + scan->windowLength;
      return scan->windowLength > 0;
    }
    if (got == 0) break;
    scan->windowLength += static_cast<uint32_t>(got);
  }
  return true;
}

// Bytes of the window from at on (0 when at lies beyond it).
static uint32_t Held(const VolumeScan* scan, uint32_t at) {
  const uint32_t end = scan->windowStart + scan->windowLength;
  return at < scan->windowStart || at >= end ? 0 : end - at;
}

static bool RecordAt(VolumeScan* scan, uint32_t at) {
  if (Held(scan, at) < kFileRecordSize) return false;
  FileRecord record;
  std::memcpy(&record, scan->window + (at - scan->windowStart), kFileRecordSize);
  return IsPlausibleRecord(record, at, scan->volumeNumber);
}

// A record where the walk puts one: plausible, or a first record whose place fields strayed.
static bool RecordInPlaceAt(VolumeScan* scan, uint32_t at) {
  if (Held(scan, at) < kFileRecordSize) return false;
  FileRecord record;
  std::memcpy(&record, scan->window + (at - scan->windowStart), kFileRecordSize);
  return IsPlausibleRecord(record, at, scan->volumeNumber) || Misplaced(scan, record, at);
}

static bool BlockAt(VolumeScan* scan, uint32_t at, bool chained);

// Whether the item at at may follow a block that the search found: a block that decodes,
// an end-of-file marker before a record, the catalogue or the end, or an end-of-volume
// marker at the end. Zeros, say, decode as blocks of zeros whose checksum is 0 just as
// often as not; the item behind them tells them from data.
static bool FollowsBlock(VolumeScan* scan, uint32_t at) {
  if (Held(scan, at) < kLengthWordSize) return false;
  int16_t word;
  std::memcpy(&word, scan->window + (at - scan->windowStart), kLengthWordSize);
  const uint32_t next = at + kMarkerSize;
  if (word == kEndOfFileMarker) {
    return next == scan->size || static_cast<int64_t>(next) == scan->catalogueOffset ||
           RecordAt(scan, next);
  }
  if (word == kEndOfVolumeMarker) return next == scan->size;
  return BlockAt(scan, at, false);
}

// A block whose checksum passes at at; when chained, also followed by a fitting item.
static bool BlockAt(VolumeScan* scan, uint32_t at, bool chained) {
  const uint32_t held = Held(scan, at);
  if (held < kLengthWordSize) return false;
  const uint8_t* bytes = scan->window + (at - scan->windowStart);
  int16_t length;
  std::memcpy(&length, bytes, kLengthWordSize);
  if (!IsBlockLength(length) || DataBlockSize(length) > held ||
      DecodeBlock(bytes + kLengthWordSize, length, scan->scratch) == 0) {
    return false;
  }
  return !chained || FollowsBlock(scan, at + DataBlockSize(length));
}

// Whether test holds of the bytes at at; the source is put back where the reader left it.
static bool Peek(VolumeScan* scan, uint32_t at, bool (*test)(VolumeScan*, uint32_t)) {
  bool found = (Window(scan, at, 2 * kLargestWrite) || at >= scan->size) && test(scan, at);
  const ByteSource& source = scan->reader.source;
  return source.seek(source.context, scan->reader.offset) && found;
}

// Whether a block that does not decode may end at at: its length word is then believed
// only when what follows is what may follow a block (also a second such block with a
// fitting item behind it), or the volume ends there. A damaged length word points into
// the middle of other items, where nothing fits.
static bool FitsBehindBadBlock(VolumeScan* scan, uint32_t at) {
  if (at == scan->size || FollowsBlock(scan, at)) return true;
  if (Held(scan, at) < kLengthWordSize) return false;
  int16_t length;
  std::memcpy(&length, scan->window + (at - scan->windowStart), kLengthWordSize);
  const uint64_t next = static_cast<uint64_t>(at) + DataBlockSize(length);
  return IsBlockLength(length) && next <= scan->size &&
         (next == scan->size || FollowsBlock(scan, static_cast<uint32_t>(next)));
}

static void Give(ScanItem* item, ScanKind kind, uint32_t offset, uint32_t size) {
  *item = {};
  item->kind = kind;
  item->offset = offset;
  item->size = size;
}

// The volume holds nothing more to read from `from` on (up to where it ends).
static void LoseRest(VolumeScan* scan, ScanItem* item, uint32_t from, uint32_t to, ScanKind ending) {
  scan->ended = true;
  scan->ending = ending;
  if (to > from) return Give(item, ScanKind::kLost, from, to - from);
  scan->ending = ScanKind::kEnd;
  Give(item, ending, from, 0);
}

// Searches from + 1 onward for the first plausible record or sound block and leaves the
// reader before it; from up to there is lost.
static void Resync(VolumeScan* scan, ScanItem* item, uint32_t from) {
  const bool toCatalogue =
      scan->catalogueOffset > 0 && static_cast<uint32_t>(scan->catalogueOffset) > from;
  const uint32_t stop = toCatalogue ? static_cast<uint32_t>(scan->catalogueOffset) : scan->size;
  for (uint32_t at = from + 1; at + kLengthWordSize <= stop; ++at) {
    if (!Window(scan, at, 2 * kLargestWrite)) break;
    if (RecordAt(scan, at)) {
      if (SeekToRecord(&scan->reader, static_cast<int32_t>(at)) != VolumeDamage::kNone) break;
      return Give(item, ScanKind::kLost, from, at - from);
    }
    if (BlockAt(scan, at, true)) {
      if (SeekToLengthWord(&scan->reader, at) != VolumeDamage::kNone) break;
      return Give(item, ScanKind::kLost, from, at - from);
    }
  }
  LoseRest(scan, item, from, stop, toCatalogue ? ScanKind::kCatalogue : ScanKind::kEnd);
}

HeaderVerdict BeginScan(VolumeScan* scan, ByteSource source, VolumeHeader* header) {
  HeaderVerdict verdict = ReadVolumeHeader(&scan->reader, source, header);
  scan->size = source.size(source.context);
  scan->readable = scan->size;
  scan->ended = verdict == HeaderVerdict::kCut || verdict == HeaderVerdict::kReadFailed;
  scan->ending = ScanKind::kEnd;
  const bool sound = verdict == HeaderVerdict::kSound;
  scan->volumeNumber = sound ? header->VolumeNumber : 0;
  scan->headerNumber = scan->volumeNumber;
  const bool inside = header->CatalogueOffset >= kFirstPieceOffset &&
                      static_cast<uint32_t>(header->CatalogueOffset) <= scan->size;
  scan->catalogueOffset = sound && inside ? header->CatalogueOffset : 0;
  scan->reader.catalogueOffset = scan->catalogueOffset;
  scan->windowStart = 0;
  scan->windowLength = 0;
  return verdict;
}

void ScanNext(VolumeScan* scan, ScanItem* item, uint8_t* decoded) {
  if (scan->ended) {
    Give(item, scan->ending, scan->ending == ScanKind::kEnd ? scan->size
                                                           : static_cast<uint32_t>(scan->catalogueOffset), 0);
    scan->ending = ScanKind::kEnd;
    return;
  }
  VolumeItem read;
  ReadItem(&scan->reader, &read, scan->payload);
  const uint32_t at = read.offset;
  switch (read.kind) {
    case ItemKind::kFileRecord: {
      const bool misplaced = !IsPlausibleRecord(read.record, at, scan->volumeNumber);
      if (misplaced && !Misplaced(scan, read.record, at)) return Resync(scan, item, at);
      Give(item, ScanKind::kRecord, at, kFileRecordSize);
      item->record = read.record;
      item->misplaced = misplaced;
      if (misplaced) {
        item->record.Entry.FirstRecordOffset = static_cast<int32_t>(at);
        item->record.Entry.FirstRecordDisk = scan->volumeNumber;
      }
      return;
    }
    case ItemKind::kBlock: {
      uint16_t n = DecodeBlock(scan->payload, read.length, decoded);
      if (n == 0 && !Peek(scan, at + DataBlockSize(read.length), FitsBehindBadBlock)) {
        return Resync(scan, item, at);
      }
      Give(item, n != 0 ? ScanKind::kBlock : ScanKind::kBadBlock, at, DataBlockSize(read.length));
      item->length = read.length;
      item->decoded = n;
      return;
    }
    case ItemKind::kEndOfFile: {
      const uint32_t next = at + kMarkerSize;
      if (next != scan->size && static_cast<int64_t>(next) != scan->catalogueOffset &&
          !Peek(scan, next, RecordInPlaceAt)) {
        return Resync(scan, item, at);
      }
      return Give(item, ScanKind::kEndOfFile, at, kMarkerSize);
    }
    case ItemKind::kEndOfVolume:  // the reader gives it only as the volume's last word
      scan->ended = true;
      return Give(item, ScanKind::kEndOfVolume, at, kMarkerSize);
    case ItemKind::kVolumeEnd:
      return LoseRest(scan, item, at, at, ScanKind::kEnd);
    case ItemKind::kCatalogue:
      scan->ended = true;
      return Give(item, ScanKind::kCatalogue, at, 0);
    case ItemKind::kDamage:
      if (read.damage == VolumeDamage::kReadFailed) {
        return LoseRest(scan, item, at, scan->size, ScanKind::kEnd);
      }
      return Resync(scan, item, at);
  }
}

}  // namespace keepsake
