// keepsake salvage and list --records on a set backed up onto three 1.44M floppy images,
// damaged as images fail: one lost, one zeroed inside its volume's data, one with its boot
// sector gone (its volume found in its raw sectors), one with a looping chain (read up to
// the loop, and on in the clusters that follow), mixed with a volume file copied out. Every
// volume byte that DOS or the raw sectors still give counts: whole files must equal their
// originals byte for byte, and a damaged or lost image must be named.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "platform/platform.h"
#include "program.h"
#include "salvage_check.h"

namespace fs = std::filesystem;
using apptest::Contains;
using apptest::Keepsake;
using apptest::Noise;
using apptest::ReadFile;
using apptest::TempFolder;
using apptest::WriteFile;
using apptest::Zero;

namespace {

// A fresh 1.44M image holds its one file from cluster 2 on, at sector 33, in a row.
constexpr size_t kFirstCluster = 33 * 512;

// A file in an image's root, read through the platform's DOS services.
std::string FileInImage(const std::string& image, const std::string& name) {
  platform::Machine machine;
  platform::Install(machine);
  machine.MapRemovable('A');
  machine.Insert('A', platform::ImageDisk(image));
  std::string bytes;
  int16_t handle = -1;
  if (platform::DosOpenRead(("A:\\" + name).c_str(), &handle) != 0) return bytes;
  char buffer[16384];
  uint16_t done = 0;
  while (platform::DosRead(handle, buffer, sizeof buffer, &done) == 0 && done > 0) bytes.append(buffer, done);
  platform::DosClose(handle);
  return bytes;
}

// Disk 1 holds a.bin and b.bin's bytes 0-425983, disk 2 the rest of b.bin and c.bin's
// bytes 0-851967, disk 3 the rest of c.bin, d.txt and the catalogue.
class SalvageImages : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    set_ = new TempFolder;
    files_ = {{"a.bin", Noise(1000000, 1)}, {"b.bin", Noise(1000000, 2)}, {"c.bin", Noise(1000000, 3)},
              {"d.txt", "the last\n"}};
    for (const auto& [name, bytes] : files_) WriteFile(*set_ / ("src/" + name), bytes);
    apptest::Outcome backup =
        Keepsake({"backup", "--images", "../imgs", "a.bin", "b.bin", "c.bin", "d.txt"}, *set_ / "src");
    ASSERT_EQ(backup.status, 0) << backup.err;
    ASSERT_FALSE(fs::exists(Image(4)));
    std::string two = FileInImage(Image(2), "BACKUP.002");
    ASSERT_EQ(ReadFile(Image(2)).compare(kFirstCluster, two.size(), two), 0) << "the layout above has changed";
  }
  static void TearDownTestSuite() { delete set_; }

  static std::string Image(int disk) { return *set_ / ("imgs/disk" + std::to_string(disk) + ".img"); }

  static TempFolder* set_;
  static std::map<std::string, std::string> files_;
};

TempFolder* SalvageImages::set_ = nullptr;
std::map<std::string, std::string> SalvageImages::files_;

TEST_F(SalvageImages, WhatEachDamageLeaves) {
  struct Case {
    const char* name;
    // Readies the inputs in the folder; the arguments that give them to salvage.
    std::function<std::vector<std::string>(const std::string& folder)> inputs;
    std::map<std::string, std::string> outcomes;  // path -> "whole", "lost", or good ranges
    int status;
    const char* said;
  };
  auto copy = [](int disk, const std::string& to) {
    fs::copy_file(Image(disk), to);
    return to;
  };
  const std::vector<Case> cases = {
      {"every image, from their folder",
       [](const std::string&) { return std::vector<std::string>{"--images", *set_ / "imgs"}; },
       {{"a.bin", "whole"}, {"b.bin", "whole"}, {"c.bin", "whole"}, {"d.txt", "whole"}}, 0,
       "\"damagedImages\": []"},
      {"image 1 lost and image 2 zeroed inside its volume's data, named in any order",
       [&](const std::string& t) {
         Zero(copy(2, t + "/zeroed.img"), kFirstCluster + 300000, 4096);
         return std::vector<std::string>{Image(3), "zeroed.img"};
       },
       {{"a.bin", "lost"}, {"b.bin", "425984-720896 737280-1000000"}, {"c.bin", "whole"}, {"d.txt", "whole"}}, 1,
       "\"missing\": [1]"},
      {"image 1's boot sector gone, a volume file copied out of image 2 under an image's name",
       [&](const std::string& t) {
         Zero(copy(1, t + "/boot.ima"), 0, 512);
         WriteFile(t + "/dump.img", FileInImage(Image(2), "BACKUP.002"));
         return std::vector<std::string>{"dump.img", "--images", "boot.ima", Image(3)};
       },
       {{"a.bin", "whole"}, {"b.bin", "whole"}, {"c.bin", "whole"}, {"d.txt", "whole"}}, 1,
       "\"damagedImages\": [{\"image\": \"boot.ima\", \"error\": 26, \"read\": \"raw sectors\"}]"},
      {"a looping chain in image 3, the one with the catalogue: every file whole, the image named",
       [&](const std::string& t) {
         std::fstream loop(copy(3, t + "/loop.img"), std::ios::in | std::ios::out | std::ios::binary);
         loop.seekp(512 + 3);  // cluster 2's entry in the first FAT: back to cluster 2
         loop.write("\x02", 1);
         loop.put(static_cast<char>(ReadFile(Image(3))[512 + 4] & 0xF0));
         return std::vector<std::string>{Image(1), "loop.img", Image(2)};
       },
       {{"a.bin", "whole"}, {"b.bin", "whole"}, {"c.bin", "whole"}, {"d.txt", "whole"}}, 1,
       "\"damagedImages\": [{\"image\": \"loop.img: BACKUP.003\", \"error\": 0, \"read\": \"raw clusters\"}]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder t;
    std::vector<std::string> args = {"salvage", "--to", "out", "--json"};
    for (const std::string& arg : c.inputs(t.Path())) args.push_back(arg);
    apptest::Outcome salvage = Keepsake(args, t.Path());
    EXPECT_EQ(salvage.status, c.status) << salvage.err;
    EXPECT_TRUE(Contains(salvage.out, c.said)) << salvage.out;
    apptest::CheckSalvaged(salvage.out, t / "out", c.outcomes, files_);
  }
}

// list --records reads the last two images, one of them from its raw sectors, each damage
// named in the text report, and writes nothing.
TEST_F(SalvageImages, ListRecordsOfImages) {
  TempFolder t;
  fs::copy_file(Image(3), t / "disk3.img");
  fs::copy_file(Image(2), t / "boot.img");
  Zero(t / "boot.img", 0, 512);
  WriteFile(t / "junk.img", std::string(40000, 'x'));
  apptest::Outcome list =
      Keepsake({"list", "--records", "--images", "disk3.img", "boot.img", "junk.img"}, t.Path());
  EXPECT_EQ(list.status, 0) << list.err;
  EXPECT_TRUE(Contains(list.out, "disks found: 2, 3; missing: 1")) << list.out;
  EXPECT_TRUE(Contains(list.out, "damaged   b.bin: good 425984-999999; missing 0-425983  (disks 2)")) << list.out;
  EXPECT_TRUE(Contains(list.out, "boot.img: a damaged disk image, its volume read from its raw sectors (DOS error 26)"))
      << list.out;
  EXPECT_TRUE(Contains(list.out, "junk.img: a damaged disk image, nothing read from it (DOS error 26)")) << list.out;
  EXPECT_EQ(apptest::Tree(t.Path()).size(), 3u) << "nothing written";
}

}  // namespace
