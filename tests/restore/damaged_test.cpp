// Damaged volumes, each a committed fixture made from a real set or a set that the control
// writes in the test: every one ends the run with its error and leaves no file that looks
// restored but is not whole.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/restore/restore_sets.h"

namespace restore_test {
namespace {

struct DamageCase {
  const char* fixture;  // in place of good.001 or good.002, by its extension
  int action;
  int error;
};

bool OfDiskOne(const std::string& fixture) { return fixture.ends_with(".001"); }

void PrintTo(const DamageCase& c, std::ostream* out) { *out << c.fixture << " " << c.action; }

class DamagedVolume : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedVolume, EndsTheRunWithItsError) {
  const DamageCase& c = GetParam();
  rig::Rig rig;
  bool first = OfDiskOne(c.fixture);
  PrepareSet(rig, {{1, "SET.001", Fixture(first ? c.fixture : "good.001")},
                   {2, "SET.002", Fixture(first ? "good.002" : c.fixture)}});
  Script(rig, c.action == 2 ? std::vector<int>{1, 2} : std::vector<int>{2, 1, 2});
  EXPECT_EQ(rig.Action(c.action), 0);
  EXPECT_EQ(Errors(rig), std::vector<int>{c.error});
  EXPECT_EQ(rig.Number("Result"), 0);

  std::vector<SourceFile> files = FixtureFiles();
  std::vector<std::string> finished = FinishedFiles(rig);
  for (const SourceFile& file : files) {
    if (std::find(finished.begin(), finished.end(), file.path) != finished.end()) {
      ExpectRestored(rig, file);
    } else if (rig.Exists(file.path)) {
      uint16_t date = 0, time = 0;
      ASSERT_TRUE(DosStamp(file.path, &date, &time));
      EXPECT_FALSE(date == file.date && time == file.time) << file.path << " looks restored";
    }
  }
  ExpectNothingLeft(rig);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DamagedVolume,
                         ::testing::Values(DamageCase{"payload_byte.002", 2, 33},
                                           DamageCase{"payload_byte.002", 3, 33},
                                           DamageCase{"checksum_byte.002", 2, 33},
                                           DamageCase{"continuation_differs.002", 2, 17},
                                           DamageCase{"continuation_differs.002", 3, 17},
                                           DamageCase{"cut_off.002", 2, 3},
                                           DamageCase{"length_20000.002", 2, 3},
                                           // Every checksum passes; the sizes tell.
                                           DamageCase{"early_end.001", 2, 33},
                                           DamageCase{"early_end.001", 3, 33},
                                           // Another file where the catalogue points.
                                           DamageCase{"record_path.001", 3, 17},
                                           DamageCase{"catalogue_offset.002", 3, 17}));

TEST(DamagedVolume, TheUndamagedFixtureRestores) {
  rig::Rig rig;
  PrepareSet(rig, {{1, "SET.001", Fixture("good.001")}, {2, "SET.002", Fixture("good.002")}});
  Script(rig, {1, 2});
  EXPECT_EQ(rig.Action(2), 0);
  EXPECT_EQ(rig.Number("Result"), -1);
  for (const SourceFile& file : FixtureFiles()) ExpectRestored(rig, file);
  ExpectNothingLeft(rig);
}

// A run of zeros whose length lost 64 bytes keeps its checksum (0 for any run of zeros):
// the block is short while its file goes on, so the file is refused, not delivered short.
TEST(DamagedVolume, AZeroRunOfTheWrongLengthIsRefusedThoughItsChecksumPasses) {
  for (const char* volume : {"zeros.001", "zeros_run_length.001"}) {
    SCOPED_TRACE(volume);
    bool damaged = std::string(volume) != "zeros.001";
    rig::Rig rig;
    PrepareSet(rig, {{1, "SET.001", Fixture(volume)}});
    Script(rig, {1});
    EXPECT_EQ(rig.Action(2), 0);
    EXPECT_EQ(Errors(rig), damaged ? std::vector<int>{33} : std::vector<int>{});
    EXPECT_EQ(rig.Number("Result"), damaged ? 0 : -1);
    if (!damaged) {
      EXPECT_EQ(rig.ReadFile("Z.DAT"), std::string(20000, '\0'));
    }
    ExpectNothingLeft(rig);
  }
}

// The catalogue's first entry says A.TXT has no piece, but it has 600 bytes, as a backup
// that ended before the file writes it: A.TXT is listed as stored but cannot be chosen,
// and a restore of the chosen files gives B.BIN alone and never asks for a disk 0.
TEST(DamagedVolume, CatalogueEntryWithoutDiskIsListedButNeverChosen) {
  for (int action : {4, 3}) {
    SCOPED_TRACE("Action " + std::to_string(action));
    rig::Rig rig;
    PrepareSet(rig,
               {{1, "SET.001", Fixture("good.001")}, {2, "SET.002", Fixture("catalogue_disk0.002")}});
    Script(rig, action == 4 ? std::vector<int>{2} : std::vector<int>{2, 1, 2});
    rig.On("EditRestoreList", [&rig](host::EventArgs&, int) {
      rig.Control().Set("FileListRestore", 0, int32_t{-1});
      EXPECT_EQ(rig.Number("FileListRestore", 0), 0);
    });
    EXPECT_EQ(rig.Action(action), 0);
    EXPECT_TRUE(Errors(rig).empty());
    EXPECT_EQ(rig.Number("Result"), action == 4 ? 1 : -1);
    EXPECT_EQ(rig.Number("FileListCount"), 2);
    EXPECT_EQ(rig.Number("FileListSize", 0), 600);
    EXPECT_EQ(rig.Number("FileListDiskNumber", 0), 0);
    EXPECT_EQ(rig.Number("FileListRestore", 0), 0);
    EXPECT_EQ(rig.Number("SelectedFiles"), 1);
    if (action == 3) {
      EXPECT_EQ(Prompts(rig), (std::vector<int>{0, 1, 2}));
      EXPECT_FALSE(rig.Exists(FixtureFiles()[0].path));
      ExpectRestored(rig, FixtureFiles()[1]);
    }
    ExpectNothingLeft(rig);
  }
}

// A volume ends at its end-of-volume marker. Behind the first of B.BIN's two blocks on
// disk 1 stand a copy of that block and a second marker: a reader that took the inserted
// marker for the volume's end would pass over the second block and restore the copy in its
// place, every checksum passing and the file of its size, its bytes wrong from byte 16385
// on. Both restores refuse the volume there with error 3.
TEST(DamagedVolume, BytesBehindAnEndOfVolumeMarkerAreDamage) {
  for (int action : {2, 3}) {
    SCOPED_TRACE("Action " + std::to_string(action));
    rig::Options options;
    options.disks = 0;
    rig::Rig rig(options);
    // Disk 1 takes A.TXT and two of B.BIN's three blocks before it fills up.
    rig.AddDisk(platform::DiskOfSize(rig.Root() + "/disk1", 57344));
    rig.AddDisk(platform::DiskOfSize(rig.Root() + "/disk2", 200000));
    const std::vector<SourceFile> files = {Source("A.TXT", 600, rig::Content::Text, 71),
                                           Source("B.BIN", 40000, rig::Content::Random, 72)};
    const std::vector<int32_t> sizes = BackUp(rig, files);
    ASSERT_EQ(rig.LastUsedDisk(), 2);

    rig::Tree disk1 = rig::Rig::ReadTree(rig.DiskFolder(1));
    std::string& volume = disk1["SET.001"];
    std::vector<size_t> blocks;  // where B.BIN's blocks on disk 1 begin, then the marker
    for (size_t at = 140 + static_cast<size_t>(sizes[0]) + 154;; ) {
      blocks.push_back(at);
      int16_t length = 0;
      std::memcpy(&length, volume.data() + at, 2);
      if (length == 0x7FFF) break;
      at += 6 + static_cast<size_t>(length < 0 ? -length : length);
    }
    ASSERT_EQ(blocks.size(), 3u) << "two blocks and the end-of-volume marker";
    ASSERT_EQ(blocks.back() + 2, volume.size());
    const std::string copy = volume.substr(blocks[0], blocks[1] - blocks[0]);
    volume.insert(blocks[1], copy + std::string("\xFF\x7F", 2));
    rig::Rig::WriteTree(rig.DiskFolder(1), disk1);

    rig.MakeFolder("C:\\SRC");
    rig.Set("BackupStartPath", "A:\\SET.DAT");
    rig.InsertOnPrompts();
    EXPECT_EQ(rig.Action(action), 0);
    EXPECT_EQ(Errors(rig), std::vector<int>{3});
    EXPECT_EQ(rig.Number("Result"), 0);
    ExpectRestored(rig, files[0]);
    if (rig.Exists(files[1].path)) {
      uint16_t date = 0, time = 0;
      ASSERT_TRUE(DosStamp(files[1].path, &date, &time));
      EXPECT_FALSE(date == files[1].date && time == files[1].time) << "B.BIN looks restored";
    }
    ExpectNothingLeft(rig);
  }
}

}  // namespace
}  // namespace restore_test
