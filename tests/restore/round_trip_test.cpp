// Round trips: sets written by the backup onto each floppy size, restored whole (Action 2)
// and with every file chosen (Action 3).
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/platform.h"
#include "tests/restore/restore_sets.h"

namespace restore_test {
namespace {

using rig::Content;

struct Floppy {
  platform::Floppy kind;
  const char* name;
};

class RoundTrip : public ::testing::TestWithParam<Floppy> {};

// A varied set: compressible and incompressible data, an empty file between others, files
// of one block and one byte more, one spanning three disks, and an empty file at the end,
// which has no piece in the set.
std::vector<SourceFile> VariedFiles(platform::Floppy kind) {
  auto capacity = static_cast<size_t>(platform::FloppyGeometry(kind).Bytes());
  return {
      Source("NOTES.TXT", 5000, Content::Text, 1),
      Source("EMPTY.DAT", 0, Content::Text, 2),
      Source("EXACT.BIN", 16384, Content::Random, 3),
      Source("BIG.BIN", 2 * capacity, Content::Random, 4),
      Source("PLUS.BIN", 16385, Content::Random, 5),
      {"C:\\SRC\\ZEROS.DAT", std::string(70000, '\0'), 0x2A21, 0x5A6B},
      Source("TEXT.TXT", 150000, Content::Text, 7),
      Source("LAST.DAT", 0, Content::Text, 8),
  };
}

TEST_P(RoundTrip, RestoresEveryFileByBothActions) {
  rig::Options options;
  options.floppy = GetParam().kind;
  rig::Rig rig(options);
  std::vector<SourceFile> files = VariedFiles(options.floppy);
  std::vector<int32_t> compressed = BackUp(rig, files);
  int disks = rig.LastUsedDisk();
  ASSERT_GE(disks, 3);

  int32_t total = 0;
  int32_t piecesRead = 0;
  for (size_t i = 0; i + 1 < files.size(); ++i) {
    total += static_cast<int32_t>(files[i].bytes.size());
    piecesRead += PieceBytesRead(files[i].bytes.size(), compressed[i]);
  }
  const SourceFile& lastRestored = files[files.size() - 2];
  auto expectCounters = [&](int volumesRead) {
    EXPECT_EQ(rig.Number("Result"), -1);
    EXPECT_EQ(rig.Number("BackupSize"), total);
    EXPECT_EQ(rig.Number("BackupWritten"), total);
    EXPECT_EQ(rig.Number("BackupRead"), 140 * volumesRead + piecesRead);
    EXPECT_EQ(rig.Number("FileNums"), static_cast<int32_t>(files.size()));
    EXPECT_EQ(rig.Number("DiskNumber"), disks);
    EXPECT_EQ(rig.Number("FileSize"), static_cast<int32_t>(lastRestored.bytes.size()));
    EXPECT_EQ(rig.Number("FileWritten"), static_cast<int32_t>(lastRestored.bytes.size()));
    EXPECT_EQ(rig.Number("FileRead"),
              PieceBytesRead(lastRestored.bytes.size(), compressed[files.size() - 2]));
    EXPECT_EQ(rig.Text("FilePath"), lastRestored.path);
    EXPECT_EQ(rig.Text("BackupDate"), "03/14/1994");
    EXPECT_EQ(rig.Text("BackupTime"), "09:30:00");
    for (size_t i = 0; i + 1 < files.size(); ++i) ExpectRestored(rig, files[i]);
    EXPECT_FALSE(rig.Exists(files.back().path)) << "an empty file without a piece was made";
    EXPECT_TRUE(Errors(rig).empty());
  };

  rig.Set("BackupStartPath", "A:\\SET.DAT");
  EXPECT_EQ(rig.Action(2), 0);
  expectCounters(disks);
  std::vector<int> inOrder;
  for (int n = 1; n <= disks; ++n) inOrder.push_back(n);
  EXPECT_EQ(Prompts(rig), inOrder);
  std::vector<rig::ListEntry> met = rig.FileList();
  ASSERT_EQ(met.size(), files.size() - 1) << "one entry per file met";
  EXPECT_EQ(met[3].path, files[3].path);
  EXPECT_EQ(met[3].diskNumber, 1);
  EXPECT_FALSE(met[3].restore);
  EXPECT_EQ(rig.Number("FileListIndex"), static_cast<int32_t>(files.size()) - 2);
  ExpectNothingLeft(rig);

  DeleteTargets(rig, files);
  rig.ClearLog();
  EXPECT_EQ(rig.Action(3), 0);
  expectCounters(disks + 1);
  inOrder.insert(inOrder.begin(), 0);
  EXPECT_EQ(Prompts(rig), inOrder);
  EXPECT_EQ(rig.Count("EditRestoreList"), 1);
  std::vector<rig::ListEntry> catalogue = rig.FileList();
  ASSERT_EQ(catalogue.size(), files.size());
  for (size_t i = 0; i < files.size(); ++i) {
    EXPECT_EQ(catalogue[i].compressedSize, compressed[i]);
    EXPECT_TRUE(catalogue[i].restore);
  }
  EXPECT_EQ(catalogue.back().diskNumber, 0);
  EXPECT_EQ(rig.Number("SelectedFiles"), static_cast<int32_t>(files.size()));
  ExpectNothingLeft(rig);
}

INSTANTIATE_TEST_SUITE_P(Floppies, RoundTrip,
                         ::testing::Values(Floppy{platform::Floppy::k360K, "360K"},
                                           Floppy{platform::Floppy::k720K, "720K"},
                                           Floppy{platform::Floppy::k1440K, "1440K"}),
                         [](const auto& info) { return std::string("Floppy") + info.param.name; });

// IgnoreTimestamp: the files keep the time of their writing, not the stored one.
TEST(RestoreTimestamp, IgnoreTimestampKeepsTheTimeOfWriting) {
  rig::Rig rig;
  std::vector<SourceFile> files = {Source("A.TXT", 3000, Content::Text, 21),
                                   Source("B.TXT", 0, Content::Text, 22),
                                   Source("C.BIN", 20000, Content::Random, 23)};
  BackUp(rig, files);
  rig.Set("IgnoreTimestamp", -1);
  rig.Set("BackupStartPath", "A:\\SET.DAT");
  EXPECT_EQ(rig.Action(2), 0);
  EXPECT_EQ(rig.Number("Result"), -1);
  for (const SourceFile& file : files) ExpectRestored(rig, file, false);
  ExpectNothingLeft(rig);
}

}  // namespace
}  // namespace restore_test

namespace restore_test {
namespace {

// A set whose last data byte is followed by an end-of-volume marker (the disk filled up
// before the end-of-file marker): its last file is still open when the run ends.
std::vector<SourceFile> BackUpEndingAtAVolumeEnd(rig::Rig& rig) {
  for (int n = 1; n <= 2; ++n) {
    rig.AddDisk(platform::DiskOfSize(rig.Root() + "/disk" + std::to_string(n), 49152));
  }
  std::vector<SourceFile> files = {Source("A.BIN", 10000, Content::Random, 61),
                                   Source("B.BIN", 10000, Content::Random, 62)};
  BackUp(rig, files);
  EXPECT_EQ(rig.LastUsedDisk(), 2);
  rig.InsertOnPrompts();
  rig.Set("BackupStartPath", "A:\\SET.DAT");
  return files;
}

rig::Options NoPile() {
  rig::Options options;
  options.disks = 0;
  return options;
}

// The run is complete on the disk of the last data byte and asks for no other; the last
// file is whole but closed without its stored date and time.
TEST(RestoreEnd, CompleteOnTheDiskOfTheLastDataByte) {
  rig::Rig rig(NoPile());
  std::vector<SourceFile> files = BackUpEndingAtAVolumeEnd(rig);
  EXPECT_EQ(rig.Action(2), 0);
  EXPECT_EQ(rig.Number("Result"), -1);
  EXPECT_EQ(Prompts(rig), std::vector<int>{1});
  ExpectRestored(rig, files[0]);
  ExpectRestored(rig, files[1], false);
  ExpectNothingLeft(rig);
}

// The run end's close of that last file is the run's last step: when it fails, the restore
// is not complete.
TEST(RestoreEnd, AFailedCloseOfTheLastFileAtTheRunEndLeavesItIncomplete) {
  rig::Rig rig(NoPile());
  BackUpEndingAtAVolumeEnd(rig);
  rig.Set("QueryOverwrite", 0);  // the second run writes over the first one's files
  rig.Machine().ResetCalls();
  ASSERT_EQ(rig.Action(2), 0);
  ASSERT_EQ(rig.Number("Result"), -1);
  uint64_t closes = rig.Machine().Calls(platform::Service::Close);
  rig.ClearLog();
  rig.Machine().ResetCalls();
  rig.Machine().FailAt(platform::Service::Close, closes, platform::kErrAccessDenied);
  EXPECT_EQ(rig.Action(2), 0);
  rig.Machine().ClearFaults();
  EXPECT_EQ(Errors(rig), std::vector<int>{22});
  EXPECT_EQ(rig.Number("Result"), 0);
  ExpectNothingLeft(rig);
}

}  // namespace
}  // namespace restore_test

namespace restore_test {
namespace {

// A second control restores its own set from inside an event of the first, between the
// first's record of B.BIN on disk 1 and its continuation on disk 2: each run keeps its own
// copy of the record, so the first still finds the continuation matching.
TEST(RestoreNesting, ARestoreOnAnotherControlInsideAnEvent) {
  rig::Rig rig;
  host::Control& second = rig.Form().AddControl("KEEPSAKE");
  SourceFile other = Source("X.TXT", 5000, Content::Text, 81);
  other.path = "C:\\SRC2\\X.TXT";
  WriteSources(rig, {other});
  std::filesystem::create_directories(rig.HostPath("C:\\SET2"));
  second.Set("BackupStartPath", "C:\\SET2\\TWO.DAT");
  second.AddItem(other.path);
  second.Set("Action", 1);
  ASSERT_EQ(second.GetNumber("Result"), -1);
  DeleteTargets(rig, {other});

  PrepareSet(rig, {{1, "SET.001", Fixture("good.001")}, {2, "SET.002", Fixture("good.002")}});
  int32_t nested = 0;
  rig.On("GetNextDisk", [&](host::EventArgs& args, int) {
    int n = args.Integer("DiskNumber");
    if (n == 2) {
      second.Set("Action", 2);
      nested = second.GetNumber("Result");
    }
    rig.Insert(n);
  });
  EXPECT_EQ(rig.Action(2), 0);
  EXPECT_EQ(nested, -1);
  EXPECT_EQ(rig.Number("Result"), -1);
  EXPECT_TRUE(Errors(rig).empty());
  for (const SourceFile& file : FixtureFiles()) ExpectRestored(rig, file);
  ExpectRestored(rig, other);
  second.Clear();
  ExpectNothingLeft(rig);
}

}  // namespace
}  // namespace restore_test
