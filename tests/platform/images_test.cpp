// Image disks: a real FAT file system inside an image file, judged by mtools and fsck.fat.
#include <algorithm>
#include <random>
#include <vector>

#include "fixture.h"
#include "platform/media/fat.h"
#include "platform/media/image_disk.h"

namespace platform_test {
namespace {

using namespace platform;

// mt19937 yields the same sequence for the same seed with any standard library, so the data is the
// same on each run.
std::string Bytes(size_t n, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(n, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// mtools on an image, its output and messages together.
std::string Mtools(const std::string& command, const std::string& image,
                   const std::string& rest = "::") {
  return Shell("MTOOLS_SKIP_CHECK=1 MTOOLS_NO_VFAT=0 " + command + " -i " + Quoted(image) + " " +
               rest + " 2>&1");
}

// fsck.fat's verdict without mending: "" when the image is clean, else its report.
std::string FsckFindings(const std::string& image) {
  // -n checks without writing. Shell drops the exit status, so echo adds it to the text, where the
  // next line looks for it; a tool that cannot start gives another status and so counts as a
  // finding.
  std::string out = Shell("fsck.fat -n " + Quoted(image) + " 2>&1; echo \"exit $?\"");
  return out.find("exit 0\n") != std::string::npos ? "" : out;
}

// Drive A: starts empty here, unlike in MachineTest: each test prepares an image and inserts it.
// C: lies in a subfolder of work, so the image files and copies made by the tests are not on it.
class ImageTest : public ::testing::Test {
 protected:
  ImageTest() {
    machine.MapFixed('C', work.Sub("c"));
    machine.MapRemovable('A');
    machine.SetCurrentDrive('C');
    // A fixed clock gives files written by the platform a known stamp, 2026-12-23 10:30, which the
    // mdir checks look for.
    machine.FixClockLocal(2026, 12, 23, 10, 30, 14);
    Install(machine);
  }
  ~ImageTest() override { Uninstall(); }

  void SetUp() override {
    for (const char* tool : {"mdir", "mcopy", "mformat", "mmd", "fsck.fat"})
      if (Shell(std::string("command -v ") + tool).empty()) GTEST_SKIP() << tool << " is missing";
  }

  // A fresh image of kind in drive A:.
  void InsertBlank(Floppy kind, const std::string& label = "") {
    ASSERT_TRUE(FormatImage(image, kind, label));
    ASSERT_TRUE(machine.Insert('A', ImageDisk(image)));
  }

  void Write(const char* path, const std::string& bytes) {
    int16_t handle = -1;
    ASSERT_EQ(DosCreate(path, &handle), 0) << path;
    // DosWrite takes a 16-bit count, so the data goes out in pieces. 300000 bytes take 18 writes
    // of 16384 and a last one of 5088. An empty string makes no write and leaves a file of zero
    // length.
    for (size_t at = 0; at < bytes.size(); at += 16384) {
      uint16_t n = static_cast<uint16_t>(std::min<size_t>(16384, bytes.size() - at)), done = 0;
      ASSERT_EQ(DosWrite(handle, bytes.data() + at, n, &done), 0);
      ASSERT_EQ(done, n);
    }
    ASSERT_EQ(DosClose(handle), 0);
  }

  // Reads to the end of the file, marked by a successful read of 0 bytes. With error given, the
  // result goes to the caller; without it, a result other than 0 fails the test. Bytes read before
  // an error are still returned.
  std::string Read(const char* path, uint16_t* error = nullptr) {
    int16_t handle = -1;
    std::string bytes;
    uint16_t result = DosOpenRead(path, &handle);
    char buffer[16384];
    uint16_t done = 0;
    while (result == 0 && (result = DosRead(handle, buffer, sizeof buffer, &done)) == 0 && done > 0)
      bytes.append(buffer, done);
    if (handle >= 0) DosClose(handle);
    if (error) *error = result;
    else EXPECT_EQ(result, 0) << path;
    return bytes;
  }

  std::vector<std::string> Found(const char* pattern, uint8_t mask) {
    std::vector<std::string> names;
    FindData find{};
    // Names come in the order the search gives them. An error ends the loop just as running out of
    // names does, so an empty list can mean either.
    for (uint16_t e = DosFindFirst(pattern, mask, &find); e == 0; e = DosFindNext(&find))
      names.push_back(find.name);
    return names;
  }

  uint64_t FreeBytes() {
    DiskFree free{};
    EXPECT_EQ(DosGetDiskFree(1, &free), 0);
    return uint64_t{free.availableClusters} * free.sectorsPerCluster * free.bytesPerSector;
  }

  // Order matters: image is built from work's path, so work must come first, and machine, declared
  // last, is destroyed before the folder is deleted.
  TempFolder work;
  std::string image = work.path() + "/disk.img";
  Machine machine;
};

TEST_F(ImageTest, FormatsEveryFloppyAsDosFormatDoes) {
  struct Case {
    Floppy kind;
    const char* media;
  } cases[] = {{Floppy::k360K, "fd"}, {Floppy::k720K, "f9"}, {Floppy::k1200K, "f9"},
               {Floppy::k1440K, "f0"}, {Floppy::k2880K, "f0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.media + std::to_string(FloppyGeometry(c.kind).clusters));
    InsertBlank(c.kind, "SHELF 2");
    EXPECT_EQ(FsckFindings(image), "");
    std::string info = Mtools("minfo", image);
    EXPECT_NE(info.find(std::string("media byte: ") + c.media), std::string::npos) << info;
    std::string listing = Mtools("mdir", image);
    EXPECT_NE(listing.find("Volume in drive : is SHELF 2"), std::string::npos) << listing;
    DiskGeometry geometry = FloppyGeometry(c.kind);
    EXPECT_EQ(BytesFree(listing), geometry.Bytes());
    EXPECT_EQ(FreeBytes(), geometry.Bytes());
    DiskFree free{};
    ASSERT_EQ(DosGetDiskFree(1, &free), 0);
    EXPECT_EQ(free.totalClusters, geometry.clusters);
    EXPECT_EQ(free.sectorsPerCluster, geometry.sectorsPerCluster);
    EXPECT_EQ(machine.DiskIn('A')->label, "SHELF 2");
    EXPECT_EQ(Found("A:\\*.*", kAttrVolumeLabel), std::vector<std::string>{"SHELF 2"});
    EXPECT_TRUE(Found("A:\\*.*", 0x17).empty());  // the label alone: an empty disk
  }
  EXPECT_FALSE(FormatImage(image, Floppy::k1440K, "BAD*LABEL"));
  EXPECT_FALSE(FormatImage(image, Floppy::k1440K, "TWELVE CHARS"));
}

TEST_F(ImageTest, MtoolsReadsWhatThePlatformWrites) {
  InsertBlank(Floppy::k1440K);
  std::string big = Bytes(300000, 1);
  Write("A:\\EMPTY.DAT", "");
  Write("A:\\ONE.BIN", "1");
  Write("A:\\BIG.BIN", big);
  int16_t handle = -1;
  ASSERT_EQ(DosOpenWrite("A:\\BIG.BIN", &handle), 0);
  // Packed 1999-12-31 23:58:58: 19 years after 1980, and 29 steps of two seconds. No data is
  // written, so this sets the stamp alone.
  ASSERT_EQ(DosSetFileDateTime(handle, (19 << 9) | (12 << 5) | 31, (23 << 11) | (58 << 5) | 29), 0);
  ASSERT_EQ(DosClose(handle), 0);

  std::string listing = Mtools("mdir", image);
  EXPECT_NE(listing.find("BIG      BIN    300000 1999-12-31  23:58"), std::string::npos) << listing;
  EXPECT_NE(listing.find("ONE      BIN         1 2026-12-23  10:30"), std::string::npos) << listing;
  EXPECT_NE(listing.find("EMPTY    DAT         0"), std::string::npos) << listing;
  EXPECT_EQ(BytesFree(listing), FreeBytes());
  // 300000 / 512 = 585.9, so BIG.BIN takes 586 clusters, ONE.BIN takes 1 and the empty file none.
  EXPECT_EQ(FreeBytes(), FloppyGeometry(Floppy::k1440K).Bytes() - (586 + 1) * 512);
  // A write past the end leaves zeros in the gap, not what the clusters held before.
  ASSERT_EQ(DosCreate("A:\\GAP.BIN", &handle), 0);
  ASSERT_EQ(DosSeek(handle, 1500), 0);
  uint16_t done = 0;
  ASSERT_EQ(DosWrite(handle, "end", 3, &done), 0);
  ASSERT_EQ(DosClose(handle), 0);
  std::string out = work.path() + "/out";
  Mtools("mcopy -n", image, "::/GAP.BIN " + Quoted(out));
  EXPECT_EQ(ReadHostFile(out), std::string(1500, '\0') + "end");
  Mtools("mcopy -n", image, "::/BIG.BIN " + Quoted(out));
  EXPECT_EQ(ReadHostFile(out), big);
  EXPECT_EQ(FsckFindings(image), "");

  // A file written again takes the time of its close.
  machine.AdvanceClock(3600 * 1000);
  // The hour added above moves the stamp from 10:30 to 11:30. The new byte replaces the old one,
  // so the size stays 1.
  ASSERT_EQ(DosOpenWrite("A:\\ONE.BIN", &handle), 0);
  ASSERT_EQ(DosWrite(handle, "2", 1, &done), 0);
  ASSERT_EQ(DosClose(handle), 0);
  EXPECT_NE(Mtools("mdir", image).find("ONE      BIN         1 2026-12-23  11:30"), std::string::npos);

  // A create cuts to zero and frees the clusters; a deleted entry is taken again.
  Write("A:\\BIG.BIN", "short");
  ASSERT_EQ(DosDelete("A:\\EMPTY.DAT"), 0);
  Write("A:\\NEW.DAT", "new");
  listing = Mtools("mdir -a", image);
  // Entries were made in the order EMPTY, ONE, BIG, GAP. NEW.DAT stands before ONE.BIN because it
  // took the slot EMPTY.DAT left.
  EXPECT_LT(listing.find("NEW      DAT"), listing.find("ONE      BIN")) << listing;
  EXPECT_EQ(listing.find("EMPTY"), std::string::npos);
  // 3 clusters for GAP.BIN, which is 1503 bytes long, and one each for ONE.BIN, BIG.BIN and
  // NEW.DAT. The other 585 clusters of BIG.BIN are free again.
  EXPECT_EQ(FreeBytes(), FloppyGeometry(Floppy::k1440K).Bytes() - (3 + 3) * 512);
  EXPECT_EQ(Read("A:\\big.bin"), "short");
  EXPECT_EQ(FsckFindings(image), "");
}

// The stamps of a root entry of a 1.44M image, as VFAT-aware systems and mtools keep them
// beside the last write (DOSBox's dir shows the creation date).
struct Stamps {
  int tenMs;  // the creation time's 10 ms units within its two seconds
  uint16_t createdTime, createdDate, accessed, time, date;
  bool operator==(const Stamps&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Stamps& s) {
  return out << "created " << s.createdDate << " " << s.createdTime << " +" << s.tenMs << "0 ms, accessed "
             << s.accessed << ", written " << s.date << " " << s.time;
}

constexpr uint16_t DosDay(int year, int month, int day) {
  return static_cast<uint16_t>((year - 1980) << 9 | month << 5 | day);
}
constexpr uint16_t DosClock(int hour, int minute, int second) {
  return static_cast<uint16_t>(hour << 11 | minute << 5 | second / 2);
}

// The stamps of the root entry named name (11 characters, as stored).
Stamps StampsOf(const std::string& image, const std::string& name) {
  std::string root = ReadHostFile(image).substr(19 * 512, 224 * 32);
  for (size_t at = 0; at < root.size(); at += 32) {
    if (root.compare(at, 11, name) != 0) continue;
    auto get = [&](size_t field) {
      return static_cast<uint16_t>(static_cast<uint8_t>(root[at + field]) |
                                   static_cast<uint8_t>(root[at + field + 1]) << 8);
    };
    return {static_cast<uint8_t>(root[at + 13]), get(14), get(16), get(18), get(22), get(24)};
  }
  ADD_FAILURE() << name << " is not in the root";
  return {};
}

TEST_F(ImageTest, EntriesCarryCreationAndAccessStamps) {
  machine.FixClockLocal(2026, 12, 23, 10, 30, 15, 37);
  InsertBlank(Floppy::k1440K, "STAMPS");
  const uint16_t day1 = DosDay(2026, 12, 23), at1 = DosClock(10, 30, 14);
  const Stamps made{137, at1, day1, day1, at1, day1};  // 10:30:14 and 137 units: 10:30:15.37
  EXPECT_EQ(StampsOf(image, "STAMPS     "), made);
  Write("A:\\NEW.BIN", "new");
  EXPECT_EQ(StampsOf(image, "NEW     BIN"), made);

  // A later write moves the last write and the access; the creation stays.
  machine.AdvanceClock((24 + 1) * 3600 * 1000);
  int16_t handle = -1;
  uint16_t done = 0;
  ASSERT_EQ(DosOpenWrite("A:\\NEW.BIN", &handle), 0);
  ASSERT_EQ(DosWrite(handle, "N", 1, &done), 0);
  ASSERT_EQ(DosClose(handle), 0);
  const uint16_t day2 = DosDay(2026, 12, 24), at2 = DosClock(11, 30, 14);
  EXPECT_EQ(StampsOf(image, "NEW     BIN"), (Stamps{137, at1, day1, day2, at2, day2}));
  // A date set on the handle is the last write; the file was accessed on the day of the write.
  machine.AdvanceClock(24 * 3600 * 1000);
  const uint16_t day3 = DosDay(2026, 12, 25), at3 = DosClock(11, 30, 14);
  ASSERT_EQ(DosOpenWrite("A:\\NEW.BIN", &handle), 0);
  ASSERT_EQ(DosSetFileDateTime(handle, DosDay(1999, 12, 31), DosClock(23, 58, 58)), 0);
  ASSERT_EQ(DosClose(handle), 0);
  EXPECT_EQ(StampsOf(image, "NEW     BIN"),
            (Stamps{137, at1, day1, day3, DosClock(23, 58, 58), DosDay(1999, 12, 31)}));
  // A create cuts the same file to zero: it was created when it first was.
  Write("A:\\NEW.BIN", "again");
  EXPECT_EQ(StampsOf(image, "NEW     BIN"), (Stamps{137, at1, day1, day3, at3, day3}));
  EXPECT_NE(Mtools("mdir", image).find("NEW      BIN         5 2026-12-25  11:30"), std::string::npos);
  // Reading changes nothing on the image.
  std::string before = ReadHostFile(image);
  machine.AdvanceClock(24 * 3600 * 1000);
  EXPECT_EQ(Read("A:\\NEW.BIN"), "again");
  EXPECT_EQ(ReadHostFile(image), before);

  // An entry that mtools made keeps mtools's creation stamp when the platform writes to it.
  machine.Eject('A');
  WriteHostFile(work.path() + "/old", "old");
  Mtools("mcopy", image, Quoted(work.path() + "/old") + " ::/OLD.TXT");
  Stamps mtools = StampsOf(image, "OLD     TXT");
  EXPECT_NE(mtools.createdDate, 0);
  EXPECT_EQ(mtools.accessed, mtools.createdDate);
  ASSERT_TRUE(machine.Insert('A', ImageDisk(image)));
  ASSERT_EQ(DosOpenWrite("A:\\OLD.TXT", &handle), 0);
  ASSERT_EQ(DosWrite(handle, "O", 1, &done), 0);
  ASSERT_EQ(DosClose(handle), 0);
  const uint16_t day4 = DosDay(2026, 12, 26);
  EXPECT_EQ(StampsOf(image, "OLD     TXT"),
            (Stamps{mtools.tenMs, mtools.createdTime, mtools.createdDate, day4, at3, day4}));
  EXPECT_EQ(FsckFindings(image), "");
}

TEST_F(ImageTest, ReadsWhatMtoolsWrites) {
  ASSERT_EQ(Shell("mformat -C -f 720 -v OLDSET -i " + Quoted(image) + " :: 2>&1"), "");
  std::string archive = Bytes(200000, 2), notes = "notes\r\n";
  WriteHostFile(work.path() + "/archive", archive);
  WriteHostFile(work.path() + "/notes", notes);
  Mtools("mmd", image, "::/DOCS ::/DOCS/OLD");
  Mtools("mcopy", image, Quoted(work.path() + "/archive") + " ::/DOCS/OLD/ARCHIVE.DAT");
  Mtools("mcopy", image, Quoted(work.path() + "/notes") + " ::/DOCS/notes.txt");
  Mtools("mcopy", image, Quoted(work.path() + "/notes") + " '::/DOCS/a long name.txt'");
  ASSERT_TRUE(machine.Insert('A', ImageDisk(image)));

  EXPECT_EQ(machine.DiskIn('A')->label, "OLDSET");
  EXPECT_EQ(Found("A:\\*.*", kAttrDirectory), std::vector<std::string>{"DOCS"});
  // Names follow the order of directory entries. The . and .. entries of DOCS are not reported,
  // and a long name appears as its short alias.
  EXPECT_EQ(Found("A:\\DOCS\\*.*", kAttrDirectory),
            (std::vector<std::string>{"OLD", "NOTES.TXT", "ALONGN~1.TXT"}));
  EXPECT_EQ(Found("a:/docs/*.txt", 0), (std::vector<std::string>{"NOTES.TXT", "ALONGN~1.TXT"}));
  EXPECT_EQ(Read("A:\\DOCS\\OLD\\ARCHIVE.DAT"), archive);
  EXPECT_EQ(Read("a:/docs/notes.txt"), notes);
  EXPECT_EQ(BytesFree(Mtools("mdir", image)), FreeBytes());
  uint16_t error = 0;
  Read("A:\\DOCS\\MISSING.TXT", &error);
  EXPECT_EQ(error, kErrFileNotFound);
  Read("A:\\NOWHERE\\NOTES.TXT", &error);
  EXPECT_EQ(error, kErrPathNotFound);

  // A short name's long name goes with it; a subfolder grows past its first cluster.
  ASSERT_EQ(DosDelete("A:\\DOCS\\ALONGN~1.TXT"), 0);
  EXPECT_EQ(Mtools("mdir", image, "::/DOCS").find("a long name"), std::string::npos);
  // With ., .. and ARCHIVE.DAT the folder comes to 43 entries of 32 bytes, 1376 bytes, more than
  // this format's 1024-byte cluster.
  for (int i = 0; i < 40; ++i) Write(("A:\\DOCS\\OLD\\F" + std::to_string(i) + ".TXT").c_str(), "x");
  EXPECT_EQ(Found("A:\\DOCS\\OLD\\F*.*", 0).size(), 40u);
  EXPECT_NE(Mtools("mdir", image, "::/DOCS/OLD").find("F39      TXT         1"), std::string::npos);
  EXPECT_EQ(FsckFindings(image), "");
}

// Any FAT16 image that describes itself, here a 16M one with four-sector clusters.
TEST_F(ImageTest, ReadsAndWritesFat16) {
  ASSERT_EQ(Shell("mkfs.fat -C -F 16 -s 4 -n BIGDISK " + Quoted(image) + " 16384 >/dev/null 2>&1; echo $?"), "0\n");
  std::string old = Bytes(100000, 6);
  WriteHostFile(work.path() + "/old", old);
  Mtools("mcopy", image, Quoted(work.path() + "/old") + " ::/OLD.BIN");
  ASSERT_TRUE(machine.Insert('A', ImageDisk(image)));
  EXPECT_EQ(machine.DiskIn('A')->geometry.sectorsPerCluster, 4);
  // A volume is FAT12 or FAT16 by its cluster count, and FAT16 starts at 4085. 16 MiB in clusters
  // of 2048 bytes makes 8192, less the system area.
  EXPECT_GT(machine.DiskIn('A')->geometry.clusters, 4085u);
  EXPECT_EQ(Read("A:\\OLD.BIN"), old);
  std::string fresh = Bytes(3000000, 7);
  Write("A:\\NEW.BIN", fresh);
  ASSERT_EQ(DosDelete("A:\\OLD.BIN"), 0);
  EXPECT_EQ(BytesFree(Mtools("mdir", image)), FreeBytes());
  std::string out = work.path() + "/new.out";
  Mtools("mcopy -n", image, "::/NEW.BIN " + Quoted(out));
  EXPECT_EQ(ReadHostFile(out), fresh);
  EXPECT_EQ(FsckFindings(image), "");
}

TEST_F(ImageTest, NamesAreDosShortNames) {
  InsertBlank(Floppy::k1440K);
  Write("A:\\lower.txt", "a");
  Write("A:\\LONGFILENAME.TEXT", "b");
  EXPECT_EQ(Found("A:\\*.*", 0), (std::vector<std::string>{"LOWER.TXT", "LONGFILE.TEX"}));
  // A longer name is cut as DOS cuts it, so it reaches the same file.
  EXPECT_EQ(Read("A:\\LONGFILENAMES.TEXTS"), "b");
  // In turn: a reserved character, a blank, a second dot, no base name, another reserved
  // character, a wildcard. These are refused, whereas a name that is just too long is cut.
  for (const char* bad : {"A:\\A+B.TXT", "A:\\A B", "A:\\A.B.C", "A:\\.TXT", "A:\\BAD|NAME", "A:\\*.TXT"}) {
    int16_t handle = -1;
    EXPECT_EQ(DosCreate(bad, &handle), kErrPathNotFound) << bad;
  }
  Write("A:\\BACKUP.001", "c");
  EXPECT_EQ(Found("A:\\B?CKUP.*", 0), std::vector<std::string>{"BACKUP.001"});
  EXPECT_EQ(Found("A:\\*.0?1", 0), std::vector<std::string>{"BACKUP.001"});
  EXPECT_EQ(Found("A:\\LOWER", 0), std::vector<std::string>{});
  EXPECT_EQ(Found("A:\\LOWER.*", 0), std::vector<std::string>{"LOWER.TXT"});
  EXPECT_EQ(Mtools("mdir -b", image, "::/"), "::/LOWER.TXT\n::/LONGFILE.TEX\n::/BACKUP.001\n");
}

TEST_F(ImageTest, RootHoldsWhatTheBootSectorAllows) {
  InsertBlank(Floppy::k360K, "FULL");  // 112 root entries, one of them the label
  for (int i = 0; i < 111; ++i) Write(("A:\\F" + std::to_string(i)).c_str(), "");
  int16_t handle = -1;
  // The files are empty, so clusters are still free; what has run out is the fixed number of root
  // entries.
  EXPECT_EQ(DosCreate("A:\\ONE.MORE", &handle), kErrAccessDenied);
  ASSERT_EQ(DosDelete("A:\\F7"), 0);
  Write("A:\\ONE.MORE", "");
  EXPECT_EQ(FsckFindings(image), "");
}

TEST_F(ImageTest, FullDiskStoresWhatFits) {
  InsertBlank(Floppy::k360K);
  int16_t handle = -1;
  ASSERT_EQ(DosCreate("A:\\ALL.BIN", &handle), 0);
  std::string block = Bytes(16384, 3);
  uint32_t total = 0;
  uint16_t done = 0;
  // Ends at the first short write. 360K has 354 clusters of 1024 bytes, 362496 in total: 22 full
  // writes store 360448 and the 23rd stores the last 2048.
  do {
    ASSERT_EQ(DosWrite(handle, block.data(), 16384, &done), 0);
    total += done;
  } while (done == 16384);
  EXPECT_EQ(total, FloppyGeometry(Floppy::k360K).Bytes());
  EXPECT_EQ(DosWrite(handle, "x", 1, &done), 0);
  EXPECT_EQ(done, 0);
  // Rewriting inside the clusters the file holds still works.
  ASSERT_EQ(DosSeek(handle, 0), 0);
  ASSERT_EQ(DosWrite(handle, "X", 1, &done), 0);
  EXPECT_EQ(done, 1);
  ASSERT_EQ(DosClose(handle), 0);
  EXPECT_EQ(FreeBytes(), 0u);
  EXPECT_EQ(ReadHostFile(image).size(), 368640u);
  EXPECT_EQ(FsckFindings(image), "");
  EXPECT_EQ(Read("A:\\ALL.BIN").size(), total);
}

TEST_F(ImageTest, SharingAndDiskChanges) {
  InsertBlank(Floppy::k1440K);
  Write("A:\\HELD.BIN", "held");
  int16_t handle = -1, other = -1;
  ASSERT_EQ(DosOpenRead("A:\\HELD.BIN", &handle), 0);
  EXPECT_EQ(DosOpenWrite("a:\\held.bin", &other), kErrSharingViolation);
  EXPECT_EQ(DosCreate("A:\\HELD.BIN", &other), kErrSharingViolation);
  EXPECT_EQ(DosDelete("A:\\HELD.BIN"), kErrSharingViolation);
  std::string second = work.path() + "/second.img";
  ASSERT_TRUE(FormatImage(second, Floppy::k1440K));
  machine.Insert('A', ImageDisk(second));
  char bytes[4];
  uint16_t done = 0;
  // The handle belongs to the disk it was opened on, so another disk in the same drive counts as
  // not ready.
  EXPECT_EQ(DosRead(handle, bytes, 4, &done), kErrNotReady);
  EXPECT_FALSE(DosFileExists("A:\\HELD.BIN"));
  machine.Insert('A', ImageDisk(image));
  ASSERT_EQ(DosRead(handle, bytes, 4, &done), 0);
  EXPECT_EQ(std::string(bytes, done), "held");
  EXPECT_EQ(DosClose(handle), 0);
  EXPECT_TRUE(DosFileExists("A:\\HELD.BIN"));
  EXPECT_EQ(machine.OpenFiles(), 0u);
}

// DOSBox as a real DOS: its dir and copy over an image the platform wrote, and a file it
// writes read back here.
TEST_F(ImageTest, DosReadsAndWritesTheSameDisk) {
  if (Shell("command -v dosbox").empty()) GTEST_SKIP() << "dosbox is not installed";
  InsertBlank(Floppy::k1440K, "DOSDISK");
  std::string volume = Bytes(200000, 5);
  Write("A:\\BACKUP.001", volume);
  std::string c = work.Sub("dosc");
  WriteHostFile(work.path() + "/dos.conf",
                "[sdl]\noutput=surface\n[mixer]\nnosound=true\n[autoexec]\n"
                "imgmount a " + image + " -t floppy\nmount c " + c + "\n"
                "dir a:\\ > c:\\DIR.TXT\ncopy a:\\BACKUP.001 c:\\\n"
                "echo written by dos> c:\\DOS.TXT\ncopy c:\\DOS.TXT a:\\DOS.TXT\nexit\n");
  machine.Eject('A');
  // Headless: no window, no sound, and its settings kept in the test's folder.
  std::string log = Shell("HOME=" + Quoted(work.path()) + " SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "
                          "timeout 60 dosbox -noconsole -conf " + Quoted(work.path() + "/dos.conf") +
                          " 2>&1; echo \"exit $?\"");
  std::string listing = ReadHostFile(c + "/DIR.TXT");
  if (listing.empty()) GTEST_SKIP() << "dosbox cannot run here: " << log;
  machine.Insert('A', ImageDisk(image));
  // dir shows the creation stamp, which mtools and VFAT systems write beside the last write.
  EXPECT_NE(listing.find("BACKUP   001            200,000"), std::string::npos) << listing;
  EXPECT_NE(listing.find("-2026 10:30"), std::string::npos) << listing;
  EXPECT_EQ(listing.find("1980"), std::string::npos) << listing;
  DiskFree free{};
  ASSERT_EQ(DosGetDiskFree(1, &free), 0);
  uint64_t freeBefore = FloppyGeometry(Floppy::k1440K).Bytes() - 391 * 512;
  std::string grouped = std::to_string(freeBefore);
  for (size_t at = grouped.size(); at > 3; at -= 3) grouped.insert(at - 3, ",");
  EXPECT_NE(listing.find(grouped + " Bytes free"), std::string::npos) << listing;
  EXPECT_EQ(ReadHostFile(c + "/BACKUP.001"), volume);
  EXPECT_EQ(Read("A:\\DOS.TXT"), "written by dos\r\n");
  EXPECT_EQ(FreeBytes(), freeBefore - 512);
  EXPECT_EQ(FsckFindings(image), "");
}

// ---- Damaged images -----------------------------------------------------------------------

// A 1.44M image holding FILE.BIN (3000 bytes, clusters 2 to 7) and OTHER.BIN (1 byte,
// cluster 8), with helpers to break it.
struct Damage {
  std::vector<uint8_t> bytes;

  // The root follows one boot sector and two FATs of 9 sectors: 1 + 2 * 9 = 19.
  static constexpr size_t kRoot = 19 * 512;

  void Put16(size_t at, uint16_t value) {
    bytes[at] = static_cast<uint8_t>(value);
    bytes[at + 1] = static_cast<uint8_t>(value >> 8);
  }
  // Sets a FAT12 entry in both copies.
  void SetFat(uint32_t cluster, uint16_t value) {
    for (size_t fat : {size_t{512}, size_t{512 + 9 * 512}}) {
      // Entries are 12 bits wide, so cluster n starts at byte n * 1.5, rounded down, and shares a
      // byte with a neighbour. An odd cluster has the upper 12 bits of the pair, an even one the
      // lower 12; the mask keeps the neighbour's 4 bits. For cluster 5 and value 3, at is fat + 7
      // and the 3 goes in above the low 4 bits. value must fit in 12 bits.
      size_t at = fat + cluster + cluster / 2;
      uint16_t pair = static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
      pair = cluster % 2 ? static_cast<uint16_t>((pair & 0x000F) | value << 4)
                         : static_cast<uint16_t>((pair & 0xF000) | value);
      Put16(at, pair);
    }
  }
};

struct DamageCase {
  const char* what;
  void (*damage)(Damage&);
  uint16_t mount;   // inserting the image: every service gives this error
  uint16_t open;    // opening FILE.BIN
  uint16_t read;    // reading it whole, once open: a broken chain fails only the read that reaches the break
  uint16_t create;  // creating NEW.BIN and writing a byte
};

constexpr uint16_t kMedia = kErrUnknownMedia;

const DamageCase kDamages[] = {
    {"bytes per sector 0", [](Damage& d) { d.Put16(11, 0); }, kMedia, 0, 0, 0},
    {"bytes per sector 100", [](Damage& d) { d.Put16(11, 100); }, kMedia, 0, 0, 0},
    {"bytes per sector 8192", [](Damage& d) { d.Put16(11, 8192); }, kMedia, 0, 0, 0},
    {"sectors per cluster 0", [](Damage& d) { d.bytes[13] = 0; }, kMedia, 0, 0, 0},
    {"sectors per cluster 3", [](Damage& d) { d.bytes[13] = 3; }, kMedia, 0, 0, 0},
    {"no reserved sector", [](Damage& d) { d.Put16(14, 0); }, kMedia, 0, 0, 0},
    {"no FAT", [](Damage& d) { d.bytes[16] = 0; }, kMedia, 0, 0, 0},
    {"no root entries", [](Damage& d) { d.Put16(17, 0); }, kMedia, 0, 0, 0},
    {"no sectors", [](Damage& d) { d.Put16(19, 0); }, kMedia, 0, 0, 0},
    {"fewer sectors than the FATs", [](Damage& d) { d.Put16(19, 20); }, kMedia, 0, 0, 0},
    {"media byte 0x12", [](Damage& d) { d.bytes[21] = 0x12; }, kMedia, 0, 0, 0},
    {"no sectors per FAT", [](Damage& d) { d.Put16(22, 0); }, kMedia, 0, 0, 0},
    {"a FAT too small for its clusters", [](Damage& d) { d.Put16(22, 1); }, kMedia, 0, 0, 0},
    {"an image shorter than a sector", [](Damage& d) { d.bytes.resize(100); }, kMedia, 0, 0, 0},
    {"an image cut inside the root", [](Damage& d) { d.bytes.resize(25 * 512); },
     kErrSectorNotFound, 0, 0, 0},
    {"an image cut inside the file", [](Damage& d) { d.bytes.resize(33 * 512 + 2000); },
     0, 0, kErrSectorNotFound, kErrSectorNotFound},
    {"more sectors than the image", [](Damage& d) { d.Put16(19, 3000); }, 0, 0, 0, 0},
    {"a looping chain", [](Damage& d) { d.SetFat(5, 3); }, 0, 0, kErrGeneralFailure, 0},
    {"a chain shorter than its file", [](Damage& d) { d.SetFat(5, 0xFFF); },
     0, 0, kErrGeneralFailure, 0},
    {"a chain leaving the disk", [](Damage& d) { d.SetFat(4, 3000); }, 0, 0, kErrSectorNotFound, 0},
    {"a free cluster inside a chain", [](Damage& d) { d.SetFat(4, 0); }, 0, 0, kErrSectorNotFound, 0},
    {"an entry beyond the disk", [](Damage& d) { d.Put16(Damage::kRoot + 26, 4000); },
     0, 0, kErrSectorNotFound, 0},
    {"a cross-linked cluster", [](Damage& d) { d.SetFat(8, 4); }, 0, 0, 0, kErrGeneralFailure},
};

TEST_F(ImageTest, DamagedImagesGiveDosErrors) {
  InsertBlank(Floppy::k1440K);
  Write("A:\\FILE.BIN", Bytes(3000, 4));
  Write("A:\\OTHER.BIN", "o");
  // Each case starts from this undamaged copy, so neither the damage nor a NEW.BIN from an earlier
  // case carries over.
  std::string whole = ReadHostFile(image);
  for (const DamageCase& c : kDamages) {
    SCOPED_TRACE(c.what);
    Damage damage{std::vector<uint8_t>(whole.begin(), whole.end())};
    c.damage(damage);
    WriteHostFile(image, std::string(damage.bytes.begin(), damage.bytes.end()));
    machine.Insert('A', ImageDisk(image));
    DiskFree free{};
    EXPECT_EQ(DosGetDiskFree(1, &free), c.mount ? kErrInvalidDrive : 0);
    FindData find{};
    EXPECT_EQ(DosFindFirst("A:\\*.*", 0x17, &find), c.mount);
    int16_t handle = -1;
    EXPECT_EQ(DosOpenRead("A:\\FILE.BIN", &handle), c.mount ? c.mount : c.open);
    if (c.mount == 0 && c.open == 0) {
      std::vector<char> buffer(4000);
      uint16_t done = 0;
      EXPECT_EQ(DosRead(handle, buffer.data(), 4000, &done), c.read);
      // A failed read reports 0 bytes, though part of the file is still in the image. A good one
      // stops at the file's 3000 bytes, not the 4000 asked for.
      EXPECT_EQ(done, c.read ? 0 : 3000);
      EXPECT_EQ(DosClose(handle), 0);
    }
    uint16_t created = DosCreate("A:\\NEW.BIN", &handle);
    if (created == 0) {
      uint16_t done = 0;
      // The expected create value covers both steps, so an error may come from the create or from
      // this write.
      created = DosWrite(handle, "n", 1, &done);
      EXPECT_EQ(DosClose(handle), 0);
    }
    EXPECT_EQ(created, c.mount ? c.mount : c.create);
  }
  EXPECT_EQ(machine.OpenFiles(), 0u);
}

// DOS follows a chain only as it reads: a file whose chain breaks opens, and gives its
// clusters before the break, each byte the file's own; the read that reaches it fails.
// Its clusters before the break lie in a row from cluster 2 (sector 33) on, and the rest
// of it may follow them there.
TEST_F(ImageTest, ABrokenChainIsReadUpToTheBreak) {
  InsertBlank(Floppy::k1440K);
  Write("A:\\FILE.BIN", Bytes(3000, 4));
  std::string whole = ReadHostFile(image);
  int16_t sound = -1;
  ASSERT_EQ(DosOpenRead("A:\\FILE.BIN", &sound), 0);
  EXPECT_EQ(BrokenChainRow(sound), 0u) << "a whole chain";
  EXPECT_EQ(DosClose(sound), 0);
  for (uint16_t next : {uint16_t{0}, uint16_t{3}, uint16_t{3000}}) {
    SCOPED_TRACE(next);
    Damage damage{std::vector<uint8_t>(whole.begin(), whole.end())};
    damage.SetFat(4, next);  // after the file's third cluster: free, back to its second, off the disk
    WriteHostFile(image, std::string(damage.bytes.begin(), damage.bytes.end()));
    machine.Insert('A', ImageDisk(image));
    int16_t handle = -1;
    ASSERT_EQ(DosOpenRead("A:\\FILE.BIN", &handle), 0);
    std::string got(512 * 3, '\0');
    uint16_t done = 0;
    EXPECT_EQ(DosRead(handle, got.data(), 512 * 3, &done), 0);
    EXPECT_EQ(got, Bytes(3000, 4).substr(0, 512 * 3));
    EXPECT_EQ(BrokenChainRow(handle), 33u * 512);
    EXPECT_NE(DosRead(handle, got.data(), 512, &done), 0);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(DosClose(handle), 0);
  }
  Damage skip{std::vector<uint8_t>(whole.begin(), whole.end())};
  skip.SetFat(3, 6);  // clusters 2, 3, 6 and 7: a chain short of its file, not in a row
  WriteHostFile(image, std::string(skip.bytes.begin(), skip.bytes.end()));
  machine.Insert('A', ImageDisk(image));
  int16_t handle = -1;
  ASSERT_EQ(DosOpenRead("A:\\FILE.BIN", &handle), 0);
  EXPECT_EQ(BrokenChainRow(handle), 0u);
  EXPECT_EQ(DosClose(handle), 0);
}

// Where the data of a freshly formatted floppy begins, told by its image's size alone.
TEST(FloppyLayout, DataAreaOfEachKind) {
  EXPECT_EQ(fat::FloppyDataOffset(360 * 1024), 12u * 512);
  EXPECT_EQ(fat::FloppyDataOffset(720 * 1024), 14u * 512);
  EXPECT_EQ(fat::FloppyDataOffset(1200 * 1024), 29u * 512);
  EXPECT_EQ(fat::FloppyDataOffset(1440 * 1024), 33u * 512);
  EXPECT_EQ(fat::FloppyDataOffset(2880 * 1024), 34u * 512);
  EXPECT_EQ(fat::FloppyDataOffset(1440 * 1024 - 512), 0u) << "a cut image";
}

// The cross-linked disk can still be read, but not changed, so the damage does not spread.
TEST_F(ImageTest, CrossLinkedDiskIsReadOnly) {
  InsertBlank(Floppy::k1440K);
  Write("A:\\FILE.BIN", "file");
  Write("A:\\OTHER.BIN", "other");
  std::string bytes = ReadHostFile(image);
  // Second root entry, 32 bytes in, with its start cluster at byte 26. OTHER.BIN had cluster 3, so
  // changing the low byte to 2 is enough.
  bytes[19 * 512 + 32 + 26] = 2;  // OTHER.BIN starts in FILE.BIN's cluster
  WriteHostFile(image, bytes);
  machine.Insert('A', ImageDisk(image));
  EXPECT_EQ(Read("A:\\FILE.BIN"), "file");
  EXPECT_EQ(DosDelete("A:\\OTHER.BIN"), kErrGeneralFailure);
  int16_t handle = -1;
  EXPECT_EQ(DosOpenWrite("A:\\FILE.BIN", &handle), kErrGeneralFailure);
  // The image must be byte for byte the same: the refused calls changed nothing on the disk.
  EXPECT_EQ(ReadHostFile(image), bytes);
}

}  // namespace
}  // namespace platform_test
