#include "inspect/piece_map.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <tuple>

namespace keepsake {

SetIdentity IdentityOf(const VolumeHeader& header) {
  return {header.SessionId, header.CreationDate, header.CreationTime, header.FileCount,
          header.TotalSize};
}

// Fields copied out of the packed parts, compared in turn.
static auto Tied(const SetIdentity& s) {
  return std::make_tuple(s.sessionId, uint16_t{s.date.Year}, uint8_t{s.date.Month}, uint8_t{s.date.Day},
                         uint8_t{s.time.Hour}, uint8_t{s.time.Minute}, uint8_t{s.time.Second}, s.fileCount,
                         s.totalSize);
}

bool operator<(const SetIdentity& a, const SetIdentity& b) { return Tied(a) < Tied(b); }

RunTracker StartRuns(uint16_t volume) { return {volume, false, {}, {}}; }

static BlockRun NewRun(uint16_t volume, uint32_t offset) {
  BlockRun run{};
  run.volume = volume;
  run.offset = offset;
  run.end = RunEnd::kLost;
  run.shortSlot = -1;
  return run;
}

static bool Close(RunTracker* tracker, RunEnd end, uint32_t at) {
  if (!tracker->isOpen) return false;
  tracker->closed = tracker->open;
  tracker->closed.end = end;
  tracker->closed.endsAt = at;
  tracker->isOpen = false;
  return true;
}

bool FeedRun(RunTracker* tracker, const ScanItem& item) {
  switch (item.kind) {
    case ScanKind::kRecord: {
      bool closed = Close(tracker, RunEnd::kLost, item.offset);
      tracker->open = NewRun(tracker->volume, item.offset + kFileRecordSize);
      tracker->open.fromRecord = true;
      tracker->open.owner = KeyOf(item.record.Entry);
      tracker->isOpen = true;
      return closed;
    }
    case ScanKind::kBlock:
    case ScanKind::kBadBlock: {
      if (!tracker->isOpen) {
        tracker->open = NewRun(tracker->volume, item.offset);
        tracker->isOpen = true;
      }
      BlockRun& run = tracker->open;
      const uint32_t slot = run.count++;
      run.lastLength = item.kind == ScanKind::kBlock ? item.decoded : 0;
      if (item.kind == ScanKind::kBadBlock) {
        run.bad.push_back(slot);
      } else if (item.decoded != kBlockSize && run.shortSlot < 0) {
        run.shortSlot = slot;
        run.shortLength = item.decoded;
      }
      return false;
    }
    case ScanKind::kEndOfFile:
      return Close(tracker, RunEnd::kEndOfFile, item.offset);
    case ScanKind::kEndOfVolume:
      return Close(tracker, RunEnd::kEndOfVolume, item.offset);
    case ScanKind::kLost:
    case ScanKind::kCatalogue:
    case ScanKind::kEnd:
      return Close(tracker, RunEnd::kLost, item.offset);
  }
  return false;
}

static KnownFile& Add(PieceMap* map, const FileEntry& entry, FileKey key) {
  auto [at, fresh] = map->known.try_emplace(key);
  if (fresh) {
    at->second.file.key = key;
    at->second.file.entry = entry;
  }
  return at->second;
}

static void Touch(SalvagedFile& file, uint16_t volume) {
  if (std::find(file.disks.begin(), file.disks.end(), volume) == file.disks.end()) {
    file.disks.push_back(volume);
  }
}

// The fields that every record of a file and its catalogue entry give alike; CompressedSize
// is the catalogue's alone.
static bool SameFile(const FileEntry& a, const FileEntry& b) {
  return std::memcmp(a.Path, b.Path, kPathSize) == 0 && a.Date == b.Date && a.Time == b.Time &&
         a.Size == b.Size && a.Attributes == b.Attributes && a.FirstRecordOffset == b.FirstRecordOffset &&
         a.FirstRecordDisk == b.FirstRecordDisk && a.Reserved == b.Reserved;
}

static bool TooLarge(const PieceMap& map, const FileEntry& entry) {
  return map.totalSize >= 0 && entry.Size > map.totalSize;
}

static void Found(PieceMap* map, FindingKind kind, uint16_t volume, uint16_t number, const FileEntry& entry) {
  map->findings.push_back({kind, volume, number, entry});
}

// A record's entry with the fields that place nothing as records are written: the catalogue,
// where there is one, gives them anyway.
static FileRecord Mended(FileRecord record) {
  FileEntry& entry = record.Entry;
  entry.CompressedSize = 0;
  entry.Reserved = 0;
  entry.Attributes = static_cast<int8_t>(entry.Attributes & 0xFF);
  return record;
}

void AddRecord(PieceMap* map, uint16_t volume, const ScanItem& item) {
  const FileRecord& found = item.record;
  if (item.misplaced) Found(map, FindingKind::kRecordMisplaced, volume, 0, found.Entry);
  const bool marred = !HasSoundSpareFields(found.Entry);
  if (marred) Found(map, FindingKind::kRecordDamaged, volume, 0, found.Entry);
  const FileRecord record = marred ? Mended(found) : found;
  const bool tooLarge = TooLarge(*map, record.Entry);
  if (tooLarge) Found(map, FindingKind::kRecordTooLarge, volume, 0, record.Entry);
  const FileKey key = KeyOf(record.Entry);
  const bool fresh = map->known.count(key) == 0;
  SalvagedFile& file = Add(map, record.Entry, key).file;
  // A record behind the catalogue that gives yet another size leaves the sizes disputed.
  std::erase_if(map->claims, [&](const SizeClaim& claim) {
    return claim.key == key && !tooLarge && claim.byRecord.Size != record.Entry.Size;
  });
  if (fresh) {
    file.sizeDamaged = tooLarge;
  } else if (!SameFile(file.entry, record.Entry)) {
    file.sizeDisputed = file.sizeDisputed || (!tooLarge && !file.sizeDamaged && record.Entry.Size != file.entry.Size);
    if (!tooLarge) Found(map, FindingKind::kRecordDisagrees, volume, 0, record.Entry);
    // A record whose size fits stands over one whose size did not, unless the catalogue gave it.
    if (file.sizeDamaged && !tooLarge && !file.inCatalogue) {
      file.entry = record.Entry;
      file.sizeDamaged = false;
    }
  }
  file.recordFound = true;
  file.firstFound = file.firstFound || record.Continuation == kPieceBegins;
  Touch(file, volume);
}

void AddRun(PieceMap* map, const BlockRun& run) {
  if (run.fromRecord || run.count > 0) map->runs.push_back(run);
}

void AddCatalogueEntry(PieceMap* map, const FileEntry& entry) {
  map->hasCatalogue = true;
  const uint16_t number = ++map->entries;
  map->entrySizes += entry.Size;
  const void* end = std::memchr(entry.Path, 0, kPathSize);
  bool sound = end != nullptr && end != entry.Path && entry.Size >= 0 && !TooLarge(*map, entry);
  FileKey key = KeyOf(entry);
  if (entry.FirstRecordDisk == 0) {
    sound = sound && entry.Size == 0;
    if (sound && (entry.FirstRecordOffset != 0 || entry.CompressedSize != 0)) map->marred.push_back(number);
    // Empty files without a piece share no position; each is known by its number.
    key = {0, number};
  } else if (entry.FirstRecordOffset < static_cast<int32_t>(kFirstPieceOffset)) {
    sound = false;
  }
  if (!sound) return Found(map, FindingKind::kEntryDamaged, 0, number, entry);
  auto at = map->known.find(key);
  if (at != map->known.end() && at->second.file.inCatalogue) {
    return Found(map, FindingKind::kEntryRepeated, 0, number, entry);
  }
  if (key.first != 0) map->lastPiece = number;
  SalvagedFile& file = Add(map, entry, key).file;
  if (file.recordFound && !file.sizeDamaged && !SameFile(file.entry, entry)) {
    Found(map, FindingKind::kRecordDisagrees, file.disks.front(), 0, file.entry);
    if (!file.sizeDisputed && file.entry.Size != entry.Size) map->claims.push_back({key, number, file.entry});
    file.sizeDisputed = file.sizeDisputed || file.entry.Size != entry.Size;
  }
  file.entry = entry;
  file.inCatalogue = true;
  file.sizeDamaged = false;
}

// The file a run belongs to: its record's, or, behind lost bytes and with the catalogue,
// the catalogued file whose first record stands last before it.
static const FileKey* OwnerOf(const PieceMap& map, const BlockRun& run) {
  if (run.fromRecord) return map.known.count(run.owner) != 0 ? &run.owner : nullptr;
  if (!map.hasCatalogue) return nullptr;
  // The nearest first record before the run owns it; when the catalogue does not vouch for
  // that file, nobody does: the file before it would take another file's bytes.
  auto at = map.known.upper_bound({run.volume, static_cast<int32_t>(run.offset)});
  if (at == map.known.begin()) return nullptr;
  --at;
  return at->first.first != 0 && at->second.file.inCatalogue ? &at->first : nullptr;
}

static uint32_t GoodBlocks(const BlockRun& run) {
  return run.count - static_cast<uint32_t>(run.bad.size());
}

namespace {

// One file's slots while its runs are placed.
struct Slots {
  FileKey key;
  uint64_t size;
  int64_t n;
  std::vector<int8_t> state;  // 1: a good block placed there
  std::vector<bool> taken;
  std::vector<std::pair<uint16_t, uint32_t>> placedHere;  // runs placed, in order
  uint16_t endGoesOn = 0;     // the volume whose run placed the last slot and went on
  bool contradicted = false;  // the runs placed from the back did not fit with the others
};

}  // namespace

static bool Place(PieceMap* map, Slots& slots, const BlockRun& run, int64_t slot) {
  const std::pair<uint16_t, uint32_t> where{run.volume, run.offset};
  // A run has one place: found placed elsewhere, it contradicts this one.
  auto placed = map->placed.find(where);
  if (placed != map->placed.end()) return int64_t{placed->second.slot} == slot;
  const int64_t count = run.count;
  if (slot < 0 || slot + count > slots.n) return false;
  const auto lastLength = static_cast<uint16_t>(slots.size - static_cast<uint64_t>(slots.n - 1) * kBlockSize);
  const bool reachesEnd = count > 0 && slot + count == slots.n;
  if (run.shortSlot >= 0 &&
      (run.shortSlot != count - 1 || !reachesEnd || run.shortLength != lastLength)) {
    return false;
  }
  if (reachesEnd && run.lastLength != 0 && run.lastLength != lastLength) return false;
  for (int64_t i = 0; i < count; ++i) {
    if (slots.taken[static_cast<size_t>(slot + i)]) return false;
  }
  // A run that fills the last slot and goes on in the next volume must find nothing there.
  if (reachesEnd && run.end == RunEnd::kEndOfVolume) slots.endGoesOn = run.volume;
  if (count == 0) return true;
  for (int64_t i = 0; i < count; ++i) {
    slots.taken[static_cast<size_t>(slot + i)] = true;
    slots.state[static_cast<size_t>(slot + i)] = 1;
  }
  for (uint32_t bad : run.bad) slots.state[static_cast<size_t>(slot + bad)] = 0;
  map->placed[where] = {slots.key, static_cast<uint32_t>(slot)};
  slots.placedHere.push_back(where);
  return true;
}

// The runs of one file on each volume, in order.
using ByVolume = std::map<uint16_t, std::vector<const BlockRun*>>;

static bool Intact(const std::vector<const BlockRun*>& piece) {
  return piece.size() == 1 && piece[0]->fromRecord && piece[0]->end != RunEnd::kLost;
}

static void PlaceForward(PieceMap* map, Slots& slots, const ByVolume& byVolume,
                         const FileEntry& entry) {
  int64_t cursor = 0;
  for (uint32_t v = entry.FirstRecordDisk;; ++v) {
    auto piece = byVolume.find(static_cast<uint16_t>(v));
    if (piece == byVolume.end()) return;
    const BlockRun& run = *piece->second.front();
    const uint32_t begins =
        (v == entry.FirstRecordDisk ? static_cast<uint32_t>(entry.FirstRecordOffset) : kFirstPieceOffset) +
        kFileRecordSize;
    if (!run.fromRecord || run.offset != begins || !Place(map, slots, run, cursor)) return;
    if (!Intact(piece->second) || run.end != RunEnd::kEndOfVolume) return;
    cursor += run.count;
  }
}

// Placing from the back stands on the file's size: a run that does not fit there, or that
// was placed elsewhere from the front, disproves it, and every run placed from the back is
// taken back.
static void PlaceBackward(PieceMap* map, Slots& slots, const ByVolume& byVolume,
                          const FileEntry& entry) {
  if (byVolume.empty()) return;
  const Slots before = slots;
  int64_t cursor = slots.n;
  RunEnd wanted = RunEnd::kEndOfFile;
  for (uint32_t v = byVolume.rbegin()->first; v >= entry.FirstRecordDisk && v > 0; --v) {
    auto piece = byVolume.find(static_cast<uint16_t>(v));
    if (piece == byVolume.end()) return;
    const BlockRun& run = *piece->second.back();
    if (run.end != wanted) return;
    // A file on one volume ends where its entry says: its first record and CompressedSize
    // put its end-of-file marker, and a run ending elsewhere is another file's.
    const int64_t marker = int64_t{entry.FirstRecordOffset} + entry.CompressedSize - kMarkerSize;
    if (v == entry.FirstRecordDisk && wanted == RunEnd::kEndOfFile && entry.CompressedSize > 0 &&
        int64_t{run.endsAt} != marker) {
      return;
    }
    if (!Place(map, slots, run, cursor - run.count)) {
      for (size_t i = before.placedHere.size(); i < slots.placedHere.size(); ++i) map->placed.erase(slots.placedHere[i]);
      slots = before;
      slots.contradicted = true;
      return;
    }
    if (!Intact(piece->second)) return;
    cursor -= run.count;
    wanted = RunEnd::kEndOfVolume;
  }
}

std::vector<ByteRange> RangesOf(const std::vector<int8_t>& slots, int8_t state, uint64_t size) {
  std::vector<ByteRange> ranges;
  for (size_t i = 0; i < slots.size(); ++i) {
    if (slots[i] != state) continue;
    uint64_t from = i * uint64_t{kBlockSize};
    uint64_t to = std::min<uint64_t>(from + kBlockSize, size);
    if (!ranges.empty() && ranges.back().to == from) {
      ranges.back().to = to;
    } else {
      ranges.push_back({from, to});
    }
  }
  return ranges;
}

// The size that a piece read whole from the file's first record to its end-of-file marker
// on one volume proves; -1 when no such piece was read.
static int64_t SizeOfWholePiece(const ByVolume& byVolume, const FileEntry& entry) {
  const uint16_t disk = entry.FirstRecordDisk;
  auto piece = byVolume.find(disk);
  if (piece == byVolume.end() || !Intact(piece->second)) return -1;
  const BlockRun& run = *piece->second.front();
  if (run.offset != static_cast<uint32_t>(entry.FirstRecordOffset) + kFileRecordSize ||
      run.end != RunEnd::kEndOfFile || !run.bad.empty() || (run.count > 0 && run.lastLength == 0) ||
      (run.shortSlot >= 0 && run.shortSlot != int64_t{run.count} - 1)) {
    return -1;
  }
  return run.count == 0 ? 0 : int64_t{run.count - 1} * kBlockSize + run.lastLength;
}

// A file's data may fill its volume to the brim: the next volume then holds its continuation
// record and its end-of-file marker, nothing between them.
static bool EndsAlone(const ByVolume& byVolume, uint32_t volume) {
  auto piece = byVolume.find(static_cast<uint16_t>(volume));
  if (piece == byVolume.end() || !Intact(piece->second)) return false;
  const BlockRun& run = *piece->second.front();
  return run.offset == kFirstPieceOffset + kFileRecordSize && run.count == 0 &&
         run.end == RunEnd::kEndOfFile;
}

static void Judge(PieceMap* map, const FileKey& key, KnownFile& known) {
  SalvagedFile& file = known.file;
  ByVolume byVolume;
  for (size_t index : known.runs) {
    const BlockRun& run = map->runs[index];
    byVolume[run.volume].push_back(&run);
  }
  // A size that no field vouches for is taken from the blocks, or the file has none.
  if (file.sizeDamaged) file.entry.Size = static_cast<int32_t>(std::max<int64_t>(SizeOfWholePiece(byVolume, file.entry), 0));
  Slots slots{key, static_cast<uint64_t>(file.entry.Size), 0, {}, {}, {}, 0, false};
  slots.n = static_cast<int64_t>((slots.size + kBlockSize - 1) / kBlockSize);
  slots.state.assign(static_cast<size_t>(slots.n), 0);
  slots.taken.assign(static_cast<size_t>(slots.n), false);
  if (key.first != 0) {
    PlaceForward(map, slots, byVolume, file.entry);
    // A size that fields dispute places nothing from the back.
    if (!file.sizeDisputed) PlaceBackward(map, slots, byVolume, file.entry);
  }
  for (size_t index : known.runs) {
    const BlockRun& run = map->runs[index];
    if (map->placed.count({run.volume, run.offset}) == 0) map->unplaced += GoodBlocks(run);
  }
  file.good = RangesOf(slots.state, 1, slots.size);
  file.missing = RangesOf(slots.state, 0, slots.size);
  // A file with a piece but no block is empty only where its piece was read, record to marker.
  const bool emptyProven = key.first == 0 || slots.n > 0 || SizeOfWholePiece(byVolume, file.entry) == 0;
  const bool sized = !file.sizeDamaged && !file.sizeDisputed && !slots.contradicted && emptyProven &&
                     (slots.endGoesOn == 0 || EndsAlone(byVolume, slots.endGoesOn + 1));
  file.outcome = file.missing.empty() && sized ? Salvage::kWhole
                 : file.good.empty()           ? Salvage::kLost
                                               : Salvage::kDamaged;
  std::sort(file.disks.begin(), file.disks.end());
}

static bool AddsUp(const PieceMap& map, int64_t sizes) {
  return map.hasCatalogue && map.entries == map.fileCount && sizes == map.totalSize;
}

// A catalogue that does not add up, but would with the sizes that its files' records give
// where its entries' differ: those entries are the damage, and the records stand. True when
// the catalogue adds up, so or so.
static bool JudgeSizeClaims(PieceMap* map) {
  if (AddsUp(*map, map->entrySizes)) return true;
  int64_t sizes = map->entrySizes;
  for (const SizeClaim& claim : map->claims) sizes += int64_t{claim.byRecord.Size} - map->known[claim.key].file.entry.Size;
  if (map->claims.empty() || !AddsUp(*map, sizes)) return false;
  for (const SizeClaim& claim : map->claims) {
    SalvagedFile& file = map->known[claim.key].file;
    Found(map, FindingKind::kEntryOutsized, 0, claim.number, file.entry);
    file.entry = claim.byRecord;
    file.sizeDisputed = false;
  }
  return true;
}

// Pieceless entries stand only in a catalogue that adds up: nothing else says that a file
// has no data, and zeros make an entry look pieceless. Those found emptied are said already.
static void JudgeEntriesByTotal(PieceMap* map, bool addsUp) {
  for (auto at = map->known.begin(); at != map->known.end() && at->first.first == 0;) {
    const auto number = static_cast<uint16_t>(at->first.second);
    const bool marred = std::find(map->marred.begin(), map->marred.end(), number) != map->marred.end();
    if ((addsUp && !marred) || at->second.file.sizeDamaged) {
      ++at;
      continue;
    }
    Found(map, addsUp ? FindingKind::kEntryMarred : FindingKind::kEntryDamaged, 0, number, at->second.file.entry);
    at = addsUp ? std::next(at) : map->known.erase(at);
  }
}

// Entries without a piece stand only for empty files at the end of the list: one before an
// entry with a piece, or named as a file with data, is damaged. Its file is then lost,
// unless it is that file.
static void JudgeEntriesWithoutPiece(PieceMap* map) {
  for (auto at = map->known.begin(); at != map->known.end() && at->first.first == 0;) {
    SalvagedFile& file = at->second.file;
    bool named = false;
    for (const auto& [key, other] : map->known)
      named = named || (key.first != 0 && std::strcmp(other.file.entry.Path, file.entry.Path) == 0);
    if (!named && at->first.second > map->lastPiece) {
      ++at;
      continue;
    }
    Found(map, FindingKind::kEntryEmptied, 0, static_cast<uint16_t>(at->first.second), file.entry);
    file.sizeDamaged = true;
    at = named ? map->known.erase(at) : std::next(at);
  }
}

// A file known by continuation records alone, that no entry of a catalogue read names, or
// whose first record's volume was read without it: the records' position fields are
// damaged. The file is no file; its runs go by where they stand, as runs behind lost bytes.
static void JudgeContinuationsWithoutFile(PieceMap* map) {
  std::set<uint16_t> read;
  for (const BlockRun& run : map->runs) read.insert(run.volume);
  for (auto at = map->known.begin(); at != map->known.end();) {
    const SalvagedFile& file = at->second.file;
    if (at->first.first == 0 || file.firstFound || file.inCatalogue ||
        (!map->hasCatalogue && read.count(at->first.first) == 0)) {
      ++at;
      continue;
    }
    Found(map, FindingKind::kRecordDisagrees, file.disks.front(), 0, file.entry);
    for (BlockRun& run : map->runs)
      if (run.fromRecord && run.owner == at->first) run.fromRecord = false;
    at = map->known.erase(at);
  }
}

void SettlePieces(PieceMap* map) {
  const bool addsUp = JudgeSizeClaims(map);
  JudgeContinuationsWithoutFile(map);
  JudgeEntriesWithoutPiece(map);
  JudgeEntriesByTotal(map, addsUp);
  for (size_t i = 0; i < map->runs.size(); ++i) {
    const BlockRun& run = map->runs[i];
    const FileKey* owner = OwnerOf(*map, run);
    if (owner == nullptr) {
      map->unplaced += GoodBlocks(run);
      continue;
    }
    KnownFile& known = map->known[*owner];
    known.runs.push_back(i);
    Touch(known.file, run.volume);
  }
  for (auto& [key, known] : map->known) {
    std::sort(known.runs.begin(), known.runs.end(), [map](size_t a, size_t b) {
      return std::make_pair(map->runs[a].volume, map->runs[a].offset) <
             std::make_pair(map->runs[b].volume, map->runs[b].offset);
    });
    Judge(map, key, known);
  }
  // Files with a place first, in the order of their first records; empty files without
  // one (the catalogue's last) after them.
  for (int pass = 0; pass < 2; ++pass) {
    for (const auto& [key, known] : map->known) {
      if ((key.first == 0) == (pass == 1)) map->files.push_back(known.file);
    }
  }
}

const Placement* PlacementOf(const PieceMap& map, uint16_t volume, uint32_t offset) {
  auto at = map.placed.find({volume, offset});
  return at == map.placed.end() ? nullptr : &at->second;
}

}  // namespace keepsake
