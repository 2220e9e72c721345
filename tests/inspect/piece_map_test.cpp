// Pieces of a set spread over five volumes, some lost or damaged, placed back into their
// files: which byte ranges each file gets back, and that the bytes placed are the file's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "format/memory_volume.h"
#include "inspect/piece_map.h"
#include "inspect/volume_scan.h"
#include "tests/format/volumes.h"

namespace keepsake::inspect_test {
// The volumes the format's tests write, scanned here.
using namespace format_test;
namespace {

// Two blocks a volume: 1 [A0 A1] 2 [A2 B0] 3 [B1 B2] 4 [B3 B4, C's record] 5 [C0, catalogue].
struct Set {
  // Noise is stored uncompressed, so a full block takes 16384 + 6 bytes and the fixed offsets used
  // below hold. A has three blocks, the last of 7232 bytes, B has five, the last of 4464, and C
  // has one. Different seeds make a block placed in the wrong file show up.
  std::vector<Bytes> files{Noise(40000, 1), Noise(70000, 2), Noise(100, 3)};
  std::vector<FileEntry> list{Entry("A.BIN", 40000), Entry("B.BIN", 70000), Entry("C.BIN", 100)};
  // Must be declared after files and list: members are initialised in this order, and SpannedSet
  // reads the one and fills in the other.
  std::vector<Bytes> volumes = SpannedSet(&list, files, 2);
};

// Scans the volumes (nullptr: lost), places their pieces, and checks that every block
// placed holds the original file's bytes at its offset.
PieceMap Salvaged(const Set& set, const std::vector<const Bytes*>& volumes) {
  // Works in two passes. The first scans the volumes and feeds records, runs and catalogue entries
  // to the map while keeping the decoded blocks aside; the second, after SettlePieces, looks up
  // where each block's run was placed and compares the bytes.
  PieceMap map;
  // A decoded block with the run it belongs to, named by volume and offset, and its position in
  // that run counted from 0.
  struct Found {
    uint16_t volume;
    uint32_t runOffset, slot;
    Bytes bytes;
  };
  std::vector<Found> blocks;
  Bytes decoded(kBlockSize);
  for (size_t v = 0; v < volumes.size(); ++v) {
    // The index still moves on, so the volumes behind a lost one keep their numbers.
    if (volumes[v] == nullptr) continue;
    Bytes bytes = *volumes[v];
    MemoryVolume memory{bytes.data(), static_cast<uint32_t>(bytes.size()),
                        static_cast<uint32_t>(bytes.size()), 0};
    auto scan = std::make_unique<VolumeScan>();
    VolumeHeader header;
    // The set's totals are taken from sound headers only; a later sound volume overwrites an
    // earlier one's.
    if (BeginScan(scan.get(), MemorySource(&memory), &header) == HeaderVerdict::kSound) {
      map.totalSize = header.TotalSize;
      map.fileCount = header.FileCount;
    }
    const auto number = static_cast<uint16_t>(v + 1);
    // The number comes from the place in the list, so it holds even when the volume's header is
    // damaged.
    scan->volumeNumber = number;
    RunTracker runs = StartRuns(number);
    ScanItem item;
    // The item that ends the scan also passes through FeedRun before the loop stops, so it can
    // close the last run.
    do {
      ScanNext(scan.get(), &item, decoded.data());
      if (item.kind == ScanKind::kRecord) AddRecord(&map, number, item);
      if (FeedRun(&runs, item)) AddRun(&map, runs.closed);
      // Must come after FeedRun, which has already counted this block in the open run: for the
      // second block of a run the count is 2 and the slot 1. The bytes are copied because the next
      // ScanNext reuses the buffer.
      if (item.kind == ScanKind::kBlock)
        blocks.push_back({number, runs.open.offset, runs.open.count - 1,
                          Bytes(decoded.begin(), decoded.begin() + item.decoded)});
    } while (item.kind != ScanKind::kEnd && item.kind != ScanKind::kCatalogue);
    if (item.kind == ScanKind::kCatalogue && OpenCatalogue(&scan->reader, header.FileCount) == VolumeDamage::kNone) {
      for (uint16_t i = 0; i < header.FileCount; ++i) {
        FileEntry entry;
        VolumeDamage damage = ReadCatalogueEntry(&scan->reader, &entry);
        // An entry that names no piece is still handed over, as the map reports it as a finding;
        // entries with other damage are left out, and the loop goes on to the next.
        if (damage == VolumeDamage::kNone || damage == VolumeDamage::kEntryWithoutPiece) AddCatalogueEntry(&map, entry);
      }
    }
  }
  // Only after the last volume, since a piece may need a record or an entry from a later one to
  // find its place.
  SettlePieces(&map);
  for (const Found& found : blocks) {
    const Placement* placed = PlacementOf(map, found.volume, found.runOffset);
    // A run that was given to no file has nothing to be compared with.
    if (placed == nullptr) continue;
    for (size_t i = 0; i < set.list.size(); ++i) {
      if (KeyOf(set.list[i]) != placed->file) continue;
      // The run's first slot in the file plus the block's slot in the run. B's run on volume 3
      // starts at slot 1, so its second block belongs at (1 + 1) * 16384 = 32768.
      const size_t at = (placed->slot + found.slot) * size_t{kBlockSize};
      EXPECT_EQ(0, std::memcmp(found.bytes.data(), set.files[i].data() + at, found.bytes.size()))
          << "volume " << found.volume << " run " << found.runOffset << " slot " << found.slot;
    }
  }
  return map;
}

// The same, of the volumes but those numbered in lost.
PieceMap Salvaged(const Set& set, const std::vector<Bytes>& volumes, const std::vector<int>& lost) {
  // Points into the caller's volumes, which must stay unchanged until the scan is over; a lost one
  // becomes a null in its place.
  std::vector<const Bytes*> present;
  for (size_t v = 0; v < volumes.size(); ++v) {
    bool gone = std::find(lost.begin(), lost.end(), static_cast<int>(v + 1)) != lost.end();
    present.push_back(gone ? nullptr : &volumes[v]);
  }
  return Salvaged(set, present);
}

// A file's outcome as text: "whole", "lost", or "damaged 0-16384 32768-40000".
std::string Outcome(const SalvagedFile& file) {
  if (file.outcome == Salvage::kWhole) return "whole";
  if (file.outcome == Salvage::kLost) return "lost";
  std::string text = "damaged";
  // A range ends before its to, so a first block alone reads 0-16384.
  for (const ByteRange& r : file.good) text += " " + std::to_string(r.from) + "-" + std::to_string(r.to);
  return text;
}

// The range must lie within b; nothing is resized.
void Zero(Bytes* b, size_t from, size_t n) { std::memset(b->data() + from, 0, n); }

TEST(PieceMap, FilesRebuiltFromWhatIsLeft) {
  const Set set;
  // The cases index volumes 3 to 5 directly, so the test cannot go on with another split.
  ASSERT_EQ(set.volumes.size(), 5u);
  // Volume 3: header, B's continuation record, B1 at 294 (16390 bytes), B2 at 16684.
  struct Case {
    const char* name;
    std::function<void(std::vector<Bytes>*)> damage;
    std::vector<int> lost;  // volume numbers
    std::vector<std::string> outcomes;
    // Whether the map should end up with a catalogue; false in the cases that lose volume 5, the
    // only one that carries it.
    bool catalogue = true;
  };
  // Ranges follow from the block layout. Volume 3 holds B1 and B2, bytes 16384 to 49152, so losing
  // it leaves 0-16384 and 49152-70000. The 4 KiB of zeros run from 194 to 4290, through the end of
  // the record and into B1, which reaches to 16684, so B2 survives. The changed byte in volume 4
  // lies in B3, which starts at 294 and holds 49152 to 65536.
  const std::vector<Case> cases = {
      {"all there", [](std::vector<Bytes>*) {}, {}, {"whole", "whole", "whole"}},
      {"a middle disk lost", [](std::vector<Bytes>*) {}, {3},
       {"whole", "damaged 0-16384 49152-70000", "whole"}},
      {"two middle disks lost", [](std::vector<Bytes>*) {}, {2, 3},
       {"damaged 0-32768", "damaged 49152-70000", "whole"}},
      {"the last disk lost", [](std::vector<Bytes>*) {}, {5}, {"whole", "whole", "lost"}, false},
      {"the first disk lost", [](std::vector<Bytes>*) {}, {1},
       {"damaged 32768-40000", "whole", "whole"}},
      {"4 KiB zeroed across B's continuation record and B1",
       [](std::vector<Bytes>* v) { Zero(&(*v)[2], 294 - 100, 4096); }, {},
       {"whole", "damaged 0-16384 32768-70000", "whole"}},
      {"the same without the catalogue: B2 cannot be placed",
       [](std::vector<Bytes>* v) { Zero(&(*v)[2], 294 - 100, 4096); }, {5},
       {"whole", "damaged 0-16384 49152-70000", "lost"}, false},
      {"B's continuation record on volume 3 zeroed",
       [](std::vector<Bytes>* v) { Zero(&(*v)[2], 140, 154); }, {},
       {"whole", "whole", "whole"}},
      {"B2's length word zeroed: B2 is gone", [](std::vector<Bytes>* v) { Zero(&(*v)[2], 16684, 2); },
       {}, {"whole", "damaged 0-32768 49152-70000", "whole"}},
      {"volume 3 cut inside B2", [](std::vector<Bytes>* v) { (*v)[2].resize(16684 + 100); }, {},
       {"whole", "damaged 0-32768 49152-70000", "whole"}},
      {"a bad block in B3", [](std::vector<Bytes>* v) { (*v)[3][140 + 154 + 500] ^= 1; }, {},
       {"whole", "damaged 0-49152 65536-70000", "whole"}},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case, so that one case's damage does not reach the next.
    std::vector<Bytes> volumes = set.volumes;
    c.damage(&volumes);
    PieceMap map = Salvaged(set, volumes, c.lost);
    EXPECT_EQ(map.hasCatalogue, c.catalogue) << c.name;
    std::vector<std::string> outcomes;
    for (const SalvagedFile& file : map.files) outcomes.push_back(Outcome(file));
    EXPECT_EQ(outcomes, c.outcomes) << c.name;
  }
}

// A file whose last block fills its volume ends on the next one, with its continuation record
// and its end-of-file marker alone: 1 [A0 A1] 2 [A's record and end, B0 B1] 3 [B's record and
// end, C0, catalogue].
// It is whole; it is not when that next volume is lost, as its end is then unproven.
TEST(PieceMap, AFileThatFillsItsVolumeToTheBrimIsWhole) {
  Set set;
  // Each of the first two files is exactly two full blocks, which is what fills a volume. The
  // members are replaced in the order files, list, volumes, since SpannedSet builds from the first
  // two.
  set.files = {Noise(32768, 4), Noise(32768, 5), Noise(100, 6)};
  set.list = {Entry("A.BIN", 32768), Entry("B.BIN", 32768), Entry("C.BIN", 100)};
  set.volumes = SpannedSet(&set.list, set.files, 2, true);
  ASSERT_EQ(set.volumes.size(), 3u);
  // Volume numbers start at 1, so a lost of 0 matches none and keeps the whole set.
  auto outcomes = [&](const std::vector<Bytes>& volumes, int lost) {
    std::vector<std::string> all;
    for (const SalvagedFile& file : Salvaged(set, volumes, {lost}).files) all.push_back(Outcome(file));
    return all;
  };
  EXPECT_EQ(outcomes(set.volumes, 0), (std::vector<std::string>{"whole", "whole", "whole"}));
  // Volume 2 held both blocks of B, so B has nothing left, while A has all its bytes but not its
  // end marker.
  EXPECT_EQ(outcomes(set.volumes, 2), (std::vector<std::string>{"damaged 0-32768", "lost", "whole"}));
}

// Two files of one size on one volume, W's blocks and X's record zeroed, X's entry too: X's
// blocks, behind lost bytes, end where W's entry puts no end, so they are nobody's.
TEST(PieceMap, BlocksBehindLostBytesNeverFillAnotherFilesGap) {
  Set set;
  set.files = {Noise(20000, 7), Noise(20000, 8)};
  set.list = {Entry("W.BIN", 20000), Entry("X.BIN", 20000)};
  set.volumes = {OneVolumeSet(&set.list, set.files)};
  Bytes& volume = set.volumes[0];
  // Filled in when the set was written. W's piece takes 154 + 16390 + 3622 + 2 = 20168 bytes, so
  // X's record stands at 20308.
  const size_t xRecord = static_cast<size_t>(set.list[1].FirstRecordOffset);
  // Clears 294 up to 20462: W's blocks and end marker and X's record. W's own record and X's
  // blocks stay.
  Zero(&volume, 140 + kFileRecordSize, xRecord + kFileRecordSize - (140 + kFileRecordSize));
  int32_t catalogue;
  std::memcpy(&catalogue, volume.data() + offsetof(VolumeHeader, CatalogueOffset), 4);
  // The second entry is X's, so only W is still known by name.
  Zero(&volume, static_cast<size_t>(catalogue) + kFileEntryStoredSize, kFileEntryStoredSize);
  PieceMap map = Salvaged(set, std::vector<Bytes>{volume}, {});
  ASSERT_EQ(map.files.size(), 1u);
  EXPECT_EQ(Outcome(map.files[0]), "lost");
}

// Records and entries whose fields disagree: each is said, and none moves a byte.
TEST(PieceMap, DamagedRecordsAndEntriesAreFindingsNeverTrusted) {
  const Set set;
  // Gives a usable offset only for the last volume, as the others have 0 in their headers.
  auto catalogue = [](const Bytes& v) {
    int32_t at;
    std::memcpy(&at, v.data() + offsetof(VolumeHeader, CatalogueOffset), 4);
    return static_cast<size_t>(at);
  };
  auto put = [](Bytes* v, size_t at, int32_t value) { std::memcpy(v->data() + at, &value, 4); };
  // The numbers added to it below are places within the entry: Size at 132, FirstRecordOffset at
  // 138, CompressedSize at 142, FirstRecordDisk at 146 and Reserved at 148. The Size of a record
  // at 140 is thus at 140 + 2 + 132 = 274.
  constexpr size_t kEntry = 2;  // a record's entry, behind its Continuation
  // B's entry a block larger and the catalogue's header's TotalSize with it: the catalogue adds up.
  auto outgrow = [&](std::vector<Bytes>* v) {
    Bytes& last = v->back();
    // B becomes 86384 bytes, which is five full blocks and again 4464, so the length of its last
    // block fits both sizes and cannot tell them apart.
    put(&last, catalogue(last) + 152 + 132, 70000 + 16384);
    put(&last, offsetof(VolumeHeader, TotalSize), 40000 + 70000 + 100 + 16384);
  };
  struct Case {
    const char* name;
    std::function<void(std::vector<Bytes>*)> damage;
    std::vector<int> lost;
    std::vector<std::string> outcomes;
    std::vector<FindingKind> findings;
  };
  // Where the catalogue would settle a question, volume 5 is lost as well, so that the records
  // must do it alone. The findings are listed in the order the map reports them.
  const std::vector<Case> cases = {
      {"A's first record gives a size beyond the set's, the catalogue lost: its other record's stands",
       [&](std::vector<Bytes>* v) { put(&(*v)[0], 140 + kEntry + 132, 0x40000000 + 40000); }, {5},
       {"whole", "whole", "lost"}, {FindingKind::kRecordTooLarge, FindingKind::kRecordDisagrees}},
      {"C's entry a copy of B's", [&](std::vector<Bytes>* v) {
         // Entry 2, C's, is overwritten with entry 1; C must then be found through its own record
         // on volume 4.
         Bytes& last = (*v)[4];
         std::memcpy(last.data() + catalogue(last) + 2 * 152, last.data() + catalogue(last) + 152, 152);
       }, {}, {"whole", "whole", "whole"}, {FindingKind::kEntryRepeated}},
      {"B's entry a block larger: the set's total proves its records' size", [&](std::vector<Bytes>* v) {
         // The header's TotalSize stays at 110100 while the entries now add up to 126484, which
         // shows the entry to be the wrong one.
         put(&(*v)[4], catalogue((*v)[4]) + 152 + 132, 70000 + 16384);
       }, {}, {"whole", "whole", "whole"}, {FindingKind::kRecordDisagrees, FindingKind::kEntryOutsized}},
      {"B's entry and the set's total a block larger: the entry stands, nothing placed from the back",
       [&](std::vector<Bytes>* v) { outgrow(v); }, {}, {"whole", "damaged 0-49152", "whole"},
       {FindingKind::kRecordDisagrees}},
      {"A's entry emptied", [&](std::vector<Bytes>* v) {
         // Clears the last 24 of the entry's 152 bytes and leaves the 128 of the path.
         std::memset((*v)[4].data() + catalogue((*v)[4]) + 128, 0, 24);
       }, {}, {"whole", "whole", "whole"}, {FindingKind::kEntryEmptied}},
      {"B's continuation on volume 3 names disk 1: its blocks go by where they stand",
       [&](std::vector<Bytes>* v) { (*v)[2][140 + kEntry + 146] = 1; }, {}, {"whole", "whole", "whole"},
       {FindingKind::kRecordDisagrees}},
      {"A's first record with a compressed size, the catalogue lost: its blocks still follow it",
       [&](std::vector<Bytes>* v) { put(&(*v)[0], 140 + kEntry + 142, 4); }, {5},
       {"whole", "whole", "lost"}, {FindingKind::kRecordDamaged}},
      {"B's continuation on volume 3 with Reserved and attributes damaged: read by its other fields",
       [&](std::vector<Bytes>* v) {
         put(&(*v)[2], 140 + kEntry + 148, 1);
         (*v)[2][140 + kEntry + 137] = 0x10;
       }, {}, {"whole", "whole", "whole"}, {FindingKind::kRecordDamaged}},
      {"the same, volume 3 lost: B3 and B4 are not placed from the back", [&](std::vector<Bytes>* v) { outgrow(v); },
       {3}, {"whole", "damaged 0-16384", "whole"}, {FindingKind::kRecordDisagrees}},
      {"A's first record's offset and disk zeroed, the catalogue lost: read where it stands",
       [&](std::vector<Bytes>* v) { std::memset((*v)[0].data() + 140 + kEntry + 138, 0, 10); }, {5},
       {"whole", "whole", "lost"}, {FindingKind::kRecordMisplaced}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Bytes> volumes = set.volumes;
    c.damage(&volumes);
    PieceMap map = Salvaged(set, volumes, c.lost);
    std::vector<std::string> outcomes;
    for (const SalvagedFile& file : map.files) outcomes.push_back(Outcome(file));
    EXPECT_EQ(outcomes, c.outcomes);
    std::vector<FindingKind> findings;
    for (const Finding& finding : map.findings) findings.push_back(finding.kind);
    // Compares the whole list, so a finding too many fails a case just as a missing one does.
    EXPECT_EQ(findings, c.findings);
  }
}

// Ranges are runs of neighbouring slots with the asked value, in bytes. Slots 1 and 2 join into
// 16384-49152, and the last range is cut at the size, 65546, because slot 4 holds only 10 bytes.
TEST(PieceMap, MissingRangesComplementTheGoodOnes) {
  std::vector<int8_t> slots{1, 0, 0, 1, 1};
  const uint64_t size = 4 * 16384 + 10;
  std::vector<ByteRange> good = RangesOf(slots, 1, size);
  std::vector<ByteRange> missing = RangesOf(slots, 0, size);
  ASSERT_EQ(good.size(), 2u);
  ASSERT_EQ(missing.size(), 1u);
  EXPECT_EQ(good[0].to, 16384u);
  EXPECT_EQ(missing[0].from, 16384u);
  EXPECT_EQ(missing[0].to, 49152u);
  EXPECT_EQ(good[1].from, 49152u);
  EXPECT_EQ(good[1].to, size);
}

TEST(PieceMap, SetsToldApartByTheirIdentity) {
  VolumeHeader a = Header(1, 3, 100);
  VolumeHeader b = a;
  b.VolumeNumber = 2;
  b.CreationTime.Hundredths = 7;
  b.CreationDate.Weekday = 2;
  // Neither is less than the other, so both name the same set: the volume number, the hundredths
  // and the weekday do not count.
  EXPECT_FALSE(IdentityOf(a) < IdentityOf(b) || IdentityOf(b) < IdentityOf(a));
  // Each change touches one field that does count, and any of them alone must make another set.
  for (auto change : std::vector<std::function<void(VolumeHeader*)>>{
           [](VolumeHeader* h) { h->SessionId++; }, [](VolumeHeader* h) { h->FileCount++; },
           [](VolumeHeader* h) { h->TotalSize++; }, [](VolumeHeader* h) { h->CreationTime.Second++; },
           [](VolumeHeader* h) { h->CreationDate.Day++; }}) {
    // Starts from a again, so the changes do not add up and each is tested by itself.
    VolumeHeader other = a;
    change(&other);
    EXPECT_TRUE(IdentityOf(a) < IdentityOf(other) || IdentityOf(other) < IdentityOf(a));
  }
}

}  // namespace
}  // namespace keepsake::inspect_test
