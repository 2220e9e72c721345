/*
 * Writes a volume front to back through Put, which keeps writer->offset in step with the sink.
 * That offset becomes the position stored in file entries and, through PutCatalogue, in the
 * header. RewriteHeader comes last, as the catalogue's place is unknown when the header is first
 * written.
 */
#include "format/volume_writer.h"

#include <cstring>

#include "format/data_block.h"
#include "format/file_record.h"

namespace keepsake {

static_assert(kCatalogueEntriesPerWrite * kFileEntryStoredSize <= kLargestWrite);

static bool Put(VolumeWriter* writer, const void* data, uint32_t n) {
  if (!writer->sink.write(writer->sink.context, data, n)) return false;
  writer->offset += n;
  return true;
}

static bool PutRecord(VolumeWriter* writer, uint16_t continuation, const FileEntry& entry) {
  FileRecord record{};
  record.Continuation = continuation;
  // Copies only the stored part, leaving the caller's Restore flag out.
  std::memcpy(&record.Entry, &entry, kFileEntryStoredSize);
  return Put(writer, &record, kFileRecordSize);
}

bool PutVolumeHeader(VolumeWriter* writer, ByteSink sink, VolumeHeader* header) {
  *writer = {sink, 0, 0};
  header->Magic1 = kMagic1;
  header->Magic2 = kMagic2;
  header->FormatVersion = kFormatVersion;
  // 0 tells a reader that no catalogue is named; it stands until RewriteHeader replaces it.
  header->CatalogueOffset = 0;
  header->Reserved1 = 1;
  header->Reserved2 = 0;
  return Put(writer, header, kVolumeHeaderSize);
}

bool BeginFilePiece(VolumeWriter* writer, FileEntry* entry, uint16_t disk) {
  // Set before the write so that the stored record carries its own position, and kept in the
  // caller's entry for later pieces and the catalogue.
  entry->FirstRecordOffset = static_cast<int32_t>(writer->offset);
  entry->FirstRecordDisk = disk;
  return PutRecord(writer, kPieceBegins, *entry);
}

bool ContinueFilePiece(VolumeWriter* writer, const FileEntry& entry) {
  return PutRecord(writer, kPieceContinues, entry);
}

bool PutBlock(VolumeWriter* writer, uint8_t* frame, int16_t length) {
  if (!IsBlockLength(length)) return false;
  std::memcpy(frame, &length, kLengthWordSize);
  return Put(writer, frame, DataBlockSize(length));
}

bool PutEndOfFile(VolumeWriter* writer) { return Put(writer, &kEndOfFileMarker, kMarkerSize); }

bool PutEndOfVolume(VolumeWriter* writer) { return Put(writer, &kEndOfVolumeMarker, kMarkerSize); }

bool PutCatalogue(VolumeWriter* writer, uint16_t count, CatalogueEntryAt entryAt, void* context) {
  writer->catalogueOffset = writer->offset;
  uint8_t group[kCatalogueEntriesPerWrite * kFileEntryStoredSize];
  uint32_t index = 0;
  while (index < count) {
    uint32_t filled = 0;
    // With 150 entries the groups are 64, 64 and 22, the last write being 3344 bytes. A count of 0
    // writes nothing and succeeds.
    for (; filled < kCatalogueEntriesPerWrite && index < count; ++filled, ++index) {
      const FileEntry* entry = entryAt(context, static_cast<uint16_t>(index));
      if (entry == nullptr) return false;
      std::memcpy(group + filled * kFileEntryStoredSize, entry, kFileEntryStoredSize);
    }
    if (!Put(writer, group, filled * kFileEntryStoredSize)) return false;
  }
  return true;
}

bool RewriteHeader(VolumeWriter* writer, VolumeHeader* header) {
  header->CatalogueOffset = static_cast<int32_t>(writer->catalogueOffset);
  // Afterwards the offset is 140, not the volume's end, so a further Put would overwrite the first
  // piece.
  if (!writer->sink.seek(writer->sink.context, 0)) return false;
  writer->offset = 0;
  return Put(writer, header, kVolumeHeaderSize);
}

}  // namespace keepsake
