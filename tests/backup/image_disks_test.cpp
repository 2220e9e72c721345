// image_disks_test.cpp: backups onto floppy images. A labelled blank image is an empty disk,
// a set spans images, and a write that fails, is cut short or meets a pulled-out disk
// leaves every image whole, as fsck.fat sees it.
#include <cstdio>
#include <cstdlib>
#include <functional>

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

// Each write of a clean run, in turn: failed, cut short, or met by the disk pulled out.
TEST(ImageDisks, BrokenWritesLeaveEveryImageWhole) {
  if (!HaveFsck()) GTEST_SKIP() << "fsck.fat is missing";
  uint64_t writes = 0;
  {
    ImageBackup clean;
    clean.SetUpRun();
    clean.rig.Machine().ResetCalls();
    ASSERT_EQ(clean.Backup(), -1);
    writes = clean.rig.Machine().Calls(Service::Write);
  }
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

}  // namespace
}  // namespace keepsake::testing
