// run_test.cpp: backups as an application runs them, checked on the disks.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>

#include "platform/platform.h"
#include "tests/backup/backup_fixture.h"

namespace keepsake::testing {
namespace {

// Runs whole backups onto simulated disks and checks the files left on them against sizes worked
// out by hand. Prepare lays out the sources, Backup returns -1 for a complete set and 0 otherwise,
// and the volumes are then parsed back. Handlers given to rig.On run inside the backup, to insert
// disks, cancel or change a source, so they are registered before Backup is called. The sums share
// these sizes: 140 for a volume header, 154 for a file record, data plus 6 for a block, 2 for an
// end marker and 152 for a catalogue entry. A catalogue offset of 0 means the volume holds no
// catalogue.
rig::Options NoPile() {
  rig::Options options;
  options.disks = 0;
  return options;
}

class FloppyBackup : public BackupTest {
 protected:
  FloppyBackup() { rig.InsertOnPrompts(); }
};

// Starts without the ready pile, so the disks a test adds are numbered from 1 in the order of the
// calls. At 65536 bytes, a disk takes two full incompressible blocks before its free space drops
// below 32767, which is how the tests below choose where a volume ends.
class SmallDisks : public BackupTest {
 protected:
  SmallDisks() : BackupTest(NoPile()) { rig.InsertOnPrompts(); }
  void AddDisks(int count) {
    for (int i = 0; i < count; ++i) AddDisk(65536);
  }
};

constexpr uint16_t kStored = 16384 + 6;  // a data block of an incompressible full block

// The first file takes 154 + (17 + 6) + 2 = 179 bytes and the second 154 + (5 + 6) + 2 = 167. The
// catalogue therefore starts at 140 + 179 + 167 = 486, and two entries of 152 bring the volume to
// 790.
TEST_F(FloppyBackup, TwoSmallFilesGiveTheWorkedExampleByteForByte) {
  std::string abc;
  for (int i = 0; i < 7; ++i) abc += "abc";
  Prepare({{"ABC.TXT", abc}, {"AAA.TXT", std::string(25, 'a')}});
  std::string headerBeforeRewrite;
  // Progress comes once per block, and each file here is one block, so the second call falls after
  // the last data and before the header gets its catalogue offset. Reading the volume at that
  // moment keeps the earlier header for comparison.
  rig.On("Progress", [&](host::EventArgs&, int nth) {
    if (nth == 2) headerBeforeRewrite = VolumeBytes(1).substr(0, kVolumeHeaderSize);
  });

  EXPECT_EQ(Backup(), -1);
  std::string bytes = VolumeBytes(1);
  ASSERT_EQ(bytes.size(), 790u);
  Volume volume = ParseVolume(bytes);
  // The unary plus hands the macro a promoted copy of the value instead of a reference to the
  // field inside the header.
  EXPECT_EQ(+volume.header.FileCount, 2);
  EXPECT_EQ(+volume.header.TotalSize, 46);
  EXPECT_EQ(+volume.header.VolumeNumber, 1);
  EXPECT_EQ(+volume.header.CatalogueOffset, 486);
  ASSERT_EQ(volume.pieces.size(), 2u);
  EXPECT_EQ(volume.pieces[0].offset, 140u);
  EXPECT_EQ(volume.pieces[0].lengths, std::vector<int16_t>{17});
  EXPECT_EQ(volume.pieces[1].offset, 319u);
  EXPECT_EQ(volume.pieces[1].lengths, std::vector<int16_t>{5});
  EXPECT_EQ(+EntryOf(volume.pieces[0]).FirstRecordOffset, 140);
  EXPECT_EQ(+EntryOf(volume.pieces[1]).FirstRecordOffset, 319);
  EXPECT_EQ(+EntryOf(volume.pieces[1]).FirstRecordDisk, 1);
  // The record goes out ahead of its blocks, when their packed size is not yet known, so it holds
  // 0 here; the catalogue entry further down carries the real 167.
  EXPECT_EQ(+EntryOf(volume.pieces[1]).CompressedSize, 0);
  // The first block starts at 140 + 154 = 294 and is 23 bytes long, so these are its last four
  // bytes; the two-byte end marker at 317 follows them.
  EXPECT_EQ(bytes.substr(313, 4), std::string("\x0C\x08\x00\x00", 4));
  // The second block starts at 319 + 154 = 473. Its first two bytes are the length 5, low byte
  // first, and 5 + 6 gives the 11 bytes compared.
  EXPECT_EQ(bytes.substr(473, 11), std::string("\x05\x00\x00\x80\x16\x00\x61\x61\x09\x00\x00", 11));
  ASSERT_EQ(volume.catalogue.size(), 2u);
  EXPECT_STREQ(volume.catalogue[0].Path, "C:\\ABC.TXT");
  EXPECT_EQ(+volume.catalogue[0].CompressedSize, 179);
  EXPECT_EQ(+volume.catalogue[1].CompressedSize, 167);
  EXPECT_EQ(+volume.catalogue[1].Size, 25);

  // The rewrite changes the catalogue offset and nothing else.
  std::string rewritten = bytes.substr(0, kVolumeHeaderSize);
  ASSERT_EQ(headerBeforeRewrite.size(), kVolumeHeaderSize);
  // The catalogue offset occupies bytes 30 to 33. It is still zero at this point, and the two
  // comparisons below cover every header byte around it.
  EXPECT_EQ(headerBeforeRewrite.substr(30, 4), std::string(4, '\0'));
  EXPECT_EQ(headerBeforeRewrite.substr(0, 30), rewritten.substr(0, 30));
  EXPECT_EQ(headerBeforeRewrite.substr(34), rewritten.substr(34));

  // The catalogue's own 304 bytes are not counted as written: the figure stops at 486 although the
  // file has 790 bytes.
  EXPECT_EQ(rig.Number("BackupWritten"), 486);
  EXPECT_EQ(rig.Number("BackupRead"), 46);
  EXPECT_EQ(rig.Number("BackupSize"), 46);
  EXPECT_EQ(rig.Number("DiskNumber"), 1);
  EXPECT_EQ(rig.Number("FileNums"), 2);
  EXPECT_EQ(rig.Text("BackupPath"), "A:\\SAVE.001");
  EXPECT_EQ(rig.Text("BackupDate"), "03/14/1994");
  EXPECT_EQ(rig.Text("BackupTime"), "09:30:00");
  EXPECT_EQ(+volume.header.CreationDate.Year, 1994);
  EXPECT_EQ(+volume.header.CreationTime.Minute, 30);
  EXPECT_EQ(rig.FileList()[1].compressedSize, 167);
  EXPECT_TRUE(Errors().empty());
  ExpectNothingOpen();
}

// A block takes up to 16384 source bytes, so the 20000-byte file reports twice, at 16384 and at
// 20000, and the 100-byte file once. The properties are read inside the handler because later
// files overwrite them.
TEST_F(FloppyBackup, PropertiesDuringTheRunShowTheCurrentFileAndVolume) {
  Prepare({{"ONE.TXT", rig::Bytes(20000, 1)}, {"TWO.DAT", rig::Bytes(100, 2)}});
  std::vector<std::string> seen;
  rig.On("Progress", [&](host::EventArgs&, int) {
    seen.push_back(rig.Text("FilePath") + " " + rig.Text("FileName") + rig.Text("FileExt") + " " +
                   std::to_string(rig.Number("FileRead")) + "/" +
                   std::to_string(rig.Number("FileSize")) + " " + rig.Text("BackupPath") + " " +
                   std::to_string(rig.Number("Result")) + " " +
                   std::to_string(rig.Number("FileListIndex")));
  });
  EXPECT_EQ(Backup(), -1);
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "C:\\ONE.TXT ONE.TXT 16384/20000 A:\\SAVE.001 0 0",
                      "C:\\ONE.TXT ONE.TXT 20000/20000 A:\\SAVE.001 0 0",
                      "C:\\TWO.DAT TWO.DAT 100/100 A:\\SAVE.001 0 1"}));
  EXPECT_EQ(rig.Text("FileDate").size(), 10u);
  EXPECT_EQ(rig.Number("FileAttr") & 0x10, 0);
}

// With 294 bytes of header and record, the first disk still has more than 32767 bytes free after
// one block of 16390, but not after two. The five blocks therefore fall 2, 2 and 1 on three disks.
TEST_F(SmallDisks, FileOverThreeVolumesRepeatsItsRecordAndCountsEveryPiece) {
  AddDisks(3);
  Prepare({{"BIG.BIN", rig::Bytes(5 * 16384, 7, rig::Content::Random)}});
  EXPECT_EQ(Backup(), -1);

  EXPECT_EQ(Flow(), Join({{"GetNextDisk 1", "GetUser"}, Repeat("Progress", 2),
                          {"GetNextDisk 2", "GetUser"}, Repeat("Progress", 2),
                          {"GetNextDisk 3", "GetUser", "Progress"}}));
  Volume first = VolumeOn(1);
  ASSERT_EQ(first.pieces.size(), 1u);
  EXPECT_EQ(first.pieces[0].end, PieceEnd::EndOfVolume);
  EXPECT_EQ(+first.header.CatalogueOffset, 0);
  for (int disk = 2; disk <= 3; ++disk) {
    Volume next = VolumeOn(disk);
    ASSERT_EQ(next.pieces.size(), 1u);
    EXPECT_EQ(next.pieces[0].offset, 140u);
    EXPECT_EQ(next.pieces[0].continuation, 1);
    // A continued piece opens with the same record as the first one, down to the starting disk and
    // offset, so any volume tells where its file began.
    EXPECT_EQ(next.pieces[0].entry, first.pieces[0].entry);
    EXPECT_EQ(+next.header.VolumeNumber, disk);
    EXPECT_EQ(+next.header.SessionId, +first.header.SessionId);
  }
  EXPECT_EQ(+EntryOf(first.pieces[0]).FirstRecordDisk, 1);
  EXPECT_EQ(+EntryOf(first.pieces[0]).CompressedSize, 0);
  Volume last = VolumeOn(3);
  EXPECT_EQ(+VolumeOn(2).header.CatalogueOffset, 0);
  EXPECT_EQ(last.pieces[0].end, PieceEnd::EndOfFile);
  ASSERT_EQ(last.catalogue.size(), 1u);
  // Three records, five blocks and one end-of-file marker: 462 + 81950 + 2 = 82414. The
  // end-of-volume markers on disks 1 and 2 are not charged to the file.
  EXPECT_EQ(+last.catalogue[0].CompressedSize, 3 * 154 + 5 * kStored + 2);
  EXPECT_EQ(+last.catalogue[0].FirstRecordOffset, 140);
  // Here the three headers and the two end-of-volume markers do count, which adds 420 + 4 to the
  // file's 82414 and gives 82838.
  EXPECT_EQ(rig.Number("BackupWritten"), 3 * (140 + 154) + 5 * kStored + 2 * 2 + 2);
  EXPECT_EQ(rig.Number("WrongDiskNumber"), 3);
  EXPECT_EQ(rig.Text("BackupPath"), "A:\\SAVE.003");
  ExpectNothingOpen();
}

// Both blocks fit on disk 1, but the space left behind them is below the margin, so the volume is
// closed before the file's end is marked. Disk 2 then holds a header, a repeated record and a bare
// marker, with the catalogue at 296.
TEST_F(SmallDisks, SpaceShortRightBehindLastBlockLeavesOnlyTheEndMarkerForTheNextDisk) {
  AddDisks(2);
  Prepare({{"TWO.BIN", rig::Bytes(2 * 16384, 3, rig::Content::Random)}});
  EXPECT_EQ(Backup(), -1);
  Volume first = VolumeOn(1);
  ASSERT_EQ(first.pieces.size(), 1u);
  EXPECT_EQ(first.pieces[0].lengths.size(), 2u);
  EXPECT_EQ(first.pieces[0].end, PieceEnd::EndOfVolume);
  Volume second = VolumeOn(2);
  ASSERT_EQ(second.pieces.size(), 1u);
  EXPECT_EQ(second.pieces[0].continuation, 1);
  EXPECT_TRUE(second.pieces[0].lengths.empty());
  EXPECT_EQ(second.pieces[0].end, PieceEnd::EndOfFile);
  EXPECT_EQ(+second.header.CatalogueOffset, 140 + 154 + 2);
  EXPECT_EQ(+second.catalogue.at(0).CompressedSize, 2 * 154 + 2 * kStored + 2);
}

TEST_F(SmallDisks, FileBrokenOffRightAfterItsRecordContinuesOnTheNextDisk) {
  AddDisks(2);
  // The first file leaves exactly 32768 bytes free; the second's record takes the volume
  // below the margin.
  Prepare({{"FIRST.BIN", rig::Bytes(16384 + 16000, 4, rig::Content::Random)},
           {"SECOND.TXT", rig::Bytes(100, 5)}});
  EXPECT_EQ(Backup(), -1);
  Volume first = VolumeOn(1);
  ASSERT_EQ(first.pieces.size(), 2u);
  EXPECT_EQ(first.pieces[0].end, PieceEnd::EndOfFile);
  EXPECT_TRUE(first.pieces[1].lengths.empty());
  EXPECT_EQ(first.pieces[1].end, PieceEnd::EndOfVolume);
  Volume second = VolumeOn(2);
  ASSERT_EQ(second.pieces.size(), 1u);
  EXPECT_EQ(second.pieces[0].continuation, 1);
  EXPECT_EQ(second.pieces[0].entry, first.pieces[1].entry);
  EXPECT_EQ(+EntryOf(second.pieces[0]).FirstRecordDisk, 1);
  // The repeated record points back to the record on disk 1, not to its own position on disk 2.
  EXPECT_EQ(+EntryOf(second.pieces[0]).FirstRecordOffset, static_cast<int32_t>(first.pieces[1].offset));
  EXPECT_EQ(second.pieces[0].lengths.size(), 1u);
  ASSERT_EQ(second.catalogue.size(), 2u);
  EXPECT_EQ(+second.catalogue[1].FirstRecordDisk, 1);
  // Both records count although disk 1 got no data of this file. The absolute value keeps the sum
  // right whichever sign the block's length is stored with.
  EXPECT_EQ(+second.catalogue[1].CompressedSize,
            2 * 154 + std::abs(second.pieces[0].lengths[0]) + 6 + 2);
}

// `pieces` is how many files get a record on the disk, and `written` is where the data ends and
// the catalogue starts. `firstCompressed` is the first file's share, without the 140-byte header.
struct EmptyCase {
  const char* name;
  std::vector<Source> sources;
  size_t pieces;
  int32_t written;
  int32_t firstCompressed;
};

class EmptyFiles : public FloppyBackup, public ::testing::WithParamInterface<EmptyCase> {};

// An empty file is written when it comes first or has data still to come behind it. Past the last
// data byte it is left out of the data and appears in the catalogue alone, with zeros for its
// place and size.
TEST_P(EmptyFiles, EmptyFilesBehindTheLastDataGetNoPiece) {
  const EmptyCase& test = GetParam();
  Prepare(test.sources);
  EXPECT_EQ(Backup(), -1);
  Volume volume = VolumeOn(1);
  EXPECT_EQ(volume.pieces.size(), test.pieces);
  ASSERT_EQ(volume.catalogue.size(), test.sources.size());
  EXPECT_EQ(+volume.header.CatalogueOffset, test.written);
  EXPECT_EQ(rig.Number("BackupWritten"), test.written);
  // Files are written in list order and the ones left out are at the tail, so the number of pieces
  // is also the index of the first file without one. In the EmptyBetweenData case the loop has
  // nothing to check.
  for (size_t i = test.pieces; i < test.sources.size(); ++i) {
    EXPECT_EQ(+volume.catalogue[i].FirstRecordOffset, 0) << i;
    EXPECT_EQ(+volume.catalogue[i].FirstRecordDisk, 0) << i;
    EXPECT_EQ(+volume.catalogue[i].CompressedSize, 0) << i;
  }
  EXPECT_EQ(+volume.catalogue[0].FirstRecordOffset, 140);
  EXPECT_EQ(+volume.catalogue[0].CompressedSize, test.firstCompressed);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, EmptyFiles,
    ::testing::Values(EmptyCase{"TwoEmptyBehindData",
                                {{"DATA.TXT", std::string(10, 'x')}, {"E1.TXT", ""}, {"E2.TXT", ""}},
                                1,
                                140 + 154 + 16 + 2,
                                154 + 16 + 2},
                      EmptyCase{"OnlyEmptyFiles", {{"E1.TXT", ""}, {"E2.TXT", ""}}, 1, 296, 156},
                      EmptyCase{"EmptyBetweenData",
                                {{"A.TXT", "abc"}, {"E.TXT", ""}, {"B.TXT", "de"}},
                                3,
                                140 + (154 + 9 + 2) + (154 + 2) + (154 + 8 + 2),
                                154 + 9 + 2}),
    [](const auto& info) { return std::string(info.param.name); });

struct CatalogueCase {
  const char* name;
  uint32_t clusters;  // of 512 bytes; the data of the set takes one
  bool ownDisk;
};

class CatalogueSpace : public FloppyBackup, public ::testing::WithParamInterface<CatalogueCase> {};

// The 216 entries take 216 * 152 = 32832 bytes, and 32767 more must stay free, which makes 65599.
// It is the smallest count whose need exceeds 16 bits: 215 files need 65447.
TEST_P(CatalogueSpace, CatalogueOf216FilesNeeds65599FreeBytesElseADiskOfItsOwn) {
  const CatalogueCase& test = GetParam();
  int disk = AddExactDisk(test.clusters, 512);
  // The first prompt gets the disk of exact size and later prompts get disk 2 of the pile. Volume
  // 1 thus lies on a disk with another number, which is why VolumeOn is given both below.
  rig.On("GetNextDisk", [&](host::EventArgs&, int nth) { rig.Insert(nth == 1 ? disk : 2); });
  std::vector<Source> sources;
  for (int i = 0; i < 216; ++i) sources.push_back({"E" + std::to_string(i) + ".TXT", ""});
  Prepare(sources);
  EXPECT_EQ(Backup(), -1);
  EXPECT_TRUE(Errors().empty());

  Volume first = VolumeOn(disk, 1);
  // The first file gets a piece even though it is empty: 140 + 154 + 2 = 296. The other 215 add
  // nothing to the data.
  EXPECT_EQ(first.dataEnd, 296u);
  if (!test.ownDisk) {
    EXPECT_EQ(Flow(), (std::vector<std::string>{"GetNextDisk 1", "GetUser"}));
    EXPECT_EQ(+first.header.CatalogueOffset, 296);
    EXPECT_EQ(first.catalogue.size(), 216u);
    // 130 clusters are 66560 bytes and the data takes one of them, leaving 66048, which is 449
    // more than needed. With 129 clusters 65536 remain, 63 too few.
    EXPECT_EQ(rig.Number("FreeSpace"), 65599 + 449);
    return;
  }
  EXPECT_EQ(Flow(), (std::vector<std::string>{"GetNextDisk 1", "GetUser", "GetNextDisk 2", "GetUser"}));
  EXPECT_EQ(+first.header.CatalogueOffset, 0);
  EXPECT_EQ(first.size, 296u);
  Volume last = VolumeOn(2);
  EXPECT_EQ(+last.header.VolumeNumber, 2);
  EXPECT_EQ(+last.header.SessionId, +first.header.SessionId);
  // A volume made just for the catalogue has it straight behind the header, and no piece in
  // between.
  EXPECT_EQ(+last.header.CatalogueOffset, 140);
  EXPECT_TRUE(last.pieces.empty());
  ASSERT_EQ(last.catalogue.size(), 216u);
  EXPECT_EQ(last.size, 140u + 216 * 152);
  EXPECT_EQ(+last.catalogue[0].CompressedSize, 156);
  EXPECT_EQ(+last.catalogue[0].FirstRecordDisk, 1);
  EXPECT_EQ(+last.catalogue[215].FirstRecordDisk, 0);
  EXPECT_EQ(rig.Number("DiskNumber"), 2);
  EXPECT_EQ(rig.Text("BackupPath"), "A:\\SAVE.002");
  // Both headers count as written, the catalogue again does not.
  EXPECT_EQ(rig.Number("BackupWritten"), 296 + 140);
  ExpectNothingOpen();
}

// 65536 free bytes would pass a 16-bit figure of the space needed (63).
INSTANTIATE_TEST_SUITE_P(Space, CatalogueSpace,
                         ::testing::Values(CatalogueCase{"Fits", 130, false},
                                           CatalogueCase{"OwnDisk", 129, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The two free-space margins at the byte, on disks of one-byte clusters: a block is written
// only with 32767 bytes free before it, and the catalogue stays on the last data disk only
// with its own size and 32767 more free behind the last end-of-file marker.
struct MarginCase {
  const char* name;
  uint32_t freeBytes;  // of disk 1
  const char* file;    // A.TXT of 10 bytes, or an empty E.TXT
  bool onDiskOne;      // the block (for A.TXT), the catalogue (for E.TXT)
};

class Margins : public SmallDisks, public ::testing::WithParamInterface<MarginCase> {};

TEST_P(Margins, HoldAtTheByte) {
  const MarginCase& test = GetParam();
  // One-byte clusters make the free space fall by exactly the bytes written, so the limit can be
  // hit to the byte without rounding.
  int disk = AddExactDisk(test.freeBytes, 1);
  AddDisk(65536);
  rig.On("GetNextDisk", [&](host::EventArgs&, int nth) { rig.Insert(nth == 1 ? disk : 2); });
  bool empty = std::string(test.file) == "E.TXT";
  Prepare({{test.file, empty ? "" : "0123456789"}});
  EXPECT_EQ(Backup(), -1);
  EXPECT_TRUE(Errors().empty());
  Volume first = VolumeOn(disk, 1);
  ASSERT_EQ(first.pieces.size(), 1u);
  if (empty) {
    // A nonzero offset in the first volume means that the catalogue was put there.
    EXPECT_EQ(first.header.CatalogueOffset != 0, test.onDiskOne);
    EXPECT_EQ(first.pieces[0].end, PieceEnd::EndOfFile);
  } else {
    // Behind its block the disk is below the margin either way: the end-of-file marker
    // goes onto disk 2.
    EXPECT_EQ(first.pieces[0].lengths.size(), test.onDiskOne ? 1u : 0u);
    EXPECT_EQ(first.pieces[0].end, PieceEnd::EndOfVolume);
  }
  ExpectNothingOpen();
}

// Header 140 and record 154 leave freeBytes - 294 before the first block; behind an empty
// file's end-of-file marker, freeBytes - 296 must reach 152 + 32767.
INSTANTIATE_TEST_SUITE_P(Bytes, Margins,
                         ::testing::Values(MarginCase{"BlockFits", 294 + 32767, "A.TXT", true},
                                           MarginCase{"BlockWaits", 294 + 32766, "A.TXT", false},
                                           MarginCase{"CatalogueFits", 296 + 152 + 32767, "E.TXT", true},
                                           MarginCase{"CatalogueMoves", 296 + 152 + 32766, "E.TXT", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The close of the last volume at the run's end is the last word on the set: when it
// fails, the set is not reported complete.
TEST_F(FloppyBackup, AFailedFinalCloseOfTheLastVolumeLeavesTheSetIncomplete) {
  // The first run serves to count the Close calls of a good backup. An identical second run can
  // then have exactly its last one fail.
  Prepare({{"A.TXT", "text"}});
  rig.Machine().ResetCalls();
  ASSERT_EQ(Backup(), -1);
  uint64_t closes = rig.Machine().Calls(platform::Service::Close);
  // The finished volume is removed so that the second run meets the same disk as the first and
  // makes the same number of Close calls.
  std::remove((rig.DiskFolder(1) + "/SAVE.001").c_str());
  rig.ClearLog();
  rig.Machine().ResetCalls();
  rig.Machine().FailAt(platform::Service::Close, closes, platform::kErrAccessDenied);
  EXPECT_EQ(Backup(), 0);
  rig.Machine().ClearFaults();
  EXPECT_EQ(Errors(), std::vector<int>{5});
  ExpectNothingOpen();
}

// Cancelling takes effect after the block being reported, so one block stays on the disk with no
// marker of either kind behind it. A cancel is no error, and none is raised.
TEST_F(FloppyBackup, CancelInProgressEndsAfterThatBlock) {
  Prepare({{"LONG.TXT", rig::Bytes(3 * 16384, 9)}});
  rig.On("Progress", rig::CancelAt(1));
  EXPECT_EQ(Backup(), 0);
  Volume volume = VolumeOn(1);
  ASSERT_EQ(volume.pieces.size(), 1u);
  EXPECT_EQ(volume.pieces[0].lengths.size(), 1u);
  EXPECT_EQ(volume.pieces[0].end, PieceEnd::Cut);
  EXPECT_EQ(+volume.header.CatalogueOffset, 0);
  EXPECT_EQ(rig.Count("Progress"), 1);
  EXPECT_TRUE(Errors().empty());
  EXPECT_EQ(rig.Number("FileRead"), 16384);
  ExpectNothingOpen();
}

// Date and time are already set when the first disk is asked for, so they hold values even though
// no file was created.
TEST_F(FloppyBackup, CancelledDiskPromptCreatesNothing) {
  Prepare({{"A.TXT", "text"}});
  rig.On("GetNextDisk", rig::CancelAt(1));
  EXPECT_EQ(Backup(), 0);
  EXPECT_EQ(Flow(), std::vector<std::string>{"GetNextDisk 1"});
  EXPECT_TRUE(Errors().empty());
  EXPECT_EQ(rig.Text("BackupDate"), "03/14/1994");
  EXPECT_EQ(rig.Text("BackupTime"), "09:30:00");
  EXPECT_TRUE(rig::Rig::ReadTree(rig.DiskFolder(1)).empty());
  ExpectNothingOpen();
}

TEST_F(FloppyBackup, EmptyListAndMissingFileAreRefusedBeforeAnyDisk) {
  // The list is still empty here, so the start path is set by hand to make the missing files the
  // one reason for the refusal.
  rig.Set("BackupStartPath", std::string(kStartPath));
  EXPECT_EQ(Backup(), 0);
  Prepare({{"HERE.TXT", "x"}});
  rig.AddItem("C:\\GONE.TXT");
  EXPECT_EQ(Backup(), 0);
  // One error comes from each run, the empty list and then the missing file. The DOS error checked
  // next belongs to the second, and the list index points at the missing file.
  EXPECT_EQ(Errors(), (std::vector<int>{34, 34}));
  EXPECT_EQ(rig.Last("ErrorQuery")->Integer("DosError"), 18);
  EXPECT_EQ(rig.Number("FileListIndex"), 1);
  EXPECT_EQ(rig.Number("BackupSize"), 0);
  EXPECT_EQ(rig.Count("GetNextDisk"), 0);
  ExpectNothingOpen();
}

struct StartPathCase {
  const char* name;
  std::string path;
};

class UnusableStartPath : public FloppyBackup,
                          public ::testing::WithParamInterface<StartPathCase> {};

TEST_P(UnusableStartPath, IsRefusedBeforeAnyDiskRatherThanCut) {
  Prepare({{"A.TXT", "data"}}, GetParam().path);
  EXPECT_EQ(Backup(), 0);
  EXPECT_EQ(Errors(), std::vector<int>{1});
  EXPECT_EQ(rig.Last("ErrorQuery")->Integer("DosError"), 0);
  EXPECT_EQ(rig.Count("GetNextDisk"), 0);
  // The source itself is the one entry on the fixed disk: no volume was created there under a
  // shortened path.
  EXPECT_EQ(rig::Rig::ReadTree(rig.FixedFolder()).size(), 1u);
  ExpectNothingOpen();
}

// The second path fits a path buffer, but its directory is longer than a path part holds.
INSTANTIATE_TEST_SUITE_P(
    Paths, UnusableStartPath,
    ::testing::Values(StartPathCase{"TooLong", "C:\\" + std::string(800, 'D') + "\\SAVE"},
                      StartPathCase{"DirectoryTooLong", "C:\\" + std::string(150, 'D') + "\\" +
                                                            std::string(150, 'E') + "\\SAVE"}),
    [](const auto& info) { return std::string(info.param.name); });

// `after` replaces a source of 1000 bytes once its size has been looked up, with either 1500 or
// 400 bytes.
struct ResizeCase {
  const char* name;
  std::string after;
};

class ChangedFile : public FloppyBackup, public ::testing::WithParamInterface<ResizeCase> {};

TEST_P(ChangedFile, SizeChangedAfterLookupLeavesTheSetIncompleteAndSaysSo) {
  Prepare({{"GROWS.TXT", rig::Bytes(1000, 1)}});
  // The disk prompt falls between the lookup of sizes and the reading of data, so a rewrite here
  // is a change the run cannot have counted on. The handler also inserts the disk, so that the run
  // goes on.
  rig.On("GetNextDisk", [&](host::EventArgs&, int) {
    rig.WriteFile("C:\\GROWS.TXT", GetParam().after);
    rig.Insert(1);
  });
  EXPECT_EQ(Backup(), 0);
  EXPECT_EQ(Errors(), std::vector<int>{35});
  const rig::EventRecord* error = rig.Last("ErrorQuery");
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->String("ErrMsg"), "A file changed while it was backed up; the set is incomplete");
  EXPECT_EQ(error->Integer("DosError"), 0);
  EXPECT_EQ(error->Integer("MsgBoxChoice"), 0);
  EXPECT_EQ(rig.EventNames().back(), "ErrorQuery");
  EXPECT_EQ(+VolumeOn(1).header.CatalogueOffset, 0);
  // The file is read to its actual end, not to the size looked up: 1500 bytes when grown, 400 when
  // shrunk.
  EXPECT_EQ(rig.Number("BackupRead"), static_cast<int32_t>(GetParam().after.size()));
  ExpectNothingOpen();
}

INSTANTIATE_TEST_SUITE_P(Sizes, ChangedFile,
                         ::testing::Values(ResizeCase{"Grown", rig::Bytes(1500, 1)},
                                           ResizeCase{"Shrunk", rig::Bytes(400, 1)}),
                         [](const auto& info) { return std::string(info.param.name); });

// The first file grows by exactly the size of the file behind it, so the bytes read reach
// BackupSize at its end: the set is still not complete, and the later file is written.
// Error 35 comes once, after the last file, and names the first one, which changed.
TEST_F(FloppyBackup, AFileGrownByTheLaterFilesSizeLeavesTheSetIncomplete) {
  Prepare({{"GROWS.TXT", rig::Bytes(1000, 1)}, {"LATER.TXT", rig::Bytes(500, 2)}});
  rig.On("GetNextDisk", [&](host::EventArgs&, int) {
    rig.WriteFile("C:\\GROWS.TXT", rig::Bytes(1500, 1));
    rig.Insert(1);
  });
  int32_t named = -1;
  // The index is taken while the error is being raised, since that is the moment when it has to
  // name the changed file.
  rig.On("ErrorQuery", [&](host::EventArgs&, int) { named = rig.Number("FileListIndex"); });
  EXPECT_EQ(Backup(), 0);
  EXPECT_EQ(Errors(), std::vector<int>{35});
  EXPECT_EQ(named, 0);
  Volume volume = VolumeOn(1);
  EXPECT_EQ(+volume.header.CatalogueOffset, 0);
  ASSERT_EQ(volume.pieces.size(), 2u);
  EXPECT_EQ(volume.pieces[1].end, PieceEnd::EndOfFile);
  EXPECT_EQ(rig.Number("BackupRead"), 2000);
  ExpectNothingOpen();
}

// A set that would need volume 1000 ends before it: no three-digit extension names it.
// One disk of one-byte clusters takes one block of 16384 random bytes; each prompt empties it.
TEST_F(SmallDisks, AThousandthVolumeIsRefusedBeforeItIsWritten) {
  // After header and record 49156 bytes are free, enough for a block; after the block 32766
  // remain, one short of the margin. Each volume thus holds one block, and 999 * 16384 + 1 bytes
  // need one volume too many.
  int disk = AddExactDisk(140 + 154 + 16390 + 32766, 1);
  rig.On("GetNextDisk", [&](host::EventArgs& args, int) {
    char name[16];
    // The prompt for disk n deletes volume n - 1 to free the space again. At the first prompt
    // there is no SAVE.000, and the failed removal does no harm.
    std::snprintf(name, sizeof name, "/SAVE.%03d", args.Integer("DiskNumber") - 1);
    std::remove((rig.DiskFolder(disk) + name).c_str());
    rig.Insert(disk);
  });
  Prepare({{"BIG.BIN", rig::Bytes(999 * 16384 + 1, 5, rig::Content::Random)}});
  EXPECT_EQ(Backup(), 0);
  EXPECT_EQ(Errors(), std::vector<int>{1});
  // The refusal comes before a prompt for disk 1000, so volume 999 has not been deleted and can
  // still be examined below.
  EXPECT_EQ(rig.Count("GetNextDisk"), 999);
  EXPECT_EQ(rig.Number("DiskNumber"), 999);
  EXPECT_EQ(VolumeOn(disk, 999).pieces.at(0).end, PieceEnd::EndOfVolume);
  ExpectNothingOpen();
}

// The lock has to belong to another process, hence the fork. One pipe tells the parent that the
// lock is held, so the backup cannot start too early; the other keeps the child alive until the
// backup is over.
TEST_F(FloppyBackup, SourceHeldByAnotherProcessIsASharingViolation) {
  Prepare({{"FIRST.TXT", "first"}, {"HELD.TXT", "held"}});
  int ready[2];
  int release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  std::string held = rig.HostPath("C:\\HELD.TXT");
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int fd = open(held.c_str(), O_RDONLY);
    char byte = fd >= 0 && flock(fd, LOCK_EX) == 0 ? 1 : 0;
    (void)!write(ready[1], &byte, 1);
    (void)!read(release[0], &byte, 1);
    // _exit leaves without running the exit handlers and stream flushes the child inherited from
    // the test process.
    _exit(0);
  }
  char locked = 0;
  ASSERT_EQ(read(ready[0], &locked, 1), 1);
  ASSERT_EQ(locked, 1);

  EXPECT_EQ(Backup(), 0);
  char done = 0;
  (void)!write(release[1], &done, 1);
  int status = 0;
  // The child waits in its read until the byte above arrives, so the write has to precede this
  // wait. Closing the pipe would not wake it, as the child holds a copy of the write end itself.
  waitpid(child, &status, 0);
  for (int fd : {ready[0], ready[1], release[0], release[1]}) close(fd);

  EXPECT_EQ(Errors(), std::vector<int>{29});
  EXPECT_EQ(rig.Last("ErrorQuery")->Integer("DosError"), 32);
  EXPECT_EQ(rig.Number("FileListIndex"), 1);
  Volume volume = VolumeOn(1);
  // The first file was already on the disk when the second could not be opened, so its piece
  // stays, without a catalogue.
  ASSERT_EQ(volume.pieces.size(), 1u);
  EXPECT_EQ(+volume.header.CatalogueOffset, 0);
  ExpectNothingOpen();
}

}  // namespace
}  // namespace keepsake::testing
