// Backup's choice of files on a real folder: what it takes, what it skips and why, told as
// typed notes; and which chosen files changed afterwards.
#include "driver/backup_paths.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "driver/notes.h"
#include "tests/driver/recorder.h"

namespace fs = std::filesystem;

namespace {

using driver_test::Recorder;
using driver_test::Told;

const std::string kLong(130, 'n');  // "tree\" and this make a stored path of 135 bytes

// The tree's paths, and what the choice makes of each: taken, skipped (and why), or left
// out by the pattern "*.o" without a word.
enum class Outcome { Taken, Skipped, Excluded };
// The last three fields matter for Skipped rows alone: Taken and Excluded rows keep the default
// reason Missing, and no test reads it. For a case twin, text is the path that was taken first;
// for a path that is too long, count is its stored length.
struct PathCase {
  std::string path;  // under the argument "tree", as met
  Outcome outcome;
  driver::SkipReason reason = driver::SkipReason::Missing;
  std::string text = "";
  uint64_t count = 0;
};
// The order of the rows is part of the expectation, because the tests compare files, skips and
// notes by position. The rows stand in byte order, capitals before small letters, so A.txt is met
// first and taken while a.txt becomes its twin. The temporary folder must tell case apart, or both
// names would open one file. A new row has to go where the walk meets it.
const std::vector<PathCase> kTree = {
    {"tree/A.txt", Outcome::Taken},
    {"tree/a.txt", Outcome::Skipped, driver::SkipReason::CaseTwin, "tree/A.txt"},
    {"tree/link", Outcome::Skipped, driver::SkipReason::Link},
    {"tree/" + kLong, Outcome::Skipped, driver::SkipReason::PathTooLong, "", 135},
    {"tree/sub/keep.c", Outcome::Taken},
    {"tree/sub/keep.o", Outcome::Excluded},
    {"tree/x.o", Outcome::Excluded},
};

// Each test gets a fresh folder with the tree in it and works from inside that folder, so the
// relative argument "tree" resolves there. The current folder belongs to the whole process, which
// is why it is saved and put back.
class BackupPathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so the pattern has to be a writable string, and it then
    // holds the folder's real name.
    std::string pattern = (fs::temp_directory_path() / "keepsake-paths-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    before_ = fs::current_path();
    fs::current_path(root_);
    for (const PathCase& entry : kTree) {
      fs::create_directories(fs::path(entry.path).parent_path());
      // The link's target is relative to the folder the link is in, so it leads to the real
      // tree/A.txt. It is therefore skipped for being a link and not for leading nowhere. Every
      // other file holds its own path as its content, which fixes its size: 10 bytes for
      // tree/A.txt.
      if (entry.path == "tree/link")
        fs::create_symlink("A.txt", entry.path);
      else
        std::ofstream(entry.path) << entry.path;
    }
    choice_.paths = {"tree"};
    choice_.exclusions = driver::Exclusions({"*.o"});
  }
  void TearDown() override {
    // Leave the folder before deleting it, so that the process never stands in a folder that is
    // gone.
    fs::current_path(before_);
    fs::remove_all(root_);
  }

  fs::path root_, before_;
  driver::BackupChoice choice_;
  driver::BackupList list_;
  Recorder listener_;
};

// Turns a path as met into the form a set stores: "tree/sub/keep.c" becomes "tree\sub\keep.c".
// Skips and notes keep the slashes, so their paths are compared without it.
std::string Stored(std::string path) {
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

TEST_F(BackupPathsTest, TakesRegularFilesSkipsWhatASetCannotHoldAndTellsEachSkip) {
  ASSERT_TRUE(driver::CollectBackupFiles(choice_, list_, listener_));
  EXPECT_EQ(list_.root, root_.string());
  std::vector<std::string> taken;
  for (const driver::BackupFile& file : list_.files) taken.push_back(file.stored);
  std::vector<std::string> expectTaken;
  std::vector<const PathCase*> expectSkipped;
  // Excluded rows go into neither list, so a note or a skip for a "*.o" file would make the sizes
  // below differ.
  for (const PathCase& entry : kTree) {
    if (entry.outcome == Outcome::Taken) expectTaken.push_back(Stored(entry.path));
    if (entry.outcome == Outcome::Skipped) expectSkipped.push_back(&entry);
  }
  EXPECT_EQ(taken, expectTaken);
  // The sizes are asserted because the loop indexes both lists by the position in expectSkipped.
  ASSERT_EQ(list_.skipped.size(), expectSkipped.size());
  ASSERT_EQ(listener_.told.size(), expectSkipped.size());
  for (size_t i = 0; i < expectSkipped.size(); ++i) {
    const PathCase& want = *expectSkipped[i];
    SCOPED_TRACE(want.path);
    const driver::SkippedPath& skipped = list_.skipped[i];
    EXPECT_EQ(skipped.path, want.path);
    EXPECT_EQ(skipped.reason, want.reason);
    EXPECT_EQ(skipped.text, want.text);
    EXPECT_EQ(skipped.count, want.count);
    const Told& told = listener_.told[i];
    EXPECT_EQ(told.level, driver::Level::Warning);
    EXPECT_EQ(told.note.topic, driver::Topic::PathSkipped);
    EXPECT_EQ(told.note.path, want.path);
    EXPECT_EQ(told.note.skip, want.reason);
    EXPECT_EQ(told.note.text, want.text);
    EXPECT_EQ(told.note.count, want.count);
  }
}

TEST_F(BackupPathsTest, StrictRefusesTheListAndTellsEachSkipAsAnError) {
  choice_.strict = true;
  EXPECT_FALSE(driver::CollectBackupFiles(choice_, list_, listener_));
  // Without this check the loop below would pass on an empty list of notes.
  ASSERT_FALSE(listener_.told.empty());
  for (const Told& told : listener_.told) {
    EXPECT_EQ(told.level, driver::Level::Error);
    EXPECT_EQ(told.note.topic, driver::Topic::PathRefused);
  }
}

TEST_F(BackupPathsTest, FilesInTheDisksFolderAreLeftOutWithAWarning) {
  // tree/sub also holds keep.o, but the pattern drops that one silently, so keep.c is the one path
  // told.
  choice_.disks = "tree/sub";
  ASSERT_TRUE(driver::CollectBackupFiles(choice_, list_, listener_));
  for (const driver::BackupFile& file : list_.files) EXPECT_NE(file.stored, "tree\\sub\\keep.c");
  std::vector<std::string> leftOut;
  for (const Told& told : listener_.told)
    if (told.note.topic == driver::Topic::InDisksFolder) leftOut.push_back(told.note.path);
  EXPECT_EQ(leftOut, std::vector<std::string>{"tree/sub/keep.c"});
}

TEST_F(BackupPathsTest, ChangedFilesNamesEachChangeInTheListsOrder) {
  ASSERT_TRUE(driver::CollectBackupFiles(choice_, list_, listener_));
  ASSERT_EQ(list_.files.size(), 2u);
  // Appending "more" takes the file from 10 bytes to 14, the difference of 4 checked below.
  std::ofstream("tree/A.txt", std::ios::app) << "more";
  fs::remove("tree/sub/keep.c");
  std::vector<driver::ChangedFile> changed = driver::ChangedFiles(list_);
  ASSERT_EQ(changed.size(), 2u);
  EXPECT_EQ(changed[0].path, "tree/A.txt");
  EXPECT_EQ(changed[0].change, driver::Change::Size);
  EXPECT_EQ(changed[0].after.size, changed[0].before.size + 4);
  EXPECT_EQ(changed[1].path, "tree/sub/keep.c");
  EXPECT_EQ(changed[1].change, driver::Change::Gone);

  // The file comes back with its first 15 bytes, so its size matches the list again. Setting its
  // time back an hour leaves the time as the difference, however quickly the test runs.
  std::ofstream("tree/sub/keep.c") << "tree/sub/keep.c";
  fs::last_write_time("tree/sub/keep.c", fs::last_write_time("tree/sub/keep.c") - std::chrono::hours(1));
  // A fresh look makes the grown A.txt the new state to compare with, so it drops out of the
  // changes and keep.c moves to index 0.
  list_.files[0].look = driver::LookAt(list_.files[0].host);
  changed = driver::ChangedFiles(list_);
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(changed[0].change, driver::Change::Time);
}

}  // namespace
