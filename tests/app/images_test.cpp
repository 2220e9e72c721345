// The command on floppy images, judged by mtools and fsck.fat: a set across several images,
// read back from them in any order and from what mtools copies out of them, an older set
// overwritten, and the sizes an image may have.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>

#include "program.h"

namespace fs = std::filesystem;
using apptest::Contains;
using apptest::Keepsake;
using apptest::Noise;
using apptest::ReadFile;
using apptest::TempFolder;
using apptest::Tree;
using apptest::WriteFile;

namespace {

std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(("PATH=\"$PATH:/usr/sbin:/sbin\" MTOOLS_SKIP_CHECK=1 " + command).c_str(), "r")) {
    char buffer[512];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

bool HaveTools() {
  for (const char* tool : {"mdir", "mcopy", "fsck.fat"})
    if (Shell(std::string("command -v ") + tool).empty()) return false;
  return true;
}

// fsck.fat's report on an image when it finds anything to mend, else "".
std::string FsckFindings(const std::string& image) {
  std::string out = Shell("fsck.fat -n '" + image + "' 2>&1; echo \"exit $?\"");
  return Contains(out, "exit 0\n") ? "" : out;
}

// A tree of about 3.3 MB that does not compress: three 1.44M images.
void MakeTree(const std::string& root) {
  WriteFile(root + "/photos/one.jpg", Noise(1500000, 1));
  WriteFile(root + "/photos/two.jpg", Noise(1200000, 2));
  WriteFile(root + "/letters/ann.txt", "dear ann\n");
  WriteFile(root + "/letters/deep/er/bob.txt", Noise(600000, 3));
  WriteFile(root + "/empty", "");
}

TEST(Images, SetAcrossImagesRestoresFromThemAndFromWhatMtoolsCopiesOut) {
  if (!HaveTools()) GTEST_SKIP() << "mtools or dosfstools is missing";
  TempFolder t;
  MakeTree(t / "src");
  apptest::Outcome backup = Keepsake({"backup", "--images", "imgs", "src"}, t.Path());
  ASSERT_EQ(backup.status, 0) << backup.err;
  ASSERT_EQ(Keepsake({"backup", "--disks", "pile", "src"}, t.Path()).status, 0);
  fs::create_directories(t / "flat");
  for (int n = 1; n <= 3; ++n) {
    SCOPED_TRACE(n);
    std::string image = t / ("imgs/disk" + std::to_string(n) + ".img");
    std::string volume = "BACKUP.00" + std::to_string(n);
    ASSERT_EQ(fs::file_size(image), 1474560u);
    EXPECT_EQ(FsckFindings(image), "");
    std::string folderVolume = ReadFile(t / ("pile/disk" + std::to_string(n) + "/" + volume));
    std::string listing = Shell("mdir -i '" + image + "' ::");
    EXPECT_TRUE(Contains(listing, "BACKUP   00" + std::to_string(n) + " " +
                                      std::string(9 - std::to_string(folderVolume.size()).size(), ' ') +
                                      std::to_string(folderVolume.size()) + " 20"))
        << listing;
    Shell("mcopy -n -i '" + image + "' ::/" + volume + " '" + (t / ("flat/" + volume)) + "'");
    // The same bytes as on a folder disk, but for the set's identifier and date.
    std::string copied = ReadFile(t / ("flat/" + volume));
    ASSERT_EQ(copied.size(), folderVolume.size());
    EXPECT_TRUE(copied.compare(140, std::string::npos, folderVolume, 140) == 0);
  }
  EXPECT_FALSE(fs::exists(t / "imgs/disk4.img"));

  apptest::Outcome restore = Keepsake({"restore", "--images", "imgs", "--to", "out"}, t.Path());
  ASSERT_EQ(restore.status, 0) << restore.err;
  EXPECT_EQ(Tree(t / "src"), Tree(t / "out/src"));
  ASSERT_EQ(Keepsake({"restore", "--disks", "flat", "--to", "flat-out"}, t.Path()).status, 0);
  EXPECT_EQ(Tree(t / "src"), Tree(t / "flat-out/src"));

  // Images named one by one, in any order and under any name, are each a disk.
  fs::rename(t / "imgs/disk1.img", t / "first.ima");
  apptest::Outcome verify = Keepsake(
      {"verify", "--images", "imgs/disk3.img", "first.ima", "imgs/disk2.img"}, t.Path());
  EXPECT_EQ(verify.status, 0) << verify.err;
  apptest::Outcome chosen = Keepsake(
      {"restore", "--to", "one", "src/letters/ann.txt", "--images", "imgs/disk3.img", "first.ima"},
      t.Path());
  EXPECT_EQ(chosen.status, 0) << chosen.err;
  EXPECT_EQ(ReadFile(t / "one/src/letters/ann.txt"), "dear ann\n");
  apptest::Outcome missing = Keepsake({"verify", "--images", "imgs/disk3.img", "first.ima"}, t.Path());
  EXPECT_EQ(missing.status, 1);
  EXPECT_TRUE(Contains(missing.err, "disk 2 is not in")) << missing.err;

  // verify reads the catalogue inside the last image too: a date changed there alone fails.
  std::string last = ReadFile(t / "imgs/disk3.img");
  size_t header = last.find(std::string("\x77\x65\x10\x72", 4));
  ASSERT_NE(header, std::string::npos);
  uint32_t catalogue = 0;
  std::memcpy(&catalogue, last.data() + header + 30, 4);
  last[header + catalogue + 128] = static_cast<char>(last[header + catalogue + 128] ^ 1);
  WriteFile(t / "imgs/disk3.img", last);
  apptest::Outcome changed =
      Keepsake({"verify", "--images", "imgs/disk3.img", "first.ima", "imgs/disk2.img"}, t.Path());
  EXPECT_EQ(changed.status, 1);
  EXPECT_TRUE(Contains(changed.err, "disagree: date")) << changed.err;
}

TEST(Images, OlderSetIsOverwrittenOnlyWhenAsked) {
  if (!HaveTools()) GTEST_SKIP() << "mtools or dosfstools is missing";
  TempFolder t;
  MakeTree(t / "old");
  WriteFile(t / "new/small.txt", "small\n");
  ASSERT_EQ(Keepsake({"backup", "--images", "imgs", "--disk-size", "720K", "old"}, t.Path()).status, 0);
  EXPECT_TRUE(Contains(Shell("minfo -i '" + (t / "imgs/disk1.img") + "' ::"), "media byte: f9"));
  apptest::Outcome refused = Keepsake({"backup", "--images", "imgs", "new"}, t.Path());
  EXPECT_EQ(refused.status, 1);
  EXPECT_TRUE(Contains(refused.err, "--overwrite")) << refused.err;
  ASSERT_TRUE(fs::exists(t / "imgs/disk3.img"));
  apptest::Outcome overwrite = Keepsake({"backup", "--images", "imgs", "--overwrite", "new"}, t.Path());
  ASSERT_EQ(overwrite.status, 0) << overwrite.err;
  // The older set's later volumes go from their images too, each removal said.
  EXPECT_TRUE(Contains(overwrite.err, "disk3.img: BACKUP.003, a volume of an older set")) << overwrite.err;
  for (const fs::directory_entry& image : fs::directory_iterator(t / "imgs"))
    EXPECT_EQ(FsckFindings(image.path().string()), "");
  EXPECT_EQ(Shell("mdir -b -i '" + (t / "imgs/disk1.img") + "' ::"), "::/BACKUP.001\n");
  EXPECT_EQ(Shell("mdir -b -i '" + (t / "imgs/disk2.img") + "' ::"), "");
  apptest::Outcome list = Keepsake({"list", "--images", "imgs"}, t.Path());
  EXPECT_EQ(list.status, 0) << list.err;
  EXPECT_TRUE(Contains(list.out, "1 files, 6 bytes, 1 disk(s)")) << list.out;
}

// A set begun in the same second draws the same identifier: with --overwrite its volume
// goes from the image all the same, and the image stays whole.
TEST(Images, OlderSetBegunInTheSameSecondIsOverwritten) {
  if (!HaveTools()) GTEST_SKIP() << "mtools or dosfstools is missing";
  TempFolder t;
  WriteFile(t / "old.bin", Noise(2000000, 4));
  WriteFile(t / "new.bin", Noise(1000, 5));
  auto second = [] { return std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()); };
  for (auto start = second(); second() == start;) std::this_thread::yield();
  auto begun = second();
  ASSERT_EQ(Keepsake({"backup", "--images", "imgs", "old.bin"}, t.Path()).status, 0);
  apptest::Outcome replaced = Keepsake({"backup", "--images", "imgs", "--overwrite", "new.bin"}, t.Path());
  if (second() != begun) GTEST_SKIP() << "the runs did not fit into one second";
  EXPECT_EQ(replaced.status, 0) << replaced.err;
  for (const char* image : {"imgs/disk1.img", "imgs/disk2.img"}) EXPECT_EQ(FsckFindings(t / image), "");
  apptest::Outcome restore = Keepsake({"restore", "--images", "imgs", "--to", "out"}, t.Path());
  EXPECT_EQ(restore.status, 0) << restore.err;
  EXPECT_EQ(Tree(t / "out"), (std::vector<std::pair<std::string, std::string>>{{"new.bin", Noise(1000, 5)}}));
}

// A kill between a volume's entry letting go and its clusters being freed leaves them lost
// (here the entry is marked deleted by hand, as such a kill leaves it): the next backup
// mends the image first, says so as fsck.fat would, and finds room on it.
TEST(Images, LostClustersAreReclaimedBeforeABackupSoTheDiskIsNotFull) {
  if (!HaveTools()) GTEST_SKIP() << "mtools or dosfstools is missing";
  TempFolder t;
  WriteFile(t / "src/a.bin", Noise(300000, 4));
  ASSERT_EQ(Keepsake({"backup", "--images", "imgs", "--disk-size", "360K", "src"}, t.Path()).status, 0);
  std::string image = t / "imgs/disk1.img";
  std::string bytes = ReadFile(image);
  size_t entry = bytes.find("BACKUP  001", 512 * 5);
  ASSERT_NE(entry, std::string::npos);
  bytes[entry] = static_cast<char>(0xE5);
  WriteFile(image, bytes);
  ASSERT_TRUE(Contains(FsckFindings(image), "Reclaimed 294 unused clusters (301056 bytes)."));
  apptest::Outcome again = Keepsake({"backup", "--images", "imgs", "--overwrite", "src"}, t.Path());
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_TRUE(Contains(again.err, "disk 1 (imgs/disk1.img): mended as fsck.fat -a mends it: "
                                  "Reclaimed 294 unused clusters (301056 bytes).\n"))
      << again.err;
  EXPECT_EQ(FsckFindings(image), "");
}

// An image that cannot be mounted (here its boot sector zeroed) is named as a damaged image,
// with its DOS error, by every command that meets it, never as a disk that is not there.
TEST(Images, AnImageThatCannotBeMountedIsNamedAsDamaged) {
  TempFolder t;
  WriteFile(t / "src/big.bin", Noise(800000, 6));
  WriteFile(t / "src/note.txt", "note\n");
  ASSERT_EQ(Keepsake({"backup", "--images", "set", "--disk-size", "360K", "src"}, t.Path()).status, 0);
  ASSERT_TRUE(fs::exists(t / "set/disk3.img"));
  ASSERT_FALSE(fs::exists(t / "set/disk4.img"));
  for (const char* copy : {"last", "middle"}) fs::copy(t / "set", t / copy);
  auto zeroBootSector = [&](const std::string& image) {
    std::string bytes = ReadFile(image);
    bytes.replace(0, 512, 512, '\0');
    WriteFile(image, bytes);
  };
  zeroBootSector(t / "last/disk3.img");
  zeroBootSector(t / "middle/disk2.img");

  const std::string last = "disk 3 (last/disk3.img): the image cannot be read as a FAT disk (DOS error 26)";
  const std::string middle = "disk 2 (middle/disk2.img): the image cannot be read as a FAT disk (DOS error 26)";
  struct Case {
    std::vector<std::string> args;
    std::string said;
  } cases[] = {
      {{"list", "--images", "last"}, last},
      {{"verify", "--images", "last"}, last},
      {{"restore", "--images", "last", "--to", "all"}, last},
      {{"restore", "--images", "last", "--to", "chosen", "src/note.txt"}, last},
      {{"verify", "--images", "middle"}, middle},
      {{"verify", "--images", "middle/disk3.img", "middle/disk2.img", "middle/disk1.img"}, middle},
      {{"restore", "--images", "middle", "--to", "past"}, middle},
      {{"restore", "--lang", "de", "--images", "last", "--to", "de"},
       "Diskette 3 (last/disk3.img): das Abbild lässt sich nicht als FAT-Diskette lesen (DOS-Fehler 26)"},
      {{"salvage", "--images", "last", "--to", "saved"}, "last/disk3.img: a damaged disk image"},
  };
  for (const Case& c : cases) {
    std::string command;
    for (const std::string& arg : c.args) command += arg + " ";
    SCOPED_TRACE(command);
    apptest::Outcome outcome = Keepsake(c.args, t.Path());
    std::string said = outcome.out + outcome.err;
    EXPECT_EQ(outcome.status, 1);
    EXPECT_TRUE(Contains(said, c.said)) << said;
    EXPECT_TRUE(Contains(said, "26)")) << said;
    EXPECT_FALSE(Contains(said, "not in") || Contains(said, "fehlt") || Contains(said, "is missing")) << said;
  }

  // A backup meets the damaged image where its set needs that disk.
  apptest::Outcome again = Keepsake({"backup", "--images", "last", "--disk-size", "360K", "--overwrite", "src"}, t.Path());
  EXPECT_EQ(again.status, 1);
  EXPECT_TRUE(Contains(again.err, "error: " + last)) << again.err;
  // One left beyond a new set is warned of, and passed by when the set is read.
  apptest::Outcome small = Keepsake({"backup", "--images", "middle", "--overwrite", "src/note.txt"}, t.Path());
  EXPECT_EQ(small.status, 0) << small.err;
  EXPECT_TRUE(Contains(small.err, "warning: " + middle)) << small.err;
  apptest::Outcome list = Keepsake({"list", "--images", "middle"}, t.Path());
  EXPECT_EQ(list.status, 0) << list.err;
  EXPECT_TRUE(Contains(list.out, "1 files, 5 bytes, 1 disk(s)")) << list.out;
  EXPECT_TRUE(Contains(list.err, "warning: middle/disk2.img: the image cannot be read as a FAT disk (DOS error 26)"))
      << list.err;
}

// A backup killed as it began a disk leaves a volume shorter than its header, which the
// control refuses as a disk that is not empty: --overwrite removes it, on a pile disk and on
// an image, and says so; without --overwrite the disk is still refused.
TEST(Images, AVolumeCutBeforeItsHeaderIsRemovedByOverwrite) {
  if (!HaveTools()) GTEST_SKIP() << "mtools or dosfstools is missing";
  for (const char* medium : {"--disks", "--images"}) {
    SCOPED_TRACE(medium);
    TempFolder t;
    WriteFile(t / "src/a.bin", Noise(20000, 7));
    bool images = std::string(medium) == "--images";
    std::string where = images ? "imgs" : "pile";
    ASSERT_EQ(Keepsake({"backup", medium, where, "--disk-size", "360K", "src"}, t.Path()).status, 0);
    std::string cut = images ? "imgs/disk1.img: BACKUP.001" : "pile/disk1/BACKUP.001";
    if (images) {
      WriteFile(t / "empty", "");
      ASSERT_EQ(Shell("mcopy -o -i '" + (t / "imgs/disk1.img") + "' '" + (t / "empty") + "' ::BACKUP.001 && echo ok"), "ok\n");
    } else {
      WriteFile(t / "pile/disk1/BACKUP.001", "");
    }
    apptest::Outcome refused = Keepsake({"backup", medium, where, "src"}, t.Path());
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(Contains(refused.err, "Backup disk is not empty: disk 1")) << refused.err;
    apptest::Outcome again = Keepsake({"backup", medium, where, "--overwrite", "src"}, t.Path());
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_TRUE(Contains(again.err, "removed " + cut + ": its 0 bytes are less than a volume header")) << again.err;
    apptest::Outcome restore = Keepsake({"restore", medium, where, "--to", "out"}, t.Path());
    EXPECT_EQ(restore.status, 0) << restore.err;
    EXPECT_EQ(ReadFile(t / "out/src/a.bin"), Noise(20000, 7));
  }
}

TEST(Images, TakeFloppySizesOnlyAndOneFolderForABackup) {
  TempFolder t;
  WriteFile(t / "f.txt", "f");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"backup", "--images", "imgs", "--disk-size", "100K", "f.txt"},
        std::vector<std::string>{"backup", "--images", "imgs", "--disks", "pile", "f.txt"},
        std::vector<std::string>{"list", "--images", "nothing.img"}}) {
    apptest::Outcome outcome = Keepsake(args, t.Path());
    EXPECT_EQ(outcome.status, 2) << args[0] << " " << args[2] << ": " << outcome.err;
  }
  EXPECT_FALSE(fs::exists(t / "imgs"));
}

}  // namespace
