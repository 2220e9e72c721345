// The disks tell what they do and why they fail as typed notes, never as text.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "driver/disks.h"
#include "driver/notes.h"
#include "tests/driver/recorder.h"
#include "platform/machine.h"
#include "platform/platform.h"

namespace fs = std::filesystem;

namespace {

using driver_test::Recorder;
using driver_test::Told;

// The pile is a temporary folder with one subfolder for each disk, such as disk1, and a test lays
// out its volumes with Write before it inserts a disk.
class DisksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "keepsake-driver-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    settings_.pile = root_;
    platform::Install(machine_);
    machine_.MapRemovable('A');
  }
  void TearDown() override {
    // TearDown runs before the fixture's members are destroyed, so machine_ is still alive while
    // it is being uninstalled.
    platform::Uninstall();
    fs::remove_all(root_);
  }
  // The content is nothing but 'x', so these files carry no valid header, and the tests rest on
  // their names and sizes.
  void Write(const std::string& relative, size_t size) {
    fs::path path = fs::path(root_) / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << std::string(size, 'x');
  }

  std::string root_;
  driver::DiskSettings settings_;
  platform::Machine machine_;
  Recorder listener_;
};

TEST_F(DisksTest, AReadPileTellsTheDiskItCannotGiveAndWhereItLooked) {
  Write("disk1/SET.001", 200);
  Write("disk3/SET.003", 200);
  std::unique_ptr<driver::Disks> disks = driver::MakeReadDisks(settings_, "SET", listener_);
  // The last number is the highest one found, 3, and not the count of the two volumes present.
  EXPECT_EQ(disks->LastNumber(), 3);
  EXPECT_TRUE(disks->Insert(machine_, {false, 1}, ""));
  // Disk 1 went in without a note, so the single note checked below belongs to disk 2.
  EXPECT_TRUE(listener_.told.empty());
  EXPECT_FALSE(disks->Insert(machine_, {false, 2}, ""));
  ASSERT_EQ(listener_.told.size(), 1u);
  EXPECT_EQ(listener_.told[0].level, driver::Level::Error);
  EXPECT_EQ(listener_.told[0].note.topic, driver::Topic::DiskMissing);
  EXPECT_EQ(listener_.told[0].note.disk, 2);
  EXPECT_EQ(listener_.told[0].note.path, root_);
}

TEST_F(DisksTest, FindingTheSetTellsWhenThereIsNoneOrMoreThanOne) {
  std::string name;
  // The pile is still empty here. Notes add up over the calls, so this one's is told[0] and that
  // of the next failing call is told[1].
  EXPECT_FALSE(driver::FindSetName(settings_, name, listener_));
  Write("disk1/ONE.001", 200);
  Write("disk2/TWO.002", 200);
  EXPECT_FALSE(driver::FindSetName(settings_, name, listener_));
  ASSERT_EQ(listener_.told.size(), 2u);
  EXPECT_EQ(listener_.told[0].note.topic, driver::Topic::NoVolumes);
  EXPECT_EQ(listener_.told[0].note.path, root_);
  EXPECT_EQ(listener_.told[1].note.topic, driver::Topic::SeveralSets);
  EXPECT_EQ(listener_.told[1].note.text, "ONE, TWO");
  // With TWO gone, one set is left and the same call succeeds.
  fs::remove_all(fs::path(root_) / "disk2");
  EXPECT_TRUE(driver::FindSetName(settings_, name, listener_));
  EXPECT_EQ(name, "ONE");
}

TEST_F(DisksTest, ABackupPileRemovesAVolumeCutShortOfItsHeaderAndTellsItsSize) {
  Write("disk1/SET.001", 12);
  Write("disk2/SET.002", 500);  // a whole header: the control's admission decides
  std::unique_ptr<driver::Disks> disks = driver::MakeBackupDisks(settings_, listener_, "set");
  // The 12 bytes are fewer than a header's 140, so inserting the disk deletes the file and still
  // succeeds. That is why the note is Info and not an error. Disk 2 keeps its 500 bytes although
  // they are no valid header either: at this point the size decides, not the content.
  EXPECT_TRUE(disks->Insert(machine_, {false, 1}, ""));
  EXPECT_TRUE(disks->Insert(machine_, {false, 2}, ""));
  ASSERT_EQ(listener_.told.size(), 1u);
  EXPECT_EQ(listener_.told[0].level, driver::Level::Info);
  EXPECT_EQ(listener_.told[0].note.topic, driver::Topic::CutVolumeRemoved);
  EXPECT_EQ(listener_.told[0].note.path, (fs::path(root_) / "disk1" / "SET.001").string());
  EXPECT_EQ(listener_.told[0].note.count, 12u);
  EXPECT_FALSE(fs::exists(fs::path(root_) / "disk1" / "SET.001"));
  EXPECT_TRUE(fs::exists(fs::path(root_) / "disk2" / "SET.002"));
}

TEST_F(DisksTest, ARealDriveAsksThePersonAndGivesUpWhenTheyDo) {
  // An empty pile together with a medium selects the real drive, where a person changes the disks.
  settings_.pile.clear();
  settings_.medium = root_;
  std::unique_ptr<driver::Disks> disks = driver::MakeReadDisks(settings_, "SET", listener_);
  EXPECT_TRUE(disks->Person());
  // The recorder answers the prompt with false, so Insert gives up after asking once. Giving up is
  // the person's choice, so no note is told.
  EXPECT_FALSE(disks->Insert(machine_, {false, 2}, "Insert disk 2"));
  EXPECT_EQ(listener_.prompts, std::vector<std::string>{"Insert disk 2"});
  EXPECT_TRUE(listener_.told.empty());
}

}  // namespace
