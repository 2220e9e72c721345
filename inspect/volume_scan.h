// volume_scan.h: walks one volume of a damaged, cut off or foreign set and gives every item
// that can still be trusted, resynchronising behind each bad spot.
//
// The walk is VolumeReader's (volume_reader.h), with two things added:
//
//   Judgement. A FileRecord counts only when it is plausible where it stands
//   (IsPlausibleRecord): a first record carries its own offset and disk, a continuation
//   record stands at offset 140; fields that place nothing may be damaged. Where the walk
//   itself puts a record (behind the header or an end-of-file marker), a first record whose
//   offset or disk strayed counts too (IsMisplacedFirstRecord), read where it stands; the
//   search never takes one. An end-of-file
//   marker counts only when such a record, the catalogue or the end of the volume
//   follows it; an end-of-volume marker only at the very end of the volume. A block whose
//   framing is sound but that does not decode, or whose checksum fails, is kBadBlock: its
//   place in the order of blocks is known, its bytes are not. Its length word is believed
//   only when what stands behind the block may follow one (a block that decodes, or a bad
//   one with such an item behind it; a marker that passes its judgement; the end of the
//   volume); otherwise the length word is the damage, and the scan resynchronises from it.
//
//   Resynchronisation. Where the reader meets damage, or an item fails its judgement, the
//   scan looks at every later offset for a plausible FileRecord or for a length word
//   followed by a payload that decodes and whose checksum passes, with an item behind it
//   that may follow a block (another such block, or a marker that passes its judgement),
//   and goes on from the first one it finds. The bytes passed over are given as one kLost item: the order of
//   blocks breaks there. The search stops at the header's CatalogueOffset (when the
//   header is sound) and at the end of the volume.
//
// Contract
//   Nothing that the bytes say is trusted; every item lies inside the volume, a kBlock's
//   decoded bytes have passed their checksum, and the scan always ends: each call gives
//   an item behind the previous one, or kEnd. After kCatalogue or kEnd, ScanNext gives kEnd.
//   A failing source ends the scan with the rest of the volume lost: the items before the
//   failing read are given, also when the search read ahead into it. Nothing is allocated:
//   the VolumeScan holds the reader's buffer and a window of the volume for the search
//   (about 100 KiB), so a caller keeps it off the stack.
//
//   A header that is not sound (wrong magic or version) still lets the items be read; its
//   CatalogueOffset is not believed, and first records are judged against the volume number
//   the caller sets (0: any disk).
#pragma once

#include <cstdint>

#include "format/byte_stream.h"
#include "format/data_block.h"
#include "format/file_record.h"
#include "format/header_check.h"
#include "format/volume_header.h"
#include "format/volume_reader.h"

namespace keepsake {

enum class ScanKind : uint8_t {
  kRecord,       // record: a plausible FileRecord at offset
  kBlock,        // length, decoded: a block that decoded and passed its checksum
  kBadBlock,     // length: a block in its place that does not decode
  kEndOfFile,
  kEndOfVolume,
  kLost,         // size bytes from offset that hold nothing to trust
  kCatalogue,    // the set's data ends here; the catalogue follows
  kEnd,          // nothing more in this volume
};

struct ScanItem {
  ScanKind kind;
  uint32_t offset;
  uint32_t size;     // bytes the item covers in the volume
  FileRecord record;
  int16_t length;    // a block's length word
  uint16_t decoded;  // a kBlock's decoded length, 1 to 16384
  bool misplaced;    // a kRecord whose FirstRecordOffset and FirstRecordDisk are its place's,
                     // not those it holds (IsMisplacedFirstRecord)
};

// The search window: enough for the two largest blocks at any offset (a block found and the
// one behind it), refilled by two blocks' worth at a time.
inline constexpr uint32_t kScanWindowSize = 4 * kLargestWrite;

struct VolumeScan {
  VolumeReader reader;
  uint32_t size;          // the volume's length
  uint32_t readable;      // where a read failed for the search; size when none did
  uint16_t volumeNumber;  // the disk that first records must name; 0 for any
  uint16_t headerNumber;  // the sound header's VolumeNumber; 0 when it is not sound
  int32_t catalogueOffset;  // from a sound header; 0 otherwise
  ScanKind ending;        // kEnd, or kCatalogue still to be given
  bool ended;
  uint32_t windowStart;
  uint32_t windowLength;
  uint8_t payload[kLargestRead];
  uint8_t scratch[kBlockSize];
  uint8_t window[kScanWindowSize];
};

// True when record may stand at offset of volume volumeNumber (0: any): Continuation 0
// with FirstRecordOffset equal to offset and FirstRecordDisk the volume, or Continuation 1
// at offset 140 naming an earlier disk; a path of 1 to 127 characters; a size not below 0.
// The fields that place nothing (HasSoundSpareFields) are not asked: a record damaged only
// there still proves its file and where its blocks stand.
bool IsPlausibleRecord(const FileRecord& record, uint32_t offset, uint16_t volumeNumber);

// True when record is a first record of volume volumeNumber (not 0) at offset whose
// FirstRecordOffset or FirstRecordDisk is damaged, not both unless at offset 140 of disk 1,
// where nothing but a first record may stand. The disk may stray only when diskProven (more
// than the caller names it: a volume given the wrong number holds records that all name
// another), and not at offset 140 of a later disk: a continuation of a file that began at
// offset 140 looks the same with its Continuation damaged. Path and size are asked as of a
// plausible record; false for a plausible one.
bool IsMisplacedFirstRecord(const FileRecord& record, uint32_t offset, uint16_t volumeNumber, bool diskProven);

// True when an entry's fields that place no byte are as a record is written: no
// CompressedSize (records carry none), Reserved 0, and an attribute word that is its byte
// sign-extended. A record without them is damaged there.
bool HasSoundSpareFields(const FileEntry& entry);

// Reads the header into *header and readies the scan for the items behind it. The verdict
// is ReadVolumeHeader's; with kCut or kReadFailed the scan gives kEnd at once. volumeNumber
// is the header's when it is sound, else 0, and may be set by the caller before ScanNext.
HeaderVerdict BeginScan(VolumeScan* scan, ByteSource source, VolumeHeader* header);

// Gives the next item. decoded has room for kBlockSize bytes and receives a kBlock's bytes.
void ScanNext(VolumeScan* scan, ScanItem* item, uint8_t* decoded);

}  // namespace keepsake
