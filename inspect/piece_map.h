// piece_map.h: where the blocks that scans of a set's volumes found belong, file by file.
//
// A scan (volume_scan.h) gives each volume's items in order. RunTracker cuts them into runs:
// blocks that stand one behind the other, so their order is known. A run begins behind a
// FileRecord (it belongs to that record's file and starts the piece) or behind lost bytes
// (it belongs to whatever file those bytes covered), and ends at a marker or at lost bytes.
//
// PieceMap gathers the runs, records and catalogue entries of one set and places runs in
// their files. A file of Size bytes has n = ceil(Size / 16384) block slots, every block
// 16384 bytes but the last. A run is placed
//   - from the front: the piece that begins the file (on FirstRecordDisk) starts at slot 0,
//     and each piece on the next disk follows on while every piece before it was read
//     whole (one run from its record to its end-of-volume marker);
//   - from the back: the piece that ends with the end-of-file marker ends at slot n - 1,
//     and the pieces on the disks before it end where the later ones begin, as far as
//     they were read whole.
// A run behind lost bytes is given a file only with the catalogue, which names where every
// file's first record stands: the file whose first record is the last one before the run.
// Without it such a run may belong to a file whose record was lost, and is left unplaced.
// A placement must fit: inside 0..n-1, every good block 16384 bytes long but the file's
// last, which has the remainder; a run that does not fit is not placed. So no byte is ever
// given a place that its checksum and its order do not vouch for.
//
// The fields that give a file's size and place are checked against each other: a record
// or entry whose Size exceeds the set's TotalSize is damaged (a file whose every record is
// so, and that no entry names, takes the size that a piece read whole from its first record
// to its end proves, and is never whole); a record that disagrees with the catalogue entry
// or another record of its file is damaged, and the catalogue's (else the first's) fields
// stand; when the sizes differ, the file is never whole and nothing is placed from the back,
// which stands on the size. A file is whole only when every slot is placed (one with a piece
// but no slot, when that piece was read from its record to its end-of-file marker), its last not by
// a run that ends with an end-of-volume marker (a volume never ends behind a file's last
// block, so the size was wrong), and when no run placed from the back was
// found placed elsewhere from the front (else those placed from the back are taken back:
// the size was wrong). A catalogue entry that repeats a file's first record, or an entry
// without a piece that is not an empty file at the end of the list (or that shares its path
// with a file with data), is damaged and read as no file (a lost one when no other names
// its path). Continuation records that name a first record that a catalogue read does not
// name, or that its volume, read, does not hold, are damaged too: their runs go by where
// they stand. Each damaged record or entry is a Finding.
//
// Memory: a record per file, a run per piece or bad spot, a list of bad slots.
#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "format/file_entry.h"
#include "format/volume_header.h"
#include "inspect/volume_scan.h"

namespace keepsake {

// What identifies a set: every volume of it carries the same.
struct SetIdentity {
  int32_t sessionId;
  CreationDateParts date;  // the weekday is not compared
  CreationTimeParts time;  // the hundredths are not compared
  uint16_t fileCount;
  int32_t totalSize;
};

SetIdentity IdentityOf(const VolumeHeader& header);
bool operator<(const SetIdentity& a, const SetIdentity& b);

// A file is known by where its first record stands: (FirstRecordDisk, FirstRecordOffset).
using FileKey = std::pair<uint16_t, int32_t>;
// The fields are copied out first: the entry is packed.
inline FileKey KeyOf(const FileEntry& entry) {
  const uint16_t disk = entry.FirstRecordDisk;
  const int32_t offset = entry.FirstRecordOffset;
  return {disk, offset};
}

enum class RunEnd : uint8_t { kEndOfFile, kEndOfVolume, kLost };

struct BlockRun {
  uint16_t volume;
  uint32_t offset;       // where the run's first block stands (or would)
  bool fromRecord;       // behind its piece's FileRecord, whose file is owner
  FileKey owner;         // fromRecord only
  RunEnd end;
  uint32_t count;        // block slots, good and bad
  std::vector<uint32_t> bad;  // slots within the run whose block did not decode
  int64_t shortSlot;     // the first good block shorter than 16384, -1 when none
  uint16_t shortLength;
  uint16_t lastLength;   // decoded length of the run's last block; 0 when bad or none
  uint32_t endsAt;       // where the item that ended the run stands (its marker's offset)
};

// Cuts one volume's scan items into runs. FeedRun takes every item in order up to kEnd
// and gives true when the item closed a run, which then stands in closed. While a run is
// open, open is the run that a kBlock or kBadBlock just fed joined (its last slot).
struct RunTracker {
  uint16_t volume;
  bool isOpen;
  BlockRun open;
  BlockRun closed;
};

RunTracker StartRuns(uint16_t volume);
bool FeedRun(RunTracker* tracker, const ScanItem& item);

enum class Salvage : uint8_t { kWhole, kDamaged, kLost };

struct ByteRange {
  uint64_t from, to;  // [from, to)
};

struct SalvagedFile {
  FileKey key;
  FileEntry entry;         // from a record, or from the catalogue
  bool inCatalogue = false;
  bool recordFound = false;
  bool firstFound = false;  // a record that begins the file, proven by its own position
  bool sizeDamaged = false;   // no field that gives its size can be trusted: never whole
  bool sizeDisputed = false;  // its records and entry give different sizes: never whole
  std::vector<uint16_t> disks;  // volumes where a record or run of it was found
  Salvage outcome = Salvage::kLost;
  std::vector<ByteRange> good, missing;
};

// Where a placed run goes: its file and its first slot.
struct Placement {
  FileKey file;
  uint32_t slot;
};

struct KnownFile {
  SalvagedFile file;
  std::vector<size_t> runs;  // indexes into PieceMap::runs, in volume order
};

// A record or catalogue entry read as damaged.
enum class FindingKind : uint8_t {
  kRecordTooLarge,   // a record's Size exceeds the set's TotalSize
  kRecordDamaged,    // a record's fields that place nothing are damaged; it is read without them
  kRecordMisplaced,  // a first record's offset or disk is damaged; it is read where it stands
  kRecordDisagrees,  // a record's entry differs from its file's catalogue entry or first record
  kEntryDamaged,     // a catalogue entry naming no plausible first record, or too large
  kEntryRepeated,    // a second catalogue entry for the same first record
  kEntryEmptied,     // a pieceless entry before one with a piece, or sharing a file's path
  kEntryOutsized,    // an entry's Size that the set's total disproves and its record's proves
  kEntryMarred,      // a pieceless entry's offset or CompressedSize is damaged; read without them
};

struct Finding {
  FindingKind kind;
  uint16_t volume;  // a record's volume; 0 for an entry
  uint16_t number;  // an entry's number in the catalogue, from 1; 0 for a record
  FileEntry entry;  // the record's or the entry's
};

// A catalogue entry whose Size differs from its file's records, which agree among themselves.
struct SizeClaim {
  FileKey key;
  uint16_t number;     // the entry's
  FileEntry byRecord;  // the records' entry
};

struct PieceMap {
  int64_t totalSize = -1;  // the set's TotalSize; -1 when not known
  int32_t fileCount = -1;  // the set's FileCount; -1 when not known
  bool hasCatalogue = false;
  uint16_t entries = 0;     // catalogue entries given
  uint16_t lastPiece = 0;   // number of the last catalogue entry with a piece
  int64_t entrySizes = 0;   // the sum of the Size of every entry given
  std::vector<SizeClaim> claims;
  std::vector<uint16_t> marred;  // numbers of pieceless entries with an offset or CompressedSize
  std::map<FileKey, KnownFile> known;
  std::vector<BlockRun> runs;
  std::map<std::pair<uint16_t, uint32_t>, Placement> placed;  // by (volume, run offset)
  std::vector<SalvagedFile> files;  // after SettlePieces: by first record, each judged
  std::vector<Finding> findings;    // in the order found
  uint64_t unplaced = 0;            // blocks found that no file could take
};

// A kRecord item of volume's scan. One whose fields that place nothing are damaged
// (HasSoundSpareFields), or a first record read where it stands (misplaced), is a finding,
// and is read as though they were sound.
void AddRecord(PieceMap* map, uint16_t volume, const ScanItem& item);
// A run as RunTracker closed it; runs without a block that do not begin a piece are dropped.
void AddRun(PieceMap* map, const BlockRun& run);
// Each catalogue entry of the set, in catalogue order. An entry that names no plausible
// first record is a finding, but for an empty file, which has no piece.
//
// The catalogue adds up when FileCount entries were given and their sizes add up to the
// set's TotalSize. One that does not is damaged somewhere: where its entries' sizes differ
// from their files' records and the records' sizes in their place add up, those entries are
// the damage (kEntryOutsized) and their records' fields stand. Only a catalogue that adds up
// (so or so) vouches for a pieceless entry: one that does not makes each a finding, no file.
// In one that adds up, a pieceless entry whose FirstRecordOffset or CompressedSize is not 0
// is damaged there only (kEntryMarred): the total proves its size 0.
void AddCatalogueEntry(PieceMap* map, const FileEntry& entry);

// Places the runs and judges every file. Call once, after everything is added.
void SettlePieces(PieceMap* map);

// The placement of the run that starts at offset of volume; nullptr when it was not placed.
const Placement* PlacementOf(const PieceMap& map, uint16_t volume, uint32_t offset);

// Byte ranges [from, to) of a file of size bytes from the state of its slots (1 good).
std::vector<ByteRange> RangesOf(const std::vector<int8_t>& slots, int8_t state, uint64_t size);

}  // namespace keepsake
