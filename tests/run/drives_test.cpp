// Drive checks against the machine's drives.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "run/drives.h"
#include "platform/machine.h"
#include "platform/platform.h"

namespace keepsake {
namespace {

// Checks drive validation and free space against a simulated machine with a fixed drive C, an
// empty removable drive A and a removable drive B that holds a disk and is current. Temporary
// folders stand behind C and the disk in B; they are made before the drives are mapped and removed
// after the machine is uninstalled.
class DrivesTest : public ::testing::Test {
 protected:
  DrivesTest() {
    std::string pattern = ::testing::TempDir() + "drives-XXXXXX";
    // mkdtemp writes the final name over the X's in pattern, so it needs a writable string.
    root_ = mkdtemp(pattern.data());
    std::filesystem::create_directory(root_ / "c");
    std::filesystem::create_directory(root_ / "floppy");
    machine_.MapFixed('C', (root_ / "c").string());
    machine_.MapRemovable('A');
    machine_.MapRemovable('B');
    machine_.Insert('B', platform::FloppyDisk((root_ / "floppy").string(),
                                              platform::Floppy::k1440K));
    machine_.SetCurrentDrive('B');
    platform::Install(machine_);
  }
  ~DrivesTest() override {
    platform::Uninstall();
    std::filesystem::remove_all(root_);
  }

  platform::Machine machine_;
  std::filesystem::path root_;
};

TEST_F(DrivesTest, ValidDrivesAndTheCurrentDriveKept) {
  EXPECT_EQ(DriveIsValid(""), 1);
  EXPECT_EQ(DriveIsValid(nullptr), 1);
  EXPECT_EQ(DriveIsValid("c"), 1);
  EXPECT_EQ(DriveIsValid("C:\\ANY"), 1);
  EXPECT_EQ(DriveIsValid("A:"), 1);  // selecting does not need a disk
  // The checks above named C and A, yet B must still be current afterwards.
  EXPECT_EQ(machine_.CurrentDrive(), 'B');
  EXPECT_EQ(DriveIsValid("Q:"), 0);
  EXPECT_EQ(DriveIsValid("@"), 0);  // names drive 0, which cannot be made current
  EXPECT_EQ(machine_.CurrentDrive(), 'B');
}

TEST_F(DrivesTest, FreeBytesOfTheDriveOrMinusOne) {
  // The count is that of an empty 1.44 MB disk: 2847 data sectors of 512 bytes.
  EXPECT_EQ(DriveFreeBytes("b:"), 1457664);
  EXPECT_EQ(DriveFreeBytes(""), 1457664);  // the current drive
  EXPECT_EQ(DriveFreeBytes("A"), -1);      // no disk in the slot
  EXPECT_EQ(DriveFreeBytes("Q"), -1);
  machine_.FillDisk('B');
  // A full disk gives 0, which callers can tell from the -1 of a drive that cannot be read.
  EXPECT_EQ(DriveFreeBytes("B"), 0);
}

}  // namespace
}  // namespace keepsake
