// Restoring chosen files from the catalogue (Action 3) and reading the catalogue only
// (Action 4): which disks are asked for, what the file list shows.
#include <gtest/gtest.h>

#include "tests/restore/restore_sets.h"

namespace restore_test {
namespace {

using rig::Content;

// Four small disks: a volume takes blocks while it holds at most 16384 bytes, so the files
// lie: A, B and C's first block on disk 1; C's second block and D's first on 2; D's second,
// E, F and G's first on 3; G's second and H on 4.
class FourDisks : public ::testing::Test {
 protected:
  // The pile starts empty so that the four small disks get the numbers 1 to 4. They must be in
  // place before BackUp, whose deletion of the sources lets ExpectOnly take any file on C: as
  // restored.
  FourDisks() : rig_(Options()) {
    for (int n = 1; n <= 4; ++n) {
      rig_.AddDisk(platform::DiskOfSize(rig_.Root() + "/disk" + std::to_string(n), 49152));
    }
    // The position in this table is the index used by Choose, ExpectOnly and the cases: A is 0, G
    // is 6 and H, added after the loop, is 7. A file of 20000 bytes makes two blocks, 16384 and
    // 3616 bytes, and random bytes keep the stored sizes close to these.
    const std::pair<const char*, size_t> layout[] = {{"A", 5000},  {"B", 5000}, {"C", 20000},
                                                     {"D", 20000}, {"E", 5000}, {"F", 5000},
                                                     {"G", 20000}};
    uint32_t seed = 40;
    for (const auto& [name, size] : layout) {
      files_.push_back(Source(std::string(name) + ".BIN", size, Content::Random, seed++));
    }
    files_.push_back(Source("H.TXT", 100, Content::Text, seed));
    BackUp(rig_, files_);
  }

  // Static, because the constructor calls it to build rig_ before any member exists.
  static rig::Options Options() {
    rig::Options options;
    options.disks = 0;
    return options;
  }

  // Keeps only the files named in `keep` chosen, from EditRestoreList.
  void Choose(std::vector<size_t> keep) {
    // The event comes inside Action 3, when the catalogue has filled the list with every file
    // chosen, so the handler only clears flags. It holds its own copy of keep, as it runs after
    // Choose has returned; an empty keep clears all eight.
    rig_.On("EditRestoreList", [this, keep](host::EventArgs&, int) {
      for (size_t i = 0; i < files_.size(); ++i) {
        if (std::find(keep.begin(), keep.end(), i) == keep.end()) {
          rig_.Control().Set("FileListRestore", static_cast<int32_t>(i), false);
        }
      }
    });
  }

  void ExpectOnly(const std::vector<size_t>& chosen) {
    for (size_t i = 0; i < files_.size(); ++i) {
      if (std::find(chosen.begin(), chosen.end(), i) != chosen.end()) {
        ExpectRestored(rig_, files_[i]);
      } else {
        EXPECT_FALSE(rig_.Exists(files_[i].path)) << files_[i].path;
      }
    }
  }

  // Sum of the source sizes, which BackupSize and BackupWritten must equal: {0, 1, 4, 5} gives
  // 20000, all eight files 80100.
  int32_t Size(const std::vector<size_t>& chosen) const {
    int32_t total = 0;
    for (size_t i : chosen) total += static_cast<int32_t>(files_[i].bytes.size());
    return total;
  }

  rig::Rig rig_;
  std::vector<SourceFile> files_;
};

// The catalogue is read from the last volume alone, so the one prompt is GetLastDisk (0) and
// BackupRead is a single volume's 140 bytes.
TEST_F(FourDisks, TheCatalogueShowsWhereEveryFileBegins) {
  rig_.InsertOnPrompts();
  EXPECT_EQ(rig_.Action(4), 0);
  EXPECT_EQ(rig_.Number("Result"), 1);
  EXPECT_EQ(Prompts(rig_), std::vector<int>{0});
  std::vector<rig::ListEntry> list = rig_.FileList();
  ASSERT_EQ(list.size(), files_.size());
  std::vector<int> disks;
  for (const rig::ListEntry& entry : list) disks.push_back(entry.diskNumber);
  // A file is listed under the disk of its first block: C under 1 although it ends on 2, G under 3
  // although it ends on 4.
  EXPECT_EQ(disks, (std::vector<int>{1, 1, 1, 2, 3, 3, 3, 4}));
  EXPECT_EQ(list[0].path, files_[0].path);
  EXPECT_EQ(list[7].size, 100);
  EXPECT_TRUE(list[7].restore);
  EXPECT_EQ(rig_.Number("FileListCount"), 8);
  EXPECT_EQ(rig_.Number("SelectedFiles"), 8);
  EXPECT_EQ(rig_.Number("FileNums"), 8);
  EXPECT_EQ(rig_.Number("BackupSize"), Size({0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(rig_.Number("DiskNumber"), 4);
  EXPECT_EQ(rig_.Number("BackupRead"), 140);
  EXPECT_EQ(rig_.OpenFiles(), 0u) << "the last volume stayed open";
  // The list outlives the run as one memory block for each entry and one more, nine here, until
  // ExpectNothingLeft clears it.
  EXPECT_EQ(rig_.LiveMemoryBlocks(), list.size() + 1) << "only the file list is held";
  EXPECT_EQ(rig_.Count("GetDestination"), 0);
  ExpectNothingLeft(rig_);
}

struct ChoiceCase {
  const char* name;
  std::vector<size_t> chosen;
  std::vector<int> prompts;
};

// GoogleTest finds this overload by argument lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const ChoiceCase& c, std::ostream* out) { *out << c.name; }

class FourDiskChoice : public FourDisks, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(FourDiskChoice, AsksOnlyForTheDisksOfTheChosenFiles) {
  const ChoiceCase& c = GetParam();
  rig_.InsertOnPrompts();
  // Must be set before Action, which raises EditRestoreList and finishes the whole run before it
  // returns.
  Choose(c.chosen);
  EXPECT_EQ(rig_.Action(3), 0);
  EXPECT_EQ(rig_.Number("Result"), -1);
  EXPECT_EQ(Prompts(rig_), c.prompts);
  EXPECT_TRUE(Errors(rig_).empty());
  ExpectOnly(c.chosen);
  EXPECT_EQ(rig_.Number("BackupSize"), Size(c.chosen));
  EXPECT_EQ(rig_.Number("BackupWritten"), Size(c.chosen));
  EXPECT_EQ(rig_.Number("SelectedFiles"), static_cast<int32_t>(c.chosen.size()));
  EXPECT_EQ(rig_.Count("GetDestination"), static_cast<int>(c.chosen.size()));
  ExpectNothingLeft(rig_);
}

// Files 0, 1, 4 and 5 lie on disks 1 and 3, so disk 2 is passed over. File 3 begins on 2 and ends
// on 3. File 7 lies wholly on disk 4, which is still in the drive from the last-disk prompt, so no
// further prompt comes.
INSTANTIATE_TEST_SUITE_P(
    Choices, FourDiskChoice,
    ::testing::Values(ChoiceCase{"OnDisksOneAndThree", {0, 1, 4, 5}, {0, 1, 3}},
                      ChoiceCase{"ContinuingFromTwoToThree", {3}, {0, 2, 3}},
                      ChoiceCase{"OnTheLastDisk", {7}, {0}}, ChoiceCase{"Nothing", {}, {0}}),
    [](const auto& info) { return std::string(info.param.name); });

// An empty choice still counts as a complete run (Result -1), unlike a cancelled one, and
// BackupRead stays at the 140 bytes of the catalogue's volume.
TEST_F(FourDisks, NothingChosenReadsNothingAfterTheCatalogue) {
  rig_.InsertOnPrompts();
  Choose({});
  EXPECT_EQ(rig_.Action(3), 0);
  EXPECT_EQ(rig_.Number("Result"), -1);
  EXPECT_EQ(rig_.Number("BackupRead"), 140);
  EXPECT_EQ(rig_.Number("BackupSize"), 0);
  EXPECT_EQ(rig_.Count("Progress"), 0);
  ExpectNothingLeft(rig_);
}

TEST_F(FourDisks, CancelInEditRestoreListEndsTheRun) {
  rig_.InsertOnPrompts();
  rig_.On("EditRestoreList", rig::CancelAt(1));
  EXPECT_EQ(rig_.Action(3), 0);
  EXPECT_EQ(rig_.Number("Result"), 0);
  EXPECT_EQ(Prompts(rig_), std::vector<int>{0});
  EXPECT_EQ(rig_.Count("GetDestination"), 0);
  ExpectNothingLeft(rig_);
}

// FileListRestore can be written only during Action 3: from EditRestoreList, not while
// idle or during Action 4.
TEST_F(FourDisks, FileListRestoreIsWritableOnlyDuringActionThree) {
  rig_.InsertOnPrompts();
  EXPECT_EQ(rig_.Action(4), 0);
  // The write comes after Action 4 has returned, with its list still held: it must raise error 5
  // and leave the entry's flag as it was.
  EXPECT_EQ(rig::Rig::Try([&] { rig_.Control().Set("FileListRestore", 0, false); }), 5);
  EXPECT_TRUE(rig_.FileList()[0].restore);
}

}  // namespace
}  // namespace restore_test
