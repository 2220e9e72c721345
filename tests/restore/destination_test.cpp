// Where a restored file goes: GetDestination's path and Skip, the question before an
// existing file is overwritten, and a target drive without room.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/restore/restore_sets.h"

namespace restore_test {
namespace {

// Runs restores of the two-disk fixture set and checks where each file lands, or why it does not.
// The constructor lays out the volumes and scripts the disk prompts, a test then adds handlers or
// faults, and Action 2 runs the restore, raising GetDestination for a file before its data is
// written. A Result of -1 means the run completed and 0 that it ended early. ExpectNothingLeft
// closes each test, after the properties have been read, because it clears the control.
class Destination : public ::testing::Test {
 protected:
  Destination() {
    PrepareSet(rig_, {{1, "SET.001", Fixture("good.001")}, {2, "SET.002", Fixture("good.002")}});
    Script(rig_, {1, 2});
  }

  // Answers GetDestination for A.TXT (the first file) with answer.
  void OnFirstFile(std::function<void(host::EventArgs&)> answer) {
    // The handler outlives this call, so it holds its own copy of answer. The nth argument counts
    // from 1, and later files keep the path they were offered.
    rig_.On("GetDestination", [answer](host::EventArgs& args, int nth) {
      if (nth == 1) answer(args);
    });
  }

  rig::Rig rig_;
  // Index 0 is A.TXT with 600 bytes and index 1 is B.BIN with 3000, in the order the restore meets
  // them.
  std::vector<SourceFile> files_ = FixtureFiles();
};

TEST_F(Destination, SkipReadsTheFileWithoutWritingIt) {
  OnFirstFile([](host::EventArgs& args) { args.SetInteger("Skip", -1); });
  EXPECT_EQ(rig_.Action(2), 0);
  EXPECT_EQ(rig_.Number("Result"), -1);
  EXPECT_FALSE(rig_.Exists(files_[0].path));
  ExpectRestored(rig_, files_[1]);
  // A skipped file still counts as progress: 600 bytes of A.TXT and 3000 of B.BIN make 3600.
  EXPECT_EQ(rig_.Number("BackupWritten"), 3600);
  ExpectNothingLeft(rig_);
}

TEST_F(Destination, ANewPathIsWhereTheFileGoes) {
  std::filesystem::create_directories(rig_.HostPath("C:\\OUT"));
  std::string seen;
  rig_.On("GetDestination", [&](host::EventArgs& args, int nth) {
    if (nth == 1) args.SetString("Path", "C:\\OUT\\KEPT.TXT");
    // Read at the second file, this shows that the path given for the first one does not carry
    // over.
    if (nth == 2) seen = rig_.Text("FilePath");
  });
  EXPECT_EQ(rig_.Action(2), 0);
  EXPECT_EQ(rig_.Number("Result"), -1);
  EXPECT_EQ(seen, files_[1].path) << "FilePath shows the stored path during the event";
  // Only the path changes; the moved file must still have the stored bytes, date and time.
  SourceFile moved = files_[0];
  moved.path = "C:\\OUT\\KEPT.TXT";
  ExpectRestored(rig_, moved);
  EXPECT_FALSE(rig_.Exists(files_[0].path));
  // B.BIN was met last and kept its stored path, so the folder is its own and not \OUT\.
  EXPECT_EQ(rig_.Text("FileDir"), "\\SRC\\");
  ExpectNothingLeft(rig_);
}

TEST_F(Destination, AFolderThatDoesNotExistIsNotMade) {
  OnFirstFile([](host::EventArgs& args) { args.SetString("Path", "C:\\NOWHERE\\A.TXT"); });
  EXPECT_EQ(rig_.Action(2), 0);
  EXPECT_EQ(rig_.Number("Result"), 0);
  EXPECT_EQ(Errors(rig_), std::vector<int>{18});
  EXPECT_FALSE(std::filesystem::exists(rig_.HostPath("C:\\NOWHERE")));
  // The refused path stays visible in FilePath, unlike the path that is too long for DOS, where
  // FilePath keeps the stored one.
  EXPECT_EQ(rig_.Text("FilePath"), "C:\\NOWHERE\\A.TXT");
  ExpectNothingLeft(rig_);
}

// A path longer than any DOS path is refused whole, never cut to another file's name.
TEST_F(Destination, APathTooLongForDosIsNotCut) {
  std::string tooLong = "C:\\SRC\\" + std::string(800, 'A');
  OnFirstFile([tooLong](host::EventArgs& args) { args.SetString("Path", tooLong); });
  EXPECT_EQ(rig_.Action(2), 0);
  EXPECT_EQ(rig_.Number("Result"), 0);
  EXPECT_EQ(Errors(rig_), std::vector<int>{18});
  EXPECT_EQ(rig_.Text("FilePath"), files_[0].path);
  // C:\SRC exists, so a name cut to a valid length could have been created there; an empty folder
  // shows that none was.
  EXPECT_TRUE(rig::Rig::ReadTree(rig_.HostPath("C:\\SRC")).empty());
  ExpectNothingLeft(rig_);
}

TEST_F(Destination, CancelInGetDestinationEndsTheRun) {
  // The second event belongs to B.BIN, so A.TXT is already whole and stamped when the run is
  // cancelled.
  rig_.On("GetDestination", rig::CancelAt(2));
  EXPECT_EQ(rig_.Action(2), 0);
  EXPECT_EQ(rig_.Number("Result"), 0);
  EXPECT_TRUE(Errors(rig_).empty());
  ExpectRestored(rig_, files_[0]);
  EXPECT_FALSE(rig_.Exists(files_[1].path));
  ExpectNothingLeft(rig_);
}

TEST_F(Destination, CancelInProgressKeepsWhatWasWritten) {
  // A.TXT has 600 bytes and fits in one block, so the first Progress comes when its bytes are
  // complete but the file is not finished. Only the date tells the two states apart.
  rig_.On("Progress", rig::CancelAt(1));
  EXPECT_EQ(rig_.Action(2), 0);
  EXPECT_EQ(rig_.Number("Result"), 0);
  EXPECT_TRUE(Errors(rig_).empty());
  EXPECT_EQ(rig_.ReadFile(files_[0].path), files_[0].bytes) << "its only block was written";
  uint16_t date = 0, time = 0;
  ASSERT_TRUE(DosStamp(files_[0].path, &date, &time));
  EXPECT_NE(date, files_[0].date) << "an unfinished file got its stored date";
  ExpectNothingLeft(rig_);
}

TEST_F(Destination, AWriteThatStoresLessIsAFailedWrite) {
  rig_.Machine().ResetCalls();
  // The first write stores just 10 bytes. The restore must compare the stored count with the count
  // it asked for, as the short file left on the drive shows.
  rig_.Machine().CutWrite(1, 10);
  EXPECT_EQ(rig_.Action(2), 0);
  EXPECT_EQ(rig_.Number("Result"), 0);
  EXPECT_EQ(Errors(rig_), std::vector<int>{21});
  EXPECT_EQ(rig_.ReadFile(files_[0].path).size(), 10u);
  // The block that failed is not counted, not even for its 10 stored bytes.
  EXPECT_EQ(rig_.Number("BackupWritten"), 0);
  ExpectNothingLeft(rig_);
}

// Message 24 before an existing file: Yes overwrites, No passes over the file, and an
// answer left at the box type ends the run.
struct OverwriteCase {
  const char* name;
  // With no value the test installs no handler, and the question goes unanswered.
  std::optional<int16_t> answer;
  bool overwritten;
  // The expected Result: -1 for Yes and also for No, since passing over a file does not stop the
  // run, and 0 where the run ends at the question.
  int result;
};

void PrintTo(const OverwriteCase& c, std::ostream* out) { *out << c.name; }

class Overwrite : public Destination, public ::testing::WithParamInterface<OverwriteCase> {};

TEST_P(Overwrite, AsksBeforeAnExistingFileIsReplaced) {
  const OverwriteCase& c = GetParam();
  rig_.WriteFile(files_[0].path, "older");
  if (c.answer) rig_.On("ErrorQuery", rig::Reply(*c.answer));
  EXPECT_EQ(rig_.Action(2), 0);
  EXPECT_EQ(rig_.Number("Result"), c.result);
  ASSERT_EQ(Errors(rig_), std::vector<int>{24});
  const rig::EventRecord* question = rig_.Last("ErrorQuery");
  EXPECT_EQ(question->String("ErrMsg"),
            "C:\\SRC\\A.TXT already exists. Should it be overwritten ?");
  // The box type is 3 in every case, also where the handler answers 6, 7 or 2.
  EXPECT_EQ(question->Integer("MsgBoxChoice"), 3);
  // The question is no DOS failure, so it carries no DOS error code.
  EXPECT_EQ(question->Integer("DosError"), 0);
  if (c.overwritten) {
    ExpectRestored(rig_, files_[0]);
  } else {
    EXPECT_EQ(rig_.ReadFile(files_[0].path), "older");
  }
  // Result decides about the second file: a completed run restores B.BIN and counts all 3600
  // bytes, even when A.TXT was passed over, while a run that ended never creates it.
  if (c.result == -1) {
    ExpectRestored(rig_, files_[1]);
    EXPECT_EQ(rig_.Number("BackupWritten"), 3600);
  } else {
    EXPECT_FALSE(rig_.Exists(files_[1].path));
  }
  ExpectNothingLeft(rig_);
}

INSTANTIATE_TEST_SUITE_P(Answers, Overwrite,
                         ::testing::Values(OverwriteCase{"Yes", 6, true, -1},
                                           OverwriteCase{"No", 7, false, -1},
                                           OverwriteCase{"LeftAlone", std::nullopt, false, 0},
                                           OverwriteCase{"Cancel", 2, false, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Destination, QueryOverwriteOffReplacesWithoutAsking) {
  rig_.WriteFile(files_[0].path, "older");
  rig_.Set("QueryOverwrite", 0);
  EXPECT_EQ(rig_.Action(2), 0);
  EXPECT_EQ(rig_.Number("Result"), -1);
  // Errors lists questions too and would hold 24 even after a Yes, so an empty list proves that
  // nothing was asked.
  EXPECT_TRUE(Errors(rig_).empty());
  for (const SourceFile& file : files_) ExpectRestored(rig_, file);
  ExpectNothingLeft(rig_);
}

// A target drive with less room than a block: error 28 before the first block, also for a
// file that would be skipped.
TEST_F(Destination, AFullTargetDriveStopsBeforeTheFirstBlock) {
  rig_.Machine().MapRemovable('B');
  rig_.Machine().Insert('B', platform::DiskOfSize(rig_.Root() + "/small", 20480));
  std::filesystem::create_directories(rig_.Root() + "/small");
  // This handler ignores the event number and would redirect and skip every file, but the run
  // already ends at the first.
  rig_.On("GetDestination", [](host::EventArgs& args, int) {
    args.SetString("Path", "B:\\A.TXT");
    args.SetInteger("Skip", -1);
  });
  EXPECT_EQ(rig_.Action(2), 0);
  EXPECT_EQ(rig_.Number("Result"), 0);
  EXPECT_EQ(Errors(rig_), std::vector<int>{28});
  // The disk is empty, so its whole size is reported as free.
  EXPECT_EQ(rig_.Number("FreeSpace"), 20480);
  EXPECT_EQ(rig_.Count("Progress"), 0);
  ExpectNothingLeft(rig_);
}

}  // namespace
}  // namespace restore_test
