// Disks: floppy figures against mkfs.fat, clusters as FAT counts them, full and missing disks.
#include "fixture.h"

namespace platform_test {
namespace {

using namespace platform;

// Widening the first factor to 64 bits makes the whole product 64-bit. Drive numbers start at 1
// for A:, so 3 is C:, and 0 stands for the current drive.
static uint64_t FreeBytes(uint8_t drive) {
  DiskFree free{};
  EXPECT_EQ(DosGetDiskFree(drive, &free), 0);
  return uint64_t{free.availableClusters} * free.sectorsPerCluster * free.bytesPerSector;
}

TEST(FloppyPresets, MatchFreshlyFormattedImages) {
  for (const char* tool : {"mkfs.fat", "minfo", "mdir"})
    if (Shell(std::string("command -v ") + tool).empty()) GTEST_SKIP() << tool << " is missing";
  TempFolder work;
  struct Case {
    Floppy kind;
    int kilobytes;
  } cases[] = {{Floppy::k360K, 360}, {Floppy::k720K, 720}, {Floppy::k1200K, 1200},
               {Floppy::k1440K, 1440}, {Floppy::k2880K, 2880}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kilobytes);
    std::string image = work.path() + "/" + std::to_string(c.kilobytes) + ".img";
    // mkfs.fat -C creates the image file itself and takes its size in blocks of 1024 bytes, which
    // is why the plain kilobyte count goes in.
    Shell("mkfs.fat -C '" + image + "' " + std::to_string(c.kilobytes) + " >/dev/null 2>&1");
    std::string info = Shell("MTOOLS_SKIP_CHECK=1 minfo -i '" + image + "' :: 2>/dev/null");
    std::string listing = Shell("MTOOLS_SKIP_CHECK=1 mdir -i '" + image + "' :: 2>/dev/null");
    long sectorSize = Field(info, "sector size"), perCluster = Field(info, "cluster size");
    long sectors = Field(info, "small size"), reserved = Field(info, "reserved (boot) sectors");
    long fats = Field(info, "fats"), perFat = Field(info, "sectors per fat");
    long rootSlots = Field(info, "max available root directory slots");
    // Both figures are divisors below. Field gives -1 for a missing name, so a listing without
    // them stops the test here instead of reaching the division.
    ASSERT_GT(sectorSize, 0);
    ASSERT_GT(perCluster, 0);
    long rootSectors = rootSlots * 32 / sectorSize;
    // What is left after the reserved sectors, FATs and root is data, and a partial cluster at the
    // end is dropped. For 1.44M the root is 224 * 32 / 512 = 14 sectors, and (2880 - 1 - 2 * 9 -
    // 14) / 1 = 2847 clusters.
    long clusters = (sectors - reserved - fats * perFat - rootSectors) / perCluster;

    DiskGeometry geometry = FloppyGeometry(c.kind);
    EXPECT_EQ(geometry.bytesPerSector, sectorSize);
    EXPECT_EQ(geometry.sectorsPerCluster, perCluster);
    EXPECT_EQ(geometry.clusters, clusters);
    EXPECT_EQ(geometry.Bytes(), BytesFree(listing));
  }
  EXPECT_EQ(FloppyGeometry(Floppy::k1440K).Bytes(), 1457664u);
}

class DisksTest : public MachineTest {};

TEST_F(DisksTest, UsedSpaceCountsWholeClusters) {
  EXPECT_EQ(FreeBytes(1), 1457664u);
  MakeFile("A:\\ONE.BIN", std::string(1, 'x'));  // one cluster
  MakeFile("A:\\TWO.BIN", std::string(513, 'x'));  // two
  MakeFile("A:\\EMPTY.BIN", "");  // none
  EXPECT_EQ(FreeBytes(1), 1457664u - 3 * 512);
  floppy.Sub("DIR");  // a subdirectory takes a cluster of its own
  EXPECT_EQ(FreeBytes(1), 1457664u - 4 * 512);
  // Written straight to the host folder. The files are empty and take no clusters, but with . and
  // .. their entries need 17 * 32 = 544 bytes, 32 more than one cluster.
  for (int i = 0; i < 15; ++i) WriteHostFile(floppy.path() + "/DIR/F" + std::to_string(i), "");
  EXPECT_EQ(FreeBytes(1), 1457664u - 5 * 512);  // 17 entries of 32 bytes: two clusters
  DiskFree free{};
  ASSERT_EQ(DosGetDiskFree(1, &free), 0);
  EXPECT_EQ(free.totalClusters, 2847);
}

TEST_F(DisksTest, FullDiskStoresWhatFits) {
  machine.Insert('A', DiskOfSize(floppy.path(), 4096));  // eight clusters of 512 bytes
  MakeFile("A:\\FIRST", std::string(1000, 'a'));  // two clusters
  int16_t handle = -1;
  ASSERT_EQ(DosCreate("A:\\SECOND", &handle), 0);
  std::string block(5000, 'b');
  uint16_t done = 0;
  // A full disk is no error in DOS: the call gives 0 and the shortfall shows in done alone. Of 8
  // clusters FIRST took 2, so 6 * 512 = 3072 of the 5000 bytes fit.
  ASSERT_EQ(DosWrite(handle, block.data(), static_cast<uint16_t>(block.size()), &done), 0);
  EXPECT_EQ(done, 6 * 512);
  EXPECT_EQ(DosWrite(handle, block.data(), 10, &done), 0);
  EXPECT_EQ(done, 0);
  // Rewriting inside the clusters the file holds still works.
  ASSERT_EQ(DosSeek(handle, 0), 0);
  ASSERT_EQ(DosWrite(handle, "B", 1, &done), 0);
  EXPECT_EQ(done, 1);
  ASSERT_EQ(DosClose(handle), 0);
  EXPECT_EQ(FreeBytes(1), 0u);
  EXPECT_EQ(ReadHostFile(floppy.path() + "/SECOND"), "B" + std::string(6 * 512 - 1, 'b'));
  ASSERT_EQ(DosDelete("A:\\FIRST"), 0);
  // FIRST held 1000 bytes but gives back its two whole clusters.
  EXPECT_EQ(FreeBytes(1), 1024u);
}

TEST_F(DisksTest, FilledDiskTakesNoMore) {
  machine.FillDisk('C');
  int16_t handle = -1;
  ASSERT_EQ(DosCreate("C:\\X", &handle), 0);
  // Starts at 1 so that the 0 checked below must come from the call.
  uint16_t done = 1;
  EXPECT_EQ(DosWrite(handle, "abc", 3, &done), 0);
  EXPECT_EQ(done, 0);
  EXPECT_EQ(FreeBytes(3), 0u);
  machine.FreeDisk('C');
  EXPECT_EQ(DosWrite(handle, "abc", 3, &done), 0);
  EXPECT_EQ(done, 3);
  EXPECT_EQ(DosClose(handle), 0);
}

TEST_F(DisksTest, DriveWithoutDisk) {
  int16_t handle = -1;
  MakeFile("A:\\OPEN.001", "x");
  ASSERT_EQ(DosOpenRead("A:\\OPEN.001", &handle), 0);
  machine.Eject('A');
  DiskFree free{};
  // Without a disk the free-space call reports an invalid drive, while calls that name a file
  // report a drive that is not ready.
  EXPECT_EQ(DosGetDiskFree(1, &free), kErrInvalidDrive);
  int16_t other = -1;
  EXPECT_EQ(DosOpenRead("A:\\OPEN.001", &other), kErrNotReady);
  EXPECT_EQ(DosCreate("A:\\NEW", &other), kErrNotReady);
  EXPECT_EQ(DosDelete("A:\\OPEN.001"), kErrNotReady);
  char byte;
  uint16_t done = 0;
  EXPECT_EQ(DosRead(handle, &byte, 1, &done), kErrNotReady);
  // The same disk back in: the handle works again.
  machine.Insert('A', FloppyDisk(floppy.path(), Floppy::k1440K));
  // Getting the file's single byte now shows that the failed read did not move the position.
  EXPECT_EQ(DosRead(handle, &byte, 1, &done), 0);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(DosClose(handle), 0);
  // B: is not mapped by the fixture, and 27 lies past Z:, the 26th drive.
  EXPECT_EQ(DosGetDiskFree(2, &free), kErrInvalidDrive);
  EXPECT_EQ(DosGetDiskFree(27, &free), kErrInvalidDrive);
}

TEST_F(DisksTest, HostFiguresAreCappedAsDos) {
  for (uint8_t drive : {uint8_t{3}, uint8_t{0}}) {
    DiskFree free{};
    ASSERT_EQ(DosGetDiskFree(drive, &free), 0);
    EXPECT_EQ(free.bytesPerSector, 512);
    EXPECT_LE(free.sectorsPerCluster, 64);
    EXPECT_LE(free.availableClusters, free.totalClusters);
    EXPECT_LE(uint64_t{free.availableClusters} * free.sectorsPerCluster * free.bytesPerSector,
              0x7FFFFFFFu);
  }
  // A real medium in a removable drive reports the same way.
  machine.Insert('A', MountedMedium(floppy.path()));
  DiskFree medium{};
  ASSERT_EQ(DosGetDiskFree(1, &medium), 0);
  EXPECT_LE(uint64_t{medium.availableClusters} * medium.sectorsPerCluster * medium.bytesPerSector,
            0x7FFFFFFFu);
  EXPECT_GT(medium.totalClusters, 0);
  // Both caps apply: 65535 * 64 * 512 = 2147450880 bytes, just under the 2 GiB limit checked
  // above.
  DiskGeometry large = GeometryOfSize(uint64_t{100} << 30);
  EXPECT_EQ(large.sectorsPerCluster, 64);
  EXPECT_EQ(large.clusters, 65535u);
  DiskGeometry small = GeometryOfSize(100000);
  EXPECT_EQ(small.sectorsPerCluster, 1);
  // 100000 / 512 = 195.3; the partial cluster is dropped.
  EXPECT_EQ(small.clusters, 195u);
}

}  // namespace
}  // namespace platform_test
