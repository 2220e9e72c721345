// volume_reader.h: reads a volume, item by item, from a byte source, trusting nothing.
//
// A volume is read as the writer lays it out (volume_writer.h): the header, then items
// from offset 140 on: FileRecords, DataBlocks and markers, up to an end-of-volume marker
// or, on the last volume, up to the catalogue.
//
// Contract
//   Every count, length and offset that the bytes give is checked before it is used; no
//   read asks for more than kLargestRead bytes or writes past the buffer it is given. A
//   volume that breaks a rule is a result (a HeaderVerdict or a VolumeDamage with the
//   offset of the item that breaks it), never a crash. Nothing is allocated.
//
//   Items: a FileRecord is judged by its Continuation word: 0 (the file begins) anywhere,
//   1 (it continues from the previous volume) only at offset 140, as the first piece;
//   whether the previous volume did break the file off is the caller's to know. The
//   length word behind a record or a block is read into a word preset to 32766, a value
//   never written: a read that delivers nothing leaves it standing. The word is 0 (end of
//   file: a record or the catalogue follows), 0x7FFF (end of volume: nothing more is
//   read) or a block length, 1 to 16384 or -16384 to -1 (IsBlockLength); anything else is
//   damage and no payload is read for it. A block's |L| payload bytes and 4 checksum bytes
//   go into the caller's buffer; decoding them (DecodeBlock) is the caller's. Where a
//   record is due at the header's CatalogueOffset, the data is over: the catalogue
//   follows.
//
//   Ends: an end-of-volume marker must be the volume's last 2 bytes (the source's size
//   tells); with any byte behind it, it is damage (kBytesBehindEnd at the marker). A
//   volume whose header names no catalogue (CatalogueOffset 0) may end right behind an
//   end-of-file marker, where the next record is due, with nothing left: kVolumeEnd, the
//   sound end of a set's last data volume when its catalogue went onto a disk of its own
//   (and of an unfinished set's last volume). 1 to 153 bytes left there, 0 bytes left at
//   offset 140, or 0 bytes left before a CatalogueOffset that lies further on, is
//   kRecordCut.
//
//   After an end-of-volume marker, the volume's end, the catalogue, or damage, ReadItem
//   gives the same item again and reads nothing more. SeekToRecord and OpenCatalogue start
//   reading afresh.
#pragma once

#include <cstdint>

#include "format/byte_stream.h"
#include "format/file_entry.h"
#include "format/file_record.h"
#include "format/header_check.h"
#include "format/volume_header.h"

namespace keepsake {

enum class VolumeDamage : uint8_t {
  kNone,
  kReadFailed,         // the source failed
  kHeaderCut,          // fewer than 140 bytes: no item can be read
  kRecordCut,          // fewer than 154 bytes where a FileRecord is due
  kContinuation,       // a Continuation word other than 0, or 1 away from offset 140
  kLengthWordCut,      // fewer than 2 bytes where a length word is due (nothing read: 32766)
  kLengthWord,         // a length word that is no marker and no block length (32766 too)
  kBlockCut,           // fewer than |L| + 4 bytes behind a block's length word
  kRecordOutside,      // a record or length word offset outside the volume's data
  kCatalogueOutside,   // the catalogue's offset or count does not fit the volume
  kEntryCut,           // fewer than 152 bytes where a catalogue entry is due
  kEntryWithoutPiece,  // a catalogue entry with data but FirstRecordDisk 0
  kBytesBehindEnd,     // bytes behind an end-of-volume marker, which must end the volume
};

enum class ItemKind : uint8_t {
  kFileRecord,   // record: the piece's FileRecord (Entry.Restore 0)
  kBlock,        // length: the block's L; its payload and checksum are in the buffer
  kEndOfFile,
  kEndOfVolume,  // the marker, as the volume's last 2 bytes
  kVolumeEnd,    // the volume ends behind an end-of-file marker (no catalogue named)
  kCatalogue,    // the data is over; OpenCatalogue reads on
  kDamage,       // damage: what is wrong at offset
};

struct VolumeItem {
  ItemKind kind;
  uint32_t offset;  // where the item (or the damaged one) begins in the volume
  VolumeDamage damage;
  FileRecord record;
  int16_t length;
};

// What stands at the reader's offset; kNextRecord: a record behind an end-of-file marker,
// or the volume's end.
enum class ReaderAt : uint8_t { kRecord, kNextRecord, kLengthWord, kEnd, kEntries };

struct VolumeReader {
  ByteSource source;
  uint32_t offset;          // where the next read begins
  int32_t catalogueOffset;  // from the header; 0 when the volume has no catalogue
  ReaderAt at;
  VolumeItem last;          // at kEnd: the item that ended the reading, given again
};

// Reads the 140 header bytes at the source's current offset, the start of the volume,
// into *header, and readies the reader for the items from offset 140. kReadFailed or kCut
// when the header could not be read whole; otherwise JudgeVolumeHeader(*header): magic
// and version. Items can be read whatever the verdict.
HeaderVerdict ReadVolumeHeader(VolumeReader* reader, ByteSource source, VolumeHeader* header);

// Reads the next item into *item. buffer has room for kLargestRead bytes.
void ReadItem(VolumeReader* reader, VolumeItem* item, uint8_t* buffer);

// Moves to the FileRecord at offset (a catalogue entry's FirstRecordOffset), which must
// lie behind the header with a whole record before the end of the volume:
// kRecordOutside, or kReadFailed when the source cannot seek; else kNone and ReadItem
// reads the record next.
VolumeDamage SeekToRecord(VolumeReader* reader, int32_t offset);

// Moves to the length word at offset (behind a record or a block that a scan found),
// which must lie behind the header with a whole word before the end of the volume:
// kRecordOutside, or kReadFailed when the source cannot seek; else kNone and ReadItem
// reads the length word next.
VolumeDamage SeekToLengthWord(VolumeReader* reader, uint32_t offset);

// Moves to the catalogue of count entries at the header's CatalogueOffset (given by
// ReadVolumeHeader) after checking that it fits the volume (CatalogueFits):
// kCatalogueOutside, kReadFailed, or kNone.
VolumeDamage OpenCatalogue(VolumeReader* reader, uint16_t count);

// Reads the next catalogue entry's 152 bytes into *entry (Restore 0) and judges it
// (IsSoundCatalogueEntry): kReadFailed, kEntryCut, kEntryWithoutPiece or kNone.
VolumeDamage ReadCatalogueEntry(VolumeReader* reader, FileEntry* entry);

}  // namespace keepsake
