// Directory search: DOS wildcards, attribute masks, the volume label, errors.
#include <sys/stat.h>

#include "fixture.h"

namespace platform_test {
namespace {

using namespace platform;

class FindTest : public MachineTest {
 protected:
  // The names a search finds, in order, separated by spaces; "error N" when it fails first.
  std::string Names(const char* pattern, uint8_t mask) {
    FindData find{};
    uint16_t error = DosFindFirst(pattern, mask, &find);
    if (error) return "error " + std::to_string(error);
    std::string names;
    do names += (names.empty() ? "" : " ") + std::string(find.name);
    while ((error = DosFindNext(&find)) == 0);
    EXPECT_EQ(error, kErrNoMoreFiles);
    return names;
  }
};

TEST_F(FindTest, WildcardsMatchAsDos) {
  for (const char* name : {"NAME", "NAME.001", "NAME.002", "name.TXT", "NAMES.001", "OTHER.001", "A.B.C"})
    WriteHostFile(fixed.path() + "/" + name, "");
  fixed.Sub("name.txt");  // the exact spelling, but a directory: a mask of 0 skips it
  struct Case {
    const char* pattern;
    const char* names;
  } cases[] = {
      {"C:\\NAME.*", "NAME NAME.001 NAME.002 name.TXT"},
      {"C:\\*.*", "A.B.C NAME NAME.001 NAME.002 NAMES.001 OTHER.001 name.TXT"},
      {"C:\\*", "NAME"},  // no dot: no extension
      {"C:\\*.001", "NAME.001 NAMES.001 OTHER.001"},
      {"C:\\NAME?.001", "NAME.001 NAMES.001"},  // '?' also matches nothing at the end
      {"C:\\N*XYZ.00?", "NAME.001 NAME.002 NAMES.001"},  // what follows '*' is ignored
      {"C:\\*.C", "A.B.C"},
      {"C:\\name.txt", "name.TXT"},
      {"C:\\name", "NAME"},
      {"C:\\NOPE.*", "error 18"},
      {"C:\\NOPE", "error 18"},
      {"C:\\NODIR\\*.*", "error 3"},
  };
  for (const Case& c : cases) EXPECT_EQ(Names(c.pattern, 0), c.names) << c.pattern;
}

// A disk that holds one file of a folder shows that file alone: searched, opened, or
// reached through a folder, every other entry of the root is not there.
TEST_F(FindTest, ADiskOfOneFileShowsThatFileAlone) {
  for (const char* name : {"SET.001", "SET.002", "SET.003"}) WriteHostFile(floppy.path() + "/" + name, name);
  floppy.Sub("SUB");
  WriteHostFile(floppy.path() + "/SUB/INNER", "");
  Disk disk = MountedMedium(floppy.path());
  disk.only = "set.002";
  machine.Insert('A', disk);
  EXPECT_EQ(Names("A:\\*.*", 0x10), "SET.002");
  EXPECT_EQ(Names("A:\\SET.003", 0), "error 18");
  EXPECT_EQ(Names("A:\\SUB\\*.*", 0), "error 3");
  int16_t handle = -1;
  EXPECT_EQ(DosOpenRead("A:\\SET.001", &handle), kErrFileNotFound);
  ASSERT_EQ(DosOpenRead("A:\\SET.002", &handle), 0);
  char bytes[8] = {};
  uint16_t read = 0;
  EXPECT_EQ(DosRead(handle, bytes, sizeof bytes, &read), 0);
  EXPECT_EQ(std::string(bytes, read), "SET.002");
  DosClose(handle);
}

TEST_F(FindTest, AttributeMasksSelectAsDos) {
  machine.Insert('A', FloppyDisk(floppy.path(), Floppy::k1440K, "BACKUP"));
  WriteHostFile(floppy.path() + "/PLAIN.TXT", "");
  WriteHostFile(floppy.path() + "/.HIDDEN", "");
  WriteHostFile(floppy.path() + "/RO.TXT", "");
  chmod((floppy.path() + "/RO.TXT").c_str(), 0444);
  floppy.Sub("DIR");
  floppy.Sub(".HIDDIR");
  struct Case {
    uint8_t mask;
    const char* names;
  } cases[] = {
      {0x00, "PLAIN.TXT RO.TXT"},
      {0x27, ".HIDDEN PLAIN.TXT RO.TXT"},
      {0x10, "DIR PLAIN.TXT RO.TXT"},
      {0x17, ".HIDDEN .HIDDIR DIR PLAIN.TXT RO.TXT"},
      {0x08, "BACKUP"},
      {0x1F, "BACKUP .HIDDEN .HIDDIR DIR PLAIN.TXT RO.TXT"},
  };
  for (const Case& c : cases) EXPECT_EQ(Names("A:\\*.*", c.mask), c.names) << int{c.mask};

  FindData find{};
  ASSERT_EQ(DosFindFirst("A:\\RO.TXT", 0x27, &find), 0);
  EXPECT_EQ(find.attributes, kAttrReadOnly | kAttrArchive);
  ASSERT_EQ(DosFindFirst("A:\\.HIDDEN", 0x27, &find), 0);
  EXPECT_EQ(find.attributes, kAttrHidden | kAttrArchive);
  ASSERT_EQ(DosFindFirst("A:\\DIR", 0x10, &find), 0);
  EXPECT_EQ(find.attributes, kAttrDirectory);
  EXPECT_EQ(Names("A:\\.HIDDEN", 0x00), "error 18");
  EXPECT_EQ(Names("A:\\DIR", 0x00), "error 18");
  // The label lives in the root only.
  EXPECT_EQ(Names("A:\\DIR\\*.*", 0x08), "error 18");
}

TEST_F(FindTest, SearchGivesSizeAndEndsWhenTheDiskGoes) {
  WriteHostFile(floppy.path() + "/ONE.001", std::string(1234, 'x'));
  WriteHostFile(floppy.path() + "/TWO.002", "");
  FindData find{};
  ASSERT_EQ(DosFindFirst("A:\\*.*", 0, &find), 0);
  EXPECT_STREQ(find.name, "ONE.001");
  EXPECT_EQ(find.size, 1234u);
  machine.Eject('A');
  EXPECT_EQ(DosFindNext(&find), kErrNotReady);
  EXPECT_EQ(DosFindFirst("A:\\*.*", 0, &find), kErrNotReady);
}

}  // namespace
}  // namespace platform_test
