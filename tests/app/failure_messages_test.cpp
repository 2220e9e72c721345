// What the command says when a pile is not what it should be: each message names the disk
// asked for and the one found, another set as another set, a sharing violation as one, the
// catalogue where the catalogue failed, and a file given for a folder as not a folder. The
// control's own text stays in front, word for word.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <thread>

#include "program.h"

namespace fs = std::filesystem;
using apptest::Contains;
using apptest::Keepsake;
using apptest::Noise;
using apptest::TempFolder;
using apptest::WriteFile;

namespace {

// Holds a file as another program would: an exclusive lock for the object's life.
class Held {
 public:
  explicit Held(const std::string& path) : fd_(open(path.c_str(), O_RDONLY)) { flock(fd_, LOCK_EX); }
  ~Held() { close(fd_); }

 private:
  int fd_;
};

TEST(FailureMessages, SayWhatWasAskedForAndWhatWasFound) {
  TempFolder t;
  WriteFile(t / "big.bin", Noise(150000, 1));
  WriteFile(t / "zz-empty", "");
  ASSERT_EQ(Keepsake({"backup", "--disks", "sets/five", "--disk-size", "64K", "big.bin"}, t.Path()).status, 0);
  ASSERT_TRUE(fs::exists(t / "sets/five/disk5"));
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // another second, another set
  ASSERT_EQ(Keepsake({"backup", "--disks", "sets/other", "--disk-size", "64K", "big.bin"}, t.Path()).status, 0);
  ASSERT_EQ(Keepsake({"backup", "--disks", "sets/one", "big.bin", "zz-empty"}, t.Path()).status, 0);
  WriteFile(t / "afile", "not a folder");

  struct Case {
    const char* name;
    const char* set;                             // copied to the folder "pile"
    std::function<void(const std::string&)> spoil;  // given the pile
    std::vector<std::string> args;
    std::string said;
    std::string notSaid;
  } cases[] = {
      {"a renamed volume", "five", [](const std::string& p) { fs::rename(p + "/disk3/BACKUP.003", p + "/disk3/BACKUP.060"); },
       {"restore", "--disks", "pile", "--to", "out"},
       "Wrong disk number. This is disk 60: disk 3 was asked for, and pile/disk3 holds disk 60", "disk 60 ("},
      {"a volume with another number inside", "five", [](const std::string& p) { fs::copy_file(p + "/disk3/BACKUP.003", p + "/disk2/BACKUP.002", fs::copy_options::overwrite_existing); },
       {"verify", "--disks", "pile"},
       "Wrong disk number. This is disk 2: disk 2 was asked for, and pile/disk2 holds a volume named for it whose header gives another disk number", ""},
      {"a flat folder whose highest volume is not the last", "five", [](const std::string& p) {
         for (int disk = 1; disk <= 5; ++disk) {
           std::string volume = "BACKUP.00" + std::to_string(disk);
           fs::rename(p + "/disk" + std::to_string(disk) + "/" + volume, p + "/" + (disk == 3 ? "BACKUP.060" : volume));
           fs::remove(p + "/disk" + std::to_string(disk));
         } },
       {"list", "--disks", "pile"},
       "This is disk 60: the last disk was asked for, and pile/BACKUP.060 holds disk 60, which is not the last disk of its set",
       "disk 60: disk 60"},
      {"disk 2 of another set", "five", [&t](const std::string& p) { fs::copy_file(t / "sets/other/disk2/BACKUP.002", p + "/disk2/BACKUP.002", fs::copy_options::overwrite_existing); },
       {"restore", "--disks", "pile", "--to", "out"},
       "Disk doesn't belong to the current session: disk 2 (pile/disk2) holds a volume of another backup set", ""},
      {"disk 1 of another set than the last disk", "five", [&t](const std::string& p) { fs::copy_file(t / "sets/other/disk1/BACKUP.001", p + "/disk1/BACKUP.001", fs::copy_options::overwrite_existing); },
       {"list", "--disks", "pile"},
       "Disk doesn't belong to the current session: disk 1 (pile/disk1) holds a volume of another backup set", ""},
      {"a cut catalogue behind the last data file", "one", [](const std::string& p) { fs::resize_file(p + "/disk1/BACKUP.001", fs::file_size(p + "/disk1/BACKUP.001") - 30); },
       {"restore", "--disks", "pile", "--to", "out"},
       "the catalogue on disk 1 cannot be read whole", "file big.bin"},
      {"a file given for --to", "one", [](const std::string&) {},
       {"restore", "--disks", "pile", "--to", "afile"}, "error: afile: not a folder", "no such folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(t / "pile");
    fs::remove_all(t / "out");
    fs::copy(t / ("sets/" + std::string(c.set)), t / "pile", fs::copy_options::recursive);
    c.spoil(t / "pile");
    apptest::Outcome run = Keepsake(c.args, t.Path());
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Contains(run.err, c.said)) << run.err;
    if (!c.notSaid.empty()) {
      EXPECT_FALSE(Contains(run.err, c.notSaid)) << run.err;
    }
  }

  // Another program holds the older set's volume that a backup would overwrite.
  fs::remove_all(t / "pile");
  fs::copy(t / "sets/one", t / "pile", fs::copy_options::recursive);
  Held held(t / "pile/disk1/BACKUP.001");
  apptest::Outcome busy = Keepsake({"backup", "--disks", "pile", "--overwrite", "zz-empty"}, t.Path());
  EXPECT_EQ(busy.status, 1);
  EXPECT_TRUE(Contains(busy.err, "Undefined error accessing backup drive (DOS error 32: sharing violation: the file is in use by another program)")) << busy.err;
}

}  // namespace

namespace {

// A real medium's own size bounds the catalogue: a 64K file system mounted for the test (in
// a mount namespace of its own, where one can be made).
TEST(FailureMessages, ACatalogueTooBigForTheMediumIsRefused) {
  TempFolder t;
  fs::create_directories(t / "medium");
  for (int i = 0; i < 300; ++i) WriteFile(t / ("many/" + std::to_string(i)), "");
  std::string script = "mount -t tmpfs -o size=64k keepsake-test medium || exit 99; exec " +
                       std::string(KEEPSAKE_PROGRAM) + " backup --drive A=medium many";
  apptest::Outcome run = apptest::Run({"unshare", "-m", "sh", "-c", script}, t.Path());
  if (run.status == 99 || run.status == 127 || Contains(run.err, "unshare")) GTEST_SKIP() << run.err;
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(Contains(run.err, "300 files need a catalogue of 45,600 bytes, which with its margin does not fit on "
                                "one disk of 65,536 bytes")) << run.err;
}

}  // namespace
