// Paths: drive, current directory, case, and the fence around every drive's folder.
#include <unistd.h>

#include "fixture.h"

namespace platform_test {
namespace {

using namespace platform;

class PathsTest : public MachineTest {};

TEST_F(PathsTest, ResolveAgainstDriveAndCurrentDirectory) {
  fixed.Sub("Save/Sub");
  WriteHostFile(fixed.path() + "/Save/Sub/Data.001", "1");
  ASSERT_TRUE(machine.SetCurrentDirectory('C', "\\SAVE"));
  for (const char* path : {"C:\\SAVE\\SUB\\DATA.001", "c:/save/sub/data.001", "\\Save\\Sub\\DATA.001",
                           "SUB\\DATA.001", "C:SUB\\DATA.001", "SUB\\..\\SUB\\.\\DATA.001",
                           "\\SAVE\\\\SUB\\DATA.001"}) {
    EXPECT_TRUE(DosFileExists(path)) << path;
  }
  // Another drive is current: a path without a drive goes there.
  DosSelectDrive(1);
  EXPECT_FALSE(DosFileExists("SUB\\DATA.001"));
  EXPECT_TRUE(DosFileExists("C:SUB\\DATA.001"));
  FindData find{};
  ASSERT_EQ(DosFindFirst("C:\\save\\sub\\*.*", 0, &find), 0);
  EXPECT_STREQ(find.name, "Data.001");  // the host's own spelling

  // Two spellings on the host: the exact one wins, else the first in sorted order.
  WriteHostFile(fixed.path() + "/Both.txt", "mixed");
  WriteHostFile(fixed.path() + "/BOTH.TXT", "caps");
  for (auto [path, bytes] :
       {std::pair{"C:\\Both.txt", "mixed"}, {"C:\\both.txt", "caps"}, {"C:\\BOTH.TXT", "caps"}}) {
    int16_t handle = -1;
    ASSERT_EQ(DosOpenRead(path, &handle), 0) << path;
    char buffer[8] = {};
    uint16_t done = 0;
    EXPECT_EQ(DosRead(handle, buffer, sizeof buffer - 1, &done), 0);
    EXPECT_STREQ(buffer, bytes) << path;
    DosClose(handle);
  }
}

TEST_F(PathsTest, PathsCannotLeaveTheirDrive) {
  TempFolder outside;
  WriteHostFile(outside.path() + "/SECRET.TXT", "secret");
  ASSERT_EQ(symlink(outside.path().c_str(), (fixed.path() + "/OUTDIR").c_str()), 0);
  ASSERT_EQ(symlink((outside.path() + "/SECRET.TXT").c_str(), (fixed.path() + "/OUT.TXT").c_str()), 0);
  ASSERT_EQ(symlink((outside.path() + "/NEW.TXT").c_str(), (fixed.path() + "/DANGLE.TXT").c_str()), 0);
  fixed.Sub("IN");
  ASSERT_EQ(symlink("IN", (fixed.path() + "/ALIAS").c_str()), 0);  // leads inside: allowed
  WriteHostFile(fixed.path() + "/IN/OK.TXT", "ok");

  struct Case {
    std::string path;
    uint16_t error;
  } cases[] = {
      {"C:\\..\\SECRET.TXT", kErrPathNotFound},
      {"C:\\IN\\..\\..\\SECRET.TXT", kErrPathNotFound},
      {"..\\SECRET.TXT", kErrPathNotFound},
      {"C:..\\SECRET.TXT", kErrPathNotFound},
      {"C:/IN/./../../SECRET.TXT", kErrPathNotFound},
      {"\\\\..\\IN\\SECRET.TXT", kErrPathNotFound},
      {"C:\\ALIAS\\..\\..\\SECRET.TXT", kErrPathNotFound},
      {outside.path() + "/SECRET.TXT", kErrPathNotFound},  // a host path is a DOS path too
      {"C:\\OUTDIR\\SECRET.TXT", kErrAccessDenied},
      {"C:\\OUT.TXT", kErrAccessDenied},
      {"C:\\DANGLE.TXT", kErrAccessDenied},
      {"c:\\out.txt", kErrAccessDenied},  // the link found by a name in another case
      {"C:/outdir/secret.txt", kErrAccessDenied},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const char* path = c.path.c_str();
    int16_t handle = -1;
    EXPECT_EQ(DosOpenRead(path, &handle), c.error);
    EXPECT_EQ(DosCreate(path, &handle), c.error);
    EXPECT_EQ(DosDelete(path), c.error);
    EXPECT_FALSE(DosFileExists(path));
  }
  EXPECT_FALSE(machine.SetCurrentDirectory('C', "\\OUTDIR"));
  EXPECT_FALSE(machine.SetCurrentDirectory('C', ".."));
  FindData find{};
  EXPECT_EQ(DosFindFirst("C:\\OUTDIR\\*.*", 0x37, &find), kErrAccessDenied);
  EXPECT_EQ(DosFindFirst("C:\\..\\*.*", 0x37, &find), kErrPathNotFound);
  // Named exactly, a link leading out is not found either.
  EXPECT_EQ(DosFindFirst("C:\\OUT.TXT", 0x37, &find), kErrNoMoreFiles);
  EXPECT_EQ(DosFindFirst("C:\\DANGLE.TXT", 0x37, &find), kErrNoMoreFiles);
  ASSERT_EQ(DosFindFirst("C:\\ALIAS", 0x37, &find), 0);
  EXPECT_EQ(find.attributes, kAttrDirectory);
  // A listing of the root shows neither link that leads out.
  ASSERT_EQ(DosFindFirst("C:\\*.*", 0x37, &find), 0);
  std::string names;
  do names += std::string(find.name) + " ";
  while (DosFindNext(&find) == 0);
  EXPECT_EQ(names, "ALIAS IN ");
  EXPECT_TRUE(DosFileExists("C:\\ALIAS\\OK.TXT"));
  EXPECT_EQ(ReadHostFile(outside.path() + "/SECRET.TXT"), "secret");
  EXPECT_NE(access((outside.path() + "/NEW.TXT").c_str(), F_OK), 0);
}

TEST_F(PathsTest, DrivesTypesAndSelection) {
  EXPECT_EQ(GetDriveType(0), kDriveRemovable);
  EXPECT_EQ(GetDriveType(2), kDriveFixed);
  EXPECT_EQ(GetDriveType(1), kDriveNone);
  EXPECT_EQ(GetDriveType(26), kDriveNone);
  EXPECT_EQ(DosGetCurrentDrive(), 3);
  DosSelectDrive(2);  // B: does not exist
  EXPECT_EQ(DosGetCurrentDrive(), 3);
  DosSelectDrive(1);
  EXPECT_EQ(DosGetCurrentDrive(), 1);
  machine.Eject('A');
  DosSelectDrive(3);
  DosSelectDrive(1);  // an empty removable drive can still be made current
  EXPECT_EQ(DosGetCurrentDrive(), 1);
}

}  // namespace
}  // namespace platform_test
