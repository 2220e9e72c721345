// image_disks_test.cpp: backups onto floppy images. A labelled blank image is an empty disk,
// a set spans images, and a write that fails, is cut short or meets a pulled-out disk
// leaves every image whole, as fsck.fat sees it; a kill after any write into an image
// leaves only what mends without loss.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>

#include "platform/platform.h"
#include "tests/backup/backup_fixture.h"

namespace keepsake::testing {
namespace {

using platform::Service;

bool HaveFsck() {
  return std::system("PATH=\"$PATH:/usr/sbin:/sbin\" command -v fsck.fat >/dev/null") == 0;
}

bool FsckClean(const std::string& image) {
  std::string command = "PATH=\"$PATH:/usr/sbin:/sbin\" fsck.fat -n '" + image + "' >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// What fsck.fat -n says of the image, its first line (its version) left out.
std::vector<std::string> FsckLines(const std::string& image) {
  std::string out;
  std::string command = "PATH=\"$PATH:/usr/sbin:/sbin\" fsck.fat -n '" + image + "' 2>&1";
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[512];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    pclose(pipe);
  }
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  if (!lines.empty()) lines.erase(lines.begin());
  return lines;
}

// Three blank 360K images, the first labelled, given for disks 1, 2, 3 as asked; a disk
// asked for again (refused after a broken try) ends the run, as a person would give up.
class ImageBackup : public BackupTest {
 public:
  void SetUpRun() {
    for (int n = 1; n <= 3; ++n) {
      std::string image = rig.Root() + "/disk" + std::to_string(n) + ".img";
      ASSERT_TRUE(platform::FormatImage(image, platform::Floppy::k360K, n == 1 ? "BLANK" : ""));
      images.push_back(image);
      numbers.push_back(rig.AddDisk(platform::ImageDisk(image)));
    }
    rig.On("GetNextDisk", [this](host::EventArgs& args, int) {
      int number = args.Integer("DiskNumber");
      if (number < 1 || number > 3 || ++asked[number - 1] > 1)
        args.SetInteger("Cancel", -1);
      else
        rig.Insert(numbers[number - 1]);
    });
    rig.On("ErrorQuery", rig::Reply(6));
    Prepare({{"BIG.BIN", rig::Bytes(400000, 31, rig::Content::Random)}, {"NOTE.TXT", rig::Bytes(900, 32)}});
  }

  // The volume file of that number, read through the platform from its image.
  std::string VolumeOnImage(int number) {
    rig.Insert(numbers[number - 1]);
    char path[16];
    std::snprintf(path, sizeof path, "A:\\SAVE.%03d", number);
    int16_t handle = -1;
    std::string bytes;
    if (platform::DosOpenRead(path, &handle) != 0) return bytes;
    char buffer[4096];
    uint16_t done = 0;
    while (platform::DosRead(handle, buffer, sizeof buffer, &done) == 0 && done > 0) bytes.append(buffer, done);
    platform::DosClose(handle);
    return bytes;
  }

  void ExpectImagesWhole() {
    rig.Eject();
    for (const std::string& image : images) EXPECT_TRUE(FsckClean(image)) << image;
  }

  void TestBody() override {}

  std::vector<std::string> images;
  std::vector<int> numbers;
  int asked[3] = {};
};

TEST(ImageDisks, SetSpansImagesAndALabelledBlankIsEmpty) {
  if (!HaveFsck()) GTEST_SKIP() << "fsck.fat is missing";
  ImageBackup run;
  run.SetUpRun();
  ASSERT_EQ(run.Backup(), -1);
  EXPECT_EQ(run.Errors(), std::vector<int>{});
  EXPECT_EQ(run.rig.Number("DiskNumber"), 2);
  Volume last = ParseVolume(run.VolumeOnImage(2));
  EXPECT_EQ(last.catalogue.size(), 2u);
  EXPECT_EQ(+ParseVolume(run.VolumeOnImage(1)).header.VolumeNumber, 1);
  run.ExpectImagesWhole();
  run.ExpectNothingOpen();
}

// What count gives of the machine after a clean backup onto the images.
uint64_t CountedInACleanRun(const std::function<uint64_t(platform::Machine&)>& count) {
  ImageBackup clean;
  clean.SetUpRun();
  clean.rig.Machine().ResetCalls();
  EXPECT_EQ(clean.Backup(), -1);
  return count(clean.rig.Machine());
}

// Each write of a clean run, in turn: failed, cut short, or met by the disk pulled out.
TEST(ImageDisks, BrokenWritesLeaveEveryImageWhole) {
  if (!HaveFsck()) GTEST_SKIP() << "fsck.fat is missing";
  uint64_t writes = CountedInACleanRun([](platform::Machine& m) { return m.Calls(Service::Write); });
  ASSERT_GT(writes, 20u);
  const std::pair<const char*, std::function<void(ImageBackup&, uint64_t)>> breaks[] = {
      {"failed", [](ImageBackup& run, uint64_t n) {
         run.rig.Machine().FailAt(Service::Write, n, platform::kErrWriteFault);
       }},
      {"cut", [](ImageBackup& run, uint64_t n) { run.rig.Machine().CutWrite(n, 1); }},
      {"pulled out", [](ImageBackup& run, uint64_t n) {
         run.rig.Machine().BeforeCall(Service::Write, n, [&run] { run.rig.Eject(); });
       }},
  };
  for (const auto& [what, breakWrite] : breaks) {
    for (uint64_t n = 1; n <= writes; ++n) {
      SCOPED_TRACE(std::string(what) + " write " + std::to_string(n));
      ImageBackup run;
      run.SetUpRun();
      run.rig.Machine().ResetCalls();
      breakWrite(run, n);
      run.Backup();
      EXPECT_FALSE(run.Errors().empty());
      run.ExpectImagesWhole();
      run.ExpectNothingOpen();
    }
  }
}

// fsck.fat's findings that cost nothing to mend: the FATs differing, a file's chain running
// on past its size, lost clusters; and the lines around them.
bool MendsWithoutLoss(const std::string& text) {
  std::string line = text.substr(std::min(text.find_first_not_of(' '), text.size()));
  auto starts = [&](const char* head) { return line.rfind(head, 0) == 0; };
  auto ends = [&](const char* tail) {
    size_t n = std::strlen(tail);
    return line.size() >= n && line.compare(line.size() - n, n, tail) == 0;
  };
  return line.empty() || line == "FATs differ but appear to be intact." ||
         line == "Using first FAT." || line == "Leaving filesystem unchanged." ||
         (starts("/") && line.find(' ') == std::string::npos) ||
         (starts("File size is ") && line.find(" bytes, cluster chain length is > ") != std::string::npos) ||
         (starts("Truncating file to ") && ends(" bytes.")) ||
         (starts("Reclaimed ") && line.find(" unused cluster") != std::string::npos && ends(" bytes).")) ||
         (line.find(": ") != std::string::npos && line.find(" files, ") != std::string::npos && ends(" clusters"));
}

size_t CountOf(const std::vector<std::string>& lines, const std::string& start) {
  size_t n = 0;
  for (const std::string& line : lines) n += line.rfind(start, 0) == 0;
  return n;
}

// The restored files hold what was backed up.
void ExpectRestores(ImageBackup& run) {
  std::string big = run.rig.ReadFile("C:\\BIG.BIN"), note = run.rig.ReadFile("C:\\NOTE.TXT");
  run.rig.Set("BackupStartPath", kStartPath);
  platform::DosDelete("C:\\BIG.BIN");
  platform::DosDelete("C:\\NOTE.TXT");
  run.rig.On("GetNextDisk", [&run](host::EventArgs& args, int) {
    int number = args.Integer("DiskNumber");
    if (number >= 1 && number <= 3) run.rig.Insert(run.numbers[number - 1]);
  });
  ASSERT_EQ(run.rig.Action(2), 0);
  EXPECT_EQ(run.rig.ReadFile("C:\\BIG.BIN"), big);
  EXPECT_EQ(run.rig.ReadFile("C:\\NOTE.TXT"), note);
}

// After each write into the images in turn, the backup is killed (in a process of its own).
// fsck.fat finds only what mends without loss, the platform's check finds the same, and once
// mended, and the killed run's volumes removed as --overwrite removes them, a new backup goes
// onto the images and restores.
TEST(ImageDisks, AKillAfterAnyImageWriteLeavesOnlyWhatMendsWithoutLoss) {
  if (!HaveFsck()) GTEST_SKIP() << "fsck.fat is missing";
  uint64_t writes = CountedInACleanRun([](platform::Machine& m) { return m.ImageWrites(); });
  ASSERT_GT(writes, 100u);
  for (uint64_t n = 1; n <= writes; ++n) {
    SCOPED_TRACE("killed after image write " + std::to_string(n));
    ImageBackup run;
    run.SetUpRun();
    run.rig.Machine().ResetCalls();
    fflush(nullptr);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      run.rig.Machine().AfterImageWrite(n, [] { raise(SIGKILL); });
      run.Backup();
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    for (const std::string& image : run.images) {
      SCOPED_TRACE(image);
      std::vector<std::string> lines = FsckLines(image);
      for (const std::string& line : lines) EXPECT_TRUE(MendsWithoutLoss(line)) << line;
      platform::ImageMending found = platform::CheckImage(image);
      EXPECT_EQ(found.error, 0);
      EXPECT_EQ(found.damaged, std::vector<std::string>{});
      EXPECT_EQ(found.fatsDiffer, CountOf(lines, "FATs differ") + CountOf(lines, " FATs differ") == 1);
      EXPECT_EQ(found.cut.size(), CountOf(lines, "  Truncating file"));
      EXPECT_EQ(CountOf(lines, "Reclaimed " + std::to_string(found.lostClusters) + " unused"),
                found.lostClusters != 0 ? 1u : 0u);
      platform::ImageMending mended = platform::MendImage(image);
      EXPECT_EQ(mended.error, 0);
      EXPECT_TRUE(FsckClean(image));
      EXPECT_FALSE(platform::CheckImage(image).Any());
    }
    for (int disk = 1; disk <= 3; ++disk) {
      run.rig.Insert(run.numbers[disk - 1]);
      char path[16];
      std::snprintf(path, sizeof path, "A:\\SAVE.%03d", disk);
      platform::DosDelete(path);
    }
    run.rig.Eject();
    ASSERT_EQ(run.Backup(), -1);
    EXPECT_EQ(run.Errors(), std::vector<int>{});
    run.ExpectImagesWhole();
    ExpectRestores(run);
    if (HasFailure()) break;
  }
}

}  // namespace
}  // namespace keepsake::testing
