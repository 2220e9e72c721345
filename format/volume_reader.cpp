/*
 * Walks a volume as a small state machine: reader->at says what is due at reader->offset, and
 * ReadItem chooses its step by it. A record leads to a length word, a block to another length
 * word, and an end-of-file marker to the next record. An item that ends the reading goes through
 * Stop, which keeps a copy to give again. ReadVolumeHeader must come first, because the seeks and
 * the catalogue calls use the source and catalogue offset it sets.
 */
#include "format/volume_reader.h"

#include "format/catalogue.h"
#include "format/data_block.h"
#include "format/file_record.h"

namespace keepsake {

// Reads up to n bytes at the reader's offset: the count delivered, or -1 when the source
// failed (or claims more than it was asked for).
static int32_t Take(VolumeReader* reader, void* buffer, uint32_t n) {
  int32_t got = reader->source.read(reader->source.context, buffer, n);
  // On failure the offset stays where it was; a count above n is refused because the offset and
  // the callers' size checks rest on it.
  if (got < 0 || static_cast<uint32_t>(got) > n) return -1;
  reader->offset += static_cast<uint32_t>(got);
  return got;
}

// An item after which nothing more is read; ReadItem gives it again.
static void Stop(VolumeReader* reader, VolumeItem* item, ItemKind kind, uint32_t offset,
                 VolumeDamage damage = VolumeDamage::kNone) {
  *item = {};
  item->kind = kind;
  item->offset = offset;
  item->damage = damage;
  reader->at = ReaderAt::kEnd;
  reader->last = *item;
}

static void Damage(VolumeReader* reader, VolumeItem* item, uint32_t offset, int32_t got,
                   VolumeDamage cut) {
  // A negative count means the source failed, which outranks the caller's reason for a short read.
  Stop(reader, item, ItemKind::kDamage, offset, got < 0 ? VolumeDamage::kReadFailed : cut);
}

static void ReadRecord(VolumeReader* reader, VolumeItem* item) {
  const uint32_t at = reader->offset;
  // Tested before reading, or the catalogue's first entry would be taken for a FileRecord. An
  // offset of 0 or below never matches.
  if (reader->catalogueOffset > 0 && at == static_cast<uint32_t>(reader->catalogueOffset)) {
    Stop(reader, item, ItemKind::kCatalogue, at);
    return;
  }
  FileRecord record{};
  int32_t got = Take(reader, &record, kFileRecordSize);
  // The last data volume of a set whose catalogue went onto a disk of its own ends here.
  if (got == 0 && reader->at == ReaderAt::kNextRecord && reader->catalogueOffset == 0) {
    return Stop(reader, item, ItemKind::kVolumeEnd, at);
  }
  if (got != kFileRecordSize) return Damage(reader, item, at, got, VolumeDamage::kRecordCut);
  // Continuation 1 passes only at offset 140; at 500, say, the same word is damage.
  bool continues = record.Continuation == kPieceContinues && at == kFirstPieceOffset;
  if (record.Continuation != kPieceBegins && !continues) {
    return Stop(reader, item, ItemKind::kDamage, at, VolumeDamage::kContinuation);
  }
  record.Entry.Restore = 0;
  *item = {};
  item->kind = ItemKind::kFileRecord;
  item->offset = at;
  item->record = record;
  reader->at = ReaderAt::kLengthWord;
}

static void ReadLengthWord(VolumeReader* reader, VolumeItem* item, uint8_t* buffer) {
  const uint32_t at = reader->offset;
  // Preset to the value never written: a read that delivers nothing leaves no marker and
  // no block length behind.
  int16_t length = kNothingReadMarker;
  int32_t got = Take(reader, &length, kLengthWordSize);
  if (got != kLengthWordSize) return Damage(reader, item, at, got, VolumeDamage::kLengthWordCut);
  if (length == kEndOfVolumeMarker) {
    // The marker is the volume's last word: bytes behind it would be read by no one.
    if (reader->offset != reader->source.size(reader->source.context)) {
      return Stop(reader, item, ItemKind::kDamage, at, VolumeDamage::kBytesBehindEnd);
    }
    return Stop(reader, item, ItemKind::kEndOfVolume, at);
  }
  *item = {};
  item->offset = at;
  if (length == kEndOfFileMarker) {
    item->kind = ItemKind::kEndOfFile;
    // kNextRecord, unlike kRecord, lets ReadRecord accept a volume that ends here.
    reader->at = ReaderAt::kNextRecord;
    return;
  }
  if (!IsBlockLength(length)) {
    return Stop(reader, item, ItemKind::kDamage, at, VolumeDamage::kLengthWord);
  }
  // The length check above bounds this to 16388 bytes. L = -300 asks for 304, the sign playing no
  // part in the size.
  const uint32_t stored = PayloadSize(length) + kChecksumSize;
  got = Take(reader, buffer, stored);
  if (got != static_cast<int32_t>(stored)) {
    return Damage(reader, item, at, got, VolumeDamage::kBlockCut);
  }
  item->kind = ItemKind::kBlock;
  // The sign is kept for the caller, and reader->at stays kLengthWord because another length word
  // follows a block.
  item->length = length;
}

HeaderVerdict ReadVolumeHeader(VolumeReader* reader, ByteSource source, VolumeHeader* header) {
  *reader = {};
  reader->source = source;
  reader->at = ReaderAt::kRecord;
  int32_t got = Take(reader, header, kVolumeHeaderSize);
  if (got != kVolumeHeaderSize) {
    VolumeItem item;
    // The local item is dropped; the call is made for its effect on the reader, so that a later
    // ReadItem reports the header damage instead of reading on.
    Damage(reader, &item, 0, got, VolumeDamage::kHeaderCut);
    return got < 0 ? HeaderVerdict::kReadFailed : HeaderVerdict::kCut;
  }
  // Stored unchecked, so it may be negative or beyond the volume; ReadRecord and OpenCatalogue
  // test it before use.
  reader->catalogueOffset = header->CatalogueOffset;
  return JudgeVolumeHeader(*header);
}

void ReadItem(VolumeReader* reader, VolumeItem* item, uint8_t* buffer) {
  switch (reader->at) {
    case ReaderAt::kRecord:
    case ReaderAt::kNextRecord:
      return ReadRecord(reader, item);
    case ReaderAt::kLengthWord:
      return ReadLengthWord(reader, item, buffer);
    // Answers without reading, so the position among the entries is not disturbed.
    case ReaderAt::kEntries:
      *item = {};
      item->kind = ItemKind::kCatalogue;
      item->offset = static_cast<uint32_t>(reader->catalogueOffset);
      return;
    case ReaderAt::kEnd:
      *item = reader->last;
      return;
  }
}

// Moves the source and the reader to offset; false when the source cannot.
static bool MoveTo(VolumeReader* reader, uint32_t offset, ReaderAt at) {
  // A failed seek leaves the reader's offset and state as they were.
  if (!reader->source.seek(reader->source.context, offset)) return false;
  reader->offset = offset;
  reader->at = at;
  return true;
}

VolumeDamage SeekToRecord(VolumeReader* reader, int32_t offset) {
  const uint32_t size = reader->source.size(reader->source.context);
  // The signed comparison rejects negative offsets before the cast, and the 64-bit sum cannot
  // wrap. In a volume of 294 bytes, offset 140 just fits a record and 141 does not.
  if (offset < static_cast<int32_t>(kFirstPieceOffset) ||
      static_cast<uint64_t>(offset) + kFileRecordSize > size) {
    return VolumeDamage::kRecordOutside;
  }
  if (!MoveTo(reader, static_cast<uint32_t>(offset), ReaderAt::kRecord)) {
    return VolumeDamage::kReadFailed;
  }
  return VolumeDamage::kNone;
}

VolumeDamage SeekToLengthWord(VolumeReader* reader, uint32_t offset) {
  const uint32_t size = reader->source.size(reader->source.context);
  if (offset < kFirstPieceOffset || static_cast<uint64_t>(offset) + kLengthWordSize > size) {
    return VolumeDamage::kRecordOutside;
  }
  if (!MoveTo(reader, offset, ReaderAt::kLengthWord)) return VolumeDamage::kReadFailed;
  return VolumeDamage::kNone;
}

VolumeDamage OpenCatalogue(VolumeReader* reader, uint16_t count) {
  const uint32_t size = reader->source.size(reader->source.context);
  // Checks the room for all count entries at once; the offset is then known to be at least 140, so
  // the cast below keeps its value.
  if (!CatalogueFits(reader->catalogueOffset, count, size)) return VolumeDamage::kCatalogueOutside;
  if (!MoveTo(reader, static_cast<uint32_t>(reader->catalogueOffset), ReaderAt::kEntries)) {
    return VolumeDamage::kReadFailed;
  }
  return VolumeDamage::kNone;
}

VolumeDamage ReadCatalogueEntry(VolumeReader* reader, FileEntry* entry) {
  // Entries can be read only after OpenCatalogue. No count is kept here, so the caller must stop
  // after the number it opened with.
  if (reader->at != ReaderAt::kEntries) return VolumeDamage::kCatalogueOutside;
  int32_t got = Take(reader, entry, kFileEntryStoredSize);
  if (got < 0) return VolumeDamage::kReadFailed;
  if (got != kFileEntryStoredSize) return VolumeDamage::kEntryCut;
  entry->Restore = 0;
  // Even when the entry is judged unsound it is filled in, and the reader stands at the next one.
  return IsSoundCatalogueEntry(*entry) ? VolumeDamage::kNone : VolumeDamage::kEntryWithoutPiece;
}

}  // namespace keepsake
