// What the platform keeps between calls: the root folder held open, the case-folded index of
// each folder, the running count of a disk's clusters, a handle's size and position. Every
// figure and every name must be the one a fresh look at the host would give, also after the
// host changed things under the platform.
#include <unistd.h>

#include <filesystem>

#include "fixture.h"

namespace platform_test {
namespace {

using namespace platform;

class KeptStateTest : public MachineTest {};

static uint64_t FreeBytes(uint8_t drive) {
  DiskFree free{};
  EXPECT_EQ(DosGetDiskFree(drive, &free), 0);
  return uint64_t{free.availableClusters} * free.sectorsPerCluster * free.bytesPerSector;
}

static std::string ReadAll(const char* path) {
  int16_t handle = -1;
  if (DosOpenRead(path, &handle) != 0) return "<none>";
  std::string bytes(64, '\0');
  uint16_t done = 0;
  DosRead(handle, bytes.data(), static_cast<uint16_t>(bytes.size()), &done);
  DosClose(handle);
  bytes.resize(done);
  return bytes;
}

TEST_F(KeptStateTest, NamesInAnotherCaseFollowTheHostAndThePlatform) {
  fixed.Sub("Many");
  // Created through the platform: each new name is found in any case at once.
  for (int i = 0; i < 300; ++i) {
    std::string path = "C:\\Many\\File" + std::to_string(i) + ".Txt";
    MakeFile(path.c_str(), std::to_string(i));
  }
  for (int i = 0; i < 300; i += 37) {
    std::string lower = "c:\\many\\file" + std::to_string(i) + ".txt";
    EXPECT_EQ(ReadAll(lower.c_str()), std::to_string(i)) << lower;
  }
  // Deleted through the platform: gone in every case.
  ASSERT_EQ(DosDelete("c:\\MANY\\file7.txt"), 0);
  EXPECT_FALSE(DosFileExists("C:\\Many\\File7.Txt"));
  EXPECT_FALSE(DosFileExists("c:\\many\\file7.txt"));
  // Made, replaced and removed by the host behind the platform's back.
  WriteHostFile(fixed.path() + "/Many/Behind.Dat", "host");
  EXPECT_EQ(ReadAll("C:\\many\\behind.dat"), "host");
  ASSERT_EQ(unlink((fixed.path() + "/Many/Behind.Dat").c_str()), 0);
  WriteHostFile(fixed.path() + "/Many/bEHIND.dat", "again");
  EXPECT_EQ(ReadAll("C:\\many\\behind.dat"), "again");
  ASSERT_EQ(unlink((fixed.path() + "/Many/bEHIND.dat").c_str()), 0);
  EXPECT_FALSE(DosFileExists("C:\\many\\behind.dat"));
  // A folder renamed by the host: the old spelling is gone, the new one is found.
  ASSERT_EQ(rename((fixed.path() + "/Many").c_str(), (fixed.path() + "/Other").c_str()), 0);
  EXPECT_FALSE(DosFileExists("c:\\many\\file1.txt"));
  EXPECT_TRUE(DosFileExists("c:\\other\\file1.txt"));
  // Two spellings: the first in sorted order, as a listing would give it.
  WriteHostFile(fixed.path() + "/Other/twin.txt", "lower");
  WriteHostFile(fixed.path() + "/Other/Twin.txt", "mixed");
  EXPECT_EQ(ReadAll("C:\\Other\\tWIN.txt"), "mixed");
  // The spelling in capitals comes before the others, when the folder is listed afresh
  // and when its index is up to date; a create in another case opens the name there is.
  WriteHostFile(fixed.path() + "/Other/TWIN.TXT", "host caps");
  EXPECT_EQ(ReadAll("C:\\Other\\tWIN.txt"), "host caps");
  EXPECT_EQ(ReadAll("C:\\Other\\twin.TXT"), "host caps");
  MakeFile("C:\\Other\\Twin.TXT", "made");
  EXPECT_EQ(ReadHostFile(fixed.path() + "/Other/TWIN.TXT"), "made");
  ASSERT_EQ(DosDelete("C:\\Other\\TWIN.TXT"), 0);
  EXPECT_EQ(ReadAll("C:\\Other\\tWIN.txt"), "mixed");
  EXPECT_EQ(ReadAll("C:\\Other\\twin.txt"), "lower");  // the exact spelling
}

TEST_F(KeptStateTest, DriveFolderReplacedUnderThePlatform) {
  MakeFile("A:\\FIRST.001", "one");
  EXPECT_TRUE(DosFileExists("A:\\first.001"));
  std::filesystem::remove_all(floppy.path());
  EXPECT_FALSE(DosFileExists("A:\\FIRST.001"));
  int16_t handle = -1;
  EXPECT_EQ(DosCreate("A:\\NEW.001", &handle), kErrNotReady);
  DiskFree free{};
  EXPECT_EQ(DosGetDiskFree(1, &free), kErrInvalidDrive);
  // A new folder at the same path is a new disk: nothing of the old one is kept.
  std::filesystem::create_directories(floppy.path());
  EXPECT_FALSE(DosFileExists("A:\\first.001"));
  EXPECT_EQ(FreeBytes(1), 1457664u);
  MakeFile("A:\\Second.001", "two");
  EXPECT_EQ(ReadAll("A:\\SECOND.001"), "two");
  EXPECT_EQ(FreeBytes(1), 1457664u - 512);
}

TEST_F(KeptStateTest, RunningCountOfClustersFollowsEveryChange) {
  EXPECT_EQ(FreeBytes(1), 1457664u);
  int16_t handle = -1;
  ASSERT_EQ(DosCreate("A:\\GROW.BIN", &handle), 0);
  std::string block(1000, 'g');
  uint16_t done = 0;
  for (int i = 1; i <= 5; ++i) {
    ASSERT_EQ(DosWrite(handle, block.data(), 1000, &done), 0);
    EXPECT_EQ(FreeBytes(1), 1457664u - (i * 1000 + 511) / 512 * 512);
  }
  uint32_t position = 0;
  ASSERT_EQ(DosTell(handle, &position), 0);
  EXPECT_EQ(position, 5000u);
  ASSERT_EQ(DosSeek(handle, 100), 0);
  ASSERT_EQ(DosWrite(handle, "x", 1, &done), 0);
  ASSERT_EQ(DosTell(handle, &position), 0);
  EXPECT_EQ(position, 101u);
  EXPECT_EQ(FreeBytes(1), 1457664u - 10 * 512);
  ASSERT_EQ(DosClose(handle), 0);
  EXPECT_EQ(FreeBytes(1), 1457664u - 10 * 512);
  // Cut to zero by a create, then removed.
  ASSERT_EQ(DosCreate("A:\\grow.bin", &handle), 0);
  EXPECT_EQ(FreeBytes(1), 1457664u);
  ASSERT_EQ(DosWrite(handle, block.data(), 600, &done), 0);
  ASSERT_EQ(DosClose(handle), 0);
  EXPECT_EQ(FreeBytes(1), 1457664u - 2 * 512);
  ASSERT_EQ(DosDelete("A:\\GROW.BIN"), 0);
  EXPECT_EQ(FreeBytes(1), 1457664u);

  // The host's changes count as well: a new file, one grown in place, a new folder with
  // entries enough for a second cluster of its own, a file removed.
  WriteHostFile(floppy.path() + "/HOST.BIN", std::string(513, 'h'));
  EXPECT_EQ(FreeBytes(1), 1457664u - 2 * 512);
  {
    FILE* grow = fopen((floppy.path() + "/HOST.BIN").c_str(), "ab");
    ASSERT_NE(grow, nullptr);
    fwrite(block.data(), 1, 1000, grow);
    fclose(grow);
  }
  EXPECT_EQ(FreeBytes(1), 1457664u - 3 * 512);
  floppy.Sub("DIR");
  EXPECT_EQ(FreeBytes(1), 1457664u - 4 * 512);
  for (int i = 0; i < 15; ++i) WriteHostFile(floppy.path() + "/DIR/F" + std::to_string(i), "");
  EXPECT_EQ(FreeBytes(1), 1457664u - 5 * 512);
  // The platform's own files in the folder change its entries too.
  ASSERT_EQ(DosDelete("A:\\DIR\\F0"), 0);
  ASSERT_EQ(DosDelete("A:\\DIR\\F1"), 0);
  EXPECT_EQ(FreeBytes(1), 1457664u - 4 * 512);
  MakeFile("A:\\DIR\\F1", "");  // 14 entries and two: still one cluster
  EXPECT_EQ(FreeBytes(1), 1457664u - 4 * 512);
  MakeFile("A:\\DIR\\F0", "");
  EXPECT_EQ(FreeBytes(1), 1457664u - 5 * 512);
  ASSERT_EQ(unlink((floppy.path() + "/HOST.BIN").c_str()), 0);
  EXPECT_EQ(FreeBytes(1), 1457664u - 2 * 512);

  // A write held to the free clusters sees the host's files too.
  machine.Insert('A', DiskOfSize(floppy.path(), 4096 + 3 * 512));  // 11 clusters, 2 taken
  ASSERT_EQ(DosCreate("A:\\FULL", &handle), 0);
  WriteHostFile(floppy.path() + "/TAKE", std::string(3000, 't'));  // six clusters
  std::string big(5000, 'b');
  ASSERT_EQ(DosWrite(handle, big.data(), 5000, &done), 0);
  EXPECT_EQ(done, 3 * 512);
  ASSERT_EQ(DosClose(handle), 0);
  EXPECT_EQ(FreeBytes(1), 0u);
}

TEST_F(KeptStateTest, FixedDriveWritesNeedNoMeasure) {
  int16_t handle = -1;
  ASSERT_EQ(DosCreate("C:\\BIG.BIN", &handle), 0);
  std::string block(16384, 'z');
  uint16_t done = 0;
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(DosWrite(handle, block.data(), 16384, &done), 0);
    EXPECT_EQ(done, 16384);
  }
  uint32_t position = 0;
  ASSERT_EQ(DosTell(handle, &position), 0);
  EXPECT_EQ(position, 4u * 16384);
  ASSERT_EQ(DosClose(handle), 0);
  EXPECT_EQ(std::filesystem::file_size(fixed.path() + "/BIG.BIN"), 4u * 16384);
}

}  // namespace
}  // namespace platform_test
