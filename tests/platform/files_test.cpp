// Files by name and by handle: sharing, creation, errors, sizes and times.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include "fixture.h"

namespace platform_test {
namespace {

using namespace platform;

class FilesTest : public MachineTest {};

TEST_F(FilesTest, SecondOpenInThisProcessIsASharingViolation) {
  MakeFile("C:\\DATA.BIN", "abc");
  int16_t first = -1, second = -1;
  ASSERT_EQ(DosOpenRead("C:\\DATA.BIN", &first), 0);
  // Another case and forward slashes lead to the same file, so the clash is found by file and not
  // by spelling.
  EXPECT_EQ(DosOpenRead("c:/data.bin", &second), kErrSharingViolation);
  EXPECT_EQ(DosOpenWrite("C:\\DATA.BIN", &second), kErrSharingViolation);
  EXPECT_EQ(DosCreate("C:\\DATA.BIN", &second), kErrSharingViolation);
  EXPECT_EQ(DosDelete("C:\\DATA.BIN"), kErrSharingViolation);
  EXPECT_EQ(ReadHostFile(fixed.path() + "/DATA.BIN"), "abc");
  ASSERT_EQ(DosClose(first), 0);
  EXPECT_EQ(DosOpenWrite("C:\\DATA.BIN", &second), 0);
  EXPECT_EQ(DosClose(second), 0);
}

// A child process holds the file open: every open, create and delete here is refused, and
// the file keeps its bytes. `viaPlatform` chooses the child's way of holding it.
static void HeldByAnotherProcess(const std::string& host, const char* dosPath, bool viaPlatform) {
  // ready carries the child's report to the parent, release the parent's go-ahead to the child.
  // Both are made before the fork so that each process has their ends.
  int ready[2], release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  // The child gets a copy of the installed machine, so it can call the platform as a separate
  // process.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    bool held = false;
    if (viaPlatform) {
      int16_t handle = -1;
      held = DosOpenRead(dosPath, &handle) == 0;
    } else {
      int fd = open(host.c_str(), O_RDONLY);
      // The lock belongs to the open descriptor, which stays open until the child exits. LOCK_NB
      // makes a clash fail at once instead of blocking the test.
      held = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0;
    }
    char byte = held ? 1 : 0;
    // The read blocks until the parent has made its checks. _exit then ends the child without
    // returning into the test, whose teardown would delete the folders the parent still uses.
    if (write(ready[1], &byte, 1) != 1 || read(release[0], &byte, 1) != 1) _exit(2);
    _exit(0);
  }
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  ASSERT_EQ(byte, 1) << "the child could not hold the file";
  int16_t handle = -1;
  EXPECT_EQ(DosOpenRead(dosPath, &handle), kErrSharingViolation);
  EXPECT_EQ(DosOpenWrite(dosPath, &handle), kErrSharingViolation);
  EXPECT_EQ(DosCreate(dosPath, &handle), kErrSharingViolation);
  EXPECT_EQ(DosDelete(dosPath), kErrSharingViolation);
  EXPECT_EQ(ReadHostFile(host), "held");
  ASSERT_EQ(write(release[1], &byte, 1), 1);
  int status = 0;
  // The child must have ended before the last open below, since its exit is what lets go of the
  // file.
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  for (int fd : {ready[0], ready[1], release[0], release[1]}) close(fd);
  ASSERT_EQ(DosOpenRead(dosPath, &handle), 0);
  EXPECT_EQ(DosClose(handle), 0);
}

TEST_F(FilesTest, FileHeldByAnotherProcessIsASharingViolation) {
  WriteHostFile(floppy.path() + "/HELD.001", "held");
  // First the child holds the file through a platform handle, then through a bare flock; the
  // lower-case name in the second run leads to the same host file.
  HeldByAnotherProcess(floppy.path() + "/HELD.001", "A:\\HELD.001", true);
  HeldByAnotherProcess(floppy.path() + "/HELD.001", "A:\\held.001", false);
}

TEST_F(FilesTest, CreateCutsToZeroAndReadsBack) {
  MakeFile("C:\\X.TXT", "a longer first text");
  MakeFile("C:\\X.TXT", "short");
  EXPECT_EQ(ReadHostFile(fixed.path() + "/X.TXT"), "short");
  int16_t handle = -1;
  ASSERT_EQ(DosOpenRead("C:\\X.TXT", &handle), 0);
  char buffer[16] = {};
  uint16_t done = 0;
  ASSERT_EQ(DosSeek(handle, 2), 0);
  // Asks for 16 bytes from position 2 and gets the 3 that are left, which puts the position at 5.
  ASSERT_EQ(DosRead(handle, buffer, sizeof buffer, &done), 0);
  EXPECT_EQ(std::string(buffer, done), "ort");
  uint32_t position = 0;
  ASSERT_EQ(DosTell(handle, &position), 0);
  EXPECT_EQ(position, 5u);
  EXPECT_EQ(DosWrite(handle, "z", 1, &done), kErrAccessDenied);  // opened for reading
  EXPECT_EQ(DosClose(handle), 0);
  EXPECT_EQ(DosClose(handle), kErrInvalidHandle);
  EXPECT_EQ(machine.OpenFiles(), 0u);
}

TEST_F(FilesTest, ErrorsByName) {
  int16_t handle = -1;
  MakeFile("C:\\RO.TXT", "x");
  chmod((fixed.path() + "/RO.TXT").c_str(), 0444);
  fixed.Sub("DIR");
  // Expected results of three calls made in this order on one path; 0 means success. Each result
  // depends on the calls before it: a missing file is not found, then created, then deleted.
  struct Case {
    const char* path;
    uint16_t read, create, remove;
  } cases[] = {
      {"C:\\MISSING.TXT", kErrFileNotFound, 0, 0},  // the create made it
      {"C:\\12345", kErrFileNotFound, 0, 0},  // no letters: no other spelling to try
      {"C:\\404\\1", kErrPathNotFound, kErrPathNotFound, kErrPathNotFound},
      {"C:\\NODIR\\X.TXT", kErrPathNotFound, kErrPathNotFound, kErrPathNotFound},
      {"Q:\\X.TXT", kErrPathNotFound, kErrPathNotFound, kErrPathNotFound},
      {"C:\\DIR", kErrAccessDenied, kErrAccessDenied, kErrAccessDenied},
      {"C:\\RO.TXT", 0, kErrAccessDenied, kErrAccessDenied},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    uint16_t error = DosOpenRead(c.path, &handle);
    EXPECT_EQ(error, c.read);
    // A handle left open would turn the create below into a sharing violation.
    if (!error) DosClose(handle);
    error = DosCreate(c.path, &handle);
    EXPECT_EQ(error, c.create);
    if (!error) DosClose(handle);
    EXPECT_EQ(DosDelete(c.path), c.remove);
  }
  EXPECT_TRUE(DosFileExists("C:\\ro.txt"));
  EXPECT_FALSE(DosFileExists("C:\\DIR"));
  EXPECT_EQ(DosOpenWrite("C:\\RO.TXT", &handle), kErrAccessDenied);
  EXPECT_EQ(machine.OpenFiles(), 0u);
}

TEST_F(FilesTest, HandleTableOfDosSize) {
  std::vector<int16_t> handles;
  // Has no end condition: the loop stops at the first refused create. The check on i ends the test
  // should that refusal not come.
  for (int i = 0;; ++i) {
    int16_t handle = -1;
    std::string name = "C:\\F" + std::to_string(i);
    uint16_t error = DosCreate(name.c_str(), &handle);
    if (error) {
      EXPECT_EQ(error, kErrTooManyOpenFiles);
      break;
    }
    EXPECT_GE(handle, 0);
    handles.push_back(handle);
    ASSERT_LT(i, 100);
  }
  EXPECT_EQ(handles.size(), 15u);  // 20 less the five standard devices
  for (int16_t handle : handles) EXPECT_EQ(DosClose(handle), 0);
}

TEST_F(FilesTest, FilesOfFourGibibytesAreRefused) {
  std::string host = fixed.path() + "/HUGE.BIN";
  int fd = open(host.c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  // 2^32 bytes is one more than an unsigned 32-bit size can hold. ftruncate sets the length
  // without writing data, so a file system with sparse files needs next to no space for it.
  int cut = ftruncate(fd, off_t{1} << 32);
  close(fd);
  if (cut != 0) GTEST_SKIP() << "the file system holds no sparse 4 GiB file";
  int16_t handle = -1;
  EXPECT_EQ(DosOpenRead("C:\\HUGE.BIN", &handle), kErrAccessDenied);
  FindData find{};
  EXPECT_EQ(DosFindFirst("C:\\HUGE.BIN", 0x27, &find), kErrAccessDenied);
}

TEST_F(FilesTest, DosTimesAreLocalWithTwoSecondSteps) {
  machine.FixClockLocal(2001, 7, 14, 15, 30, 45);
  MakeFile("C:\\STAMP.TXT", "x");
  FindData find{};
  ASSERT_EQ(DosFindFirst("C:\\STAMP.TXT", 0, &find), 0);
  // Packed date: years since 1980 from bit 9, month from bit 5, day from bit 0. Here 21 * 512 + 7
  // * 32 + 14 = 10990.
  EXPECT_EQ(find.date, ((2001 - 1980) << 9) | (7 << 5) | 14);
  EXPECT_EQ(find.time, (15 << 11) | (30 << 5) | 22);  // 45 seconds: 22 two-second steps

  const uint16_t date = ((1995 - 1980) << 9) | (12 << 5) | 31, time = (23 << 11) | (59 << 5) | 29;
  int16_t handle = -1;
  ASSERT_EQ(DosOpenWrite("C:\\STAMP.TXT", &handle), 0);
  uint16_t done = 0;
  ASSERT_EQ(DosWrite(handle, "y", 1, &done), 0);
  // Set after the write and before the close, so the check below also shows that closing a written
  // file keeps a time set by hand.
  ASSERT_EQ(DosSetFileDateTime(handle, date, time), 0);
  ASSERT_EQ(DosClose(handle), 0);
  ASSERT_EQ(DosFindFirst("C:\\STAMP.TXT", 0, &find), 0);
  EXPECT_EQ(find.date, date);
  EXPECT_EQ(find.time, time);
}

TEST_F(FilesTest, ClockGivesDateTimeAndWeekday) {
  machine.FixClockLocal(2024, 2, 29, 8, 5, 9, 42);
  DosDate date{};
  DosTime time{};
  DosGetDate(&date);
  DosGetTime(&time);
  EXPECT_EQ(date.day, 29);
  EXPECT_EQ(date.month, 2);
  EXPECT_EQ(date.year, 2024);
  EXPECT_EQ(date.weekday, 4);  // a Thursday
  EXPECT_EQ(time.hour, 8);
  EXPECT_EQ(time.minute, 5);
  EXPECT_EQ(time.second, 9);
  EXPECT_EQ(time.hundredths, 42);
  uint32_t before = TimeSeconds();
  machine.AdvanceClock(61000);
  EXPECT_EQ(TimeSeconds(), before + 61);
}

}  // namespace
}  // namespace platform_test
