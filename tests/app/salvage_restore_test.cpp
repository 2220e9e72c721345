// keepsake salvage against keepsake restore on the same damaged disks: a floppy image cut
// short, read through DOS as far as DOS reads it; images whose boot sector, FATs or root
// entry are gone, read from their raw sectors; and a volume with one bad length word.
// Salvage must give back every file that restore gives back whole, and its whole and
// good bytes must be the originals'.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "program.h"
#include "salvage_check.h"

namespace fs = std::filesystem;
using apptest::Keepsake;
using apptest::Noise;
using apptest::ReadFile;
using apptest::TempFolder;
using apptest::WriteFile;

namespace {

struct Case {
  const char* name;
  std::vector<std::pair<std::string, std::string>> files;  // the set's files, backed up in this order
  std::vector<std::string> disks;            // how backup, restore and salvage find them
  std::function<void(const std::string& folder)> damage;
  std::map<std::string, std::string> salvaged;  // path -> "whole", "lost" or good ranges
  std::vector<std::string> restored;            // what restore gives back whole
  int status;
  const char* said;  // in the JSON report: the damage named, whole as the files may be
};

// Six files of size random bytes, behind zeros zero bytes in z when there are any.
std::vector<std::pair<std::string, std::string>> SixFiles(size_t size, size_t zeros = 0) {
  std::vector<std::pair<std::string, std::string>> files;
  if (zeros > 0) files.emplace_back("z", std::string(zeros, '\0'));
  for (uint32_t i = 1; i <= 6; ++i) files.emplace_back("f" + std::to_string(i), Noise(size, i));
  return files;
}

void Cut(const std::string& file, size_t size) { fs::resize_file(file, size); }

// The parts of a 360K image that DOS needs: its boot sector, its two FATs (two sectors
// each) and the root's first entry, the volume's.
void ZeroBoot(const std::string& image) { apptest::Zero(image, 0, 512); }
void ZeroFats(const std::string& image) { apptest::Zero(image, 512, 4 * 512); }
void ZeroEntry(const std::string& image) { apptest::Zero(image, 5 * 512, 32); }

// big.bin across three 360K disks, then a.bin on the last.
std::vector<std::pair<std::string, std::string>> ThreeDisks() {
  return {{"big.bin", Noise(700000, 7)}, {"a.bin", Noise(5000, 8)}};
}

std::string Disk(const std::string& folder, int disk) { return folder + "/imgs/disk" + std::to_string(disk) + ".img"; }

// A fresh 360K image holds its volume from byte 6,144 on (cluster 2, after 12 sectors), in
// a row: the six files of 9,000 bytes stand 9,162 bytes apart from byte 140 on, and the
// catalogue at 55,112.
TEST(SalvageAndRestore, SalvageSavesWhatRestoreSaves) {
  const std::vector<Case> cases = {
      {"a 360K image cut to 40,960 bytes: f4 is cut inside its block, f5 and f6 are gone",
       SixFiles(9000), {"--images", "imgs"}, [](const std::string& t) { Cut(t + "/imgs/disk1.img", 40960); },
       {{"f1", "whole"}, {"f2", "whole"}, {"f3", "whole"}, {"f4", "lost"}}, {"f1", "f2", "f3"}, 1,
       R"("unreadable": [{"disk": 1, "offset": 27780, "length": 27332}])"},
      {"a 360K image cut to 61,440 bytes: only the catalogue is cut",
       SixFiles(9000), {"--images", "imgs"}, [](const std::string& t) { Cut(t + "/imgs/disk1.img", 61440); },
       {{"f1", "whole"}, {"f2", "whole"}, {"f3", "whole"}, {"f4", "whole"}, {"f5", "whole"}, {"f6", "whole"}},
       {"f1", "f2", "f3"}, 1, R"("catalogueCut": true)"},
      {"a 360K image's boot sector gone: nothing mounts, the volume lies in the raw sectors",
       SixFiles(9000), {"--images", "imgs"}, [](const std::string& t) { ZeroBoot(Disk(t, 1)); },
       {{"f1", "whole"}, {"f2", "whole"}, {"f3", "whole"}, {"f4", "whole"}, {"f5", "whole"}, {"f6", "whole"}},
       {}, 1, R"({"image": "imgs/disk1.img", "error": 26, "read": "raw sectors"})"},
      {"a 360K image's FATs gone: the chain ends after one cluster, the rest follows it",
       SixFiles(9000), {"--images", "imgs"}, [](const std::string& t) { ZeroFats(Disk(t, 1)); },
       {{"f1", "whole"}, {"f2", "whole"}, {"f3", "whole"}, {"f4", "whole"}, {"f5", "whole"}, {"f6", "whole"}},
       {}, 1, R"({"image": "imgs/disk1.img: BACKUP.001", "error": 0, "read": "raw clusters"})"},
      {"a 360K image's root entry gone: the volume's header starts a sector",
       SixFiles(9000), {"--images", "imgs"}, [](const std::string& t) { ZeroEntry(Disk(t, 1)); },
       {{"f1", "whole"}, {"f2", "whole"}, {"f3", "whole"}, {"f4", "whole"}, {"f5", "whole"}, {"f6", "whole"}},
       {}, 1, R"({"image": "imgs/disk1.img", "error": 0, "read": "raw sectors"})"},
      {"three images' root entries gone: each raw volume ends at its end-of-volume marker, no free space read",
       ThreeDisks(), {"--images", "imgs"},
       [](const std::string& t) {
         for (int disk : {1, 2, 3}) ZeroEntry(Disk(t, disk));
       },
       {{"big.bin", "whole"}, {"a.bin", "whole"}}, {}, 1,
       R"({"image": "imgs/disk3.img", "error": 0, "read": "raw sectors"})"},
      {"three images: disk 1's FATs, disk 2's root entry and disk 3's boot sector gone",
       ThreeDisks(), {"--images", "imgs"},
       [](const std::string& t) {
         ZeroFats(Disk(t, 1));
         ZeroEntry(Disk(t, 2));
         ZeroBoot(Disk(t, 3));
       },
       {{"big.bin", "whole"}, {"a.bin", "whole"}}, {}, 1,
       R"({"image": "imgs/disk2.img", "error": 0, "read": "raw sectors"})"},
      {"one bad length word: the zeros' second block grows from 14 bytes to 4,110",
       SixFiles(1000, 29151), {"--disks", "pile"},
       [](const std::string& t) {
         std::string volume = ReadFile(t + "/pile/disk1/BACKUP.001");
         ASSERT_EQ(volume.substr(314, 2), std::string("\x0e\x00", 2)) << "the layout has changed";
         volume[315] ^= 0x10;
         WriteFile(t + "/pile/disk1/BACKUP.001", volume);
       },
       {{"z", "0-16384"}, {"f1", "whole"}, {"f2", "whole"}, {"f3", "whole"}, {"f4", "whole"}, {"f5", "whole"},
        {"f6", "whole"}},
       {"f1", "f2", "f3", "f4", "f5", "f6"}, 1, R"("unreadable": [{"disk": 1, "offset": 314, "length": 22}])"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder t;
    const std::map<std::string, std::string> originals(c.files.begin(), c.files.end());
    std::vector<std::string> backup = {"backup", "--disk-size", "360K", c.disks[0], "../" + c.disks[1]};
    for (const auto& [name, bytes] : c.files) {
      WriteFile(t / ("src/" + name), bytes);
      backup.push_back(name);
    }
    apptest::Outcome backedUp = Keepsake(backup, t / "src");
    ASSERT_EQ(backedUp.status, 0) << backedUp.err;
    c.damage(t.Path());

    apptest::Outcome restore = Keepsake({"restore", c.disks[0], c.disks[1], "--to", "restored"}, t.Path());
    std::vector<std::string> restored;
    std::vector<std::pair<std::string, std::string>> tree;
    if (fs::exists(t / "restored")) tree = apptest::Tree(t / "restored");  // none when nothing was read
    for (const auto& [name, bytes] : tree) {
      EXPECT_EQ(bytes, originals.at(name)) << name;
      restored.push_back(name);
    }
    EXPECT_EQ(restored, c.restored) << restore.err;

    apptest::Outcome salvage = Keepsake({"salvage", c.disks[0], c.disks[1], "--to", "out", "--json"}, t.Path());
    EXPECT_EQ(salvage.status, c.status) << salvage.err;
    EXPECT_TRUE(apptest::Contains(salvage.out, c.said)) << salvage.out;
    apptest::CheckSalvaged(salvage.out, t / "out", c.salvaged, originals);
    std::map<std::string, apptest::Reported> reported = apptest::FilesOf(salvage.out);
    for (const std::string& name : restored) EXPECT_EQ(reported[name].outcome, "whole") << name << " restored";
  }
}

}  // namespace
