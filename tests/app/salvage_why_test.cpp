// keepsake salvage on sets the command wrote, each damaged in one exact way that once made
// salvage call wrong bytes good, give a file twice, exit 0 with a file missing, name a
// file that was not written or mix two sets in one folder. Every whole file must equal its
// original, every good range hold the original's bytes, and the report say the damage.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "program.h"
#include "salvage_check.h"

namespace fs = std::filesystem;
using apptest::CheckSalvaged;
using apptest::Contains;
using apptest::Keepsake;
using apptest::Noise;
using apptest::ReadFile;
using apptest::TempFolder;
using apptest::WriteFile;
using apptest::Zero;

namespace {

// Puts value's bytes at offset of file, little-endian.
void Put(const std::string& file, size_t offset, uint32_t value, size_t width) {
  std::string bytes = ReadFile(file);
  for (size_t i = 0; i < width; ++i) bytes[offset + i] = static_cast<char>(value >> (8 * i));
  WriteFile(file, bytes);
}

uint32_t Get(const std::string& file, size_t offset) {
  std::string bytes = ReadFile(file);
  uint32_t value = 0;
  std::memcpy(&value, bytes.data() + offset, 4);
  return value;
}

// Where name's stored path starts in file, after from.
size_t PathAt(const std::string& file, const std::string& name, size_t from = 0) {
  return ReadFile(file).find(name + std::string(1, '\0'), from);
}

const std::string kDisk1 = "pile/disk1/BACKUP.001";
const std::string kDisk2 = "pile/disk2/BACKUP.002";
constexpr size_t kCatalogueOffset = 30, kEntrySize = 152;

struct Case {
  const char* name;
  std::vector<std::pair<std::string, std::string>> files;  // in backup order
  std::function<void(const std::string& set)> damage;
  std::map<std::string, std::string> outcomes;  // path -> "whole", "lost", "refused" or good ranges
  int status;
  std::vector<std::string> said;  // in the text report
};

TEST(SalvageWhy, EachDamageIsSaidAndNoWrongByteIsGood) {
  const auto small = std::vector<std::pair<std::string, std::string>>{
      {"0.txt", "first\n"}, {"a.txt", "text of a\n"}, {"z.txt", "zz\n"}};
  const std::vector<Case> cases = {
      {"volume number 2 in disk 1's header",
       {{"big.bin", Noise(700000, 1)}, {"a.bin", Noise(5000, 2)}},
       [](const std::string& t) { Put(t + "/" + kDisk1, 28, 2, 2); },
       {{"big.bin", "whole"}, {"a.bin", "whole"}}, 1,
       {"pile/disk1/BACKUP.001: damaged header, read as disk 1", "disks found: 1, 2, 3; missing: none"}},
      {"TotalSize of disk 2, the catalogue's, one more: its catalogue proves disk 1's, one set",
       {{"big.bin", Noise(500000, 6)}}, [](const std::string& t) { Put(t + "/" + kDisk2, 24, Get(t + "/" + kDisk2, 24) + 1, 4); },
       {{"big.bin", "whole"}}, 1, {"pile/disk2/BACKUP.002: damaged header, read as disk 2", "disks found: 1, 2; missing: none"}},
      {"FileCount of disk 2 one more: its catalogue no longer fills its volume as the header says",
       {{"big.bin", Noise(500000, 6)}}, [](const std::string& t) { Put(t + "/" + kDisk2, 22, 2, 2); },
       {{"big.bin", "whole"}}, 1, {"pile/disk2/BACKUP.002: damaged header, read as disk 2", "1 files, 500,000 bytes"}},
      {"TotalSize of disk 1 one more: the catalogue names its first record",
       {{"big.bin", Noise(500000, 6)}}, [](const std::string& t) { Put(t + "/" + kDisk1, 24, Get(t + "/" + kDisk1, 24) + 1, 4); },
       {{"big.bin", "whole"}}, 1, {"pile/disk1/BACKUP.001: damaged header, read as disk 1", "disks found: 1, 2; missing: none"}},
      {"volume number 2 in disk 1's header, disk 2 lost",
       {{"big.bin", Noise(700000, 1)}, {"a.bin", Noise(5000, 2)}},
       [](const std::string& t) {
         Put(t + "/" + kDisk1, 28, 2, 2);
         fs::remove_all(t + "/pile/disk2");
       },
       {{"big.bin", "0-344064 688128-700000"}, {"a.bin", "whole"}}, 1,
       {"damaged header, read as disk 1", "missing: 2"}},
      {"bit 30 of a record's Size flipped, its set's last disk lost",
       {{"f.bin", Noise(13569, 3)}, {"fill.bin", Noise(350000, 4)}},
       [](const std::string& t) {
         const size_t size = PathAt(t + "/" + kDisk1, "f.bin") + 132;
         Put(t + "/" + kDisk1, size, Get(t + "/" + kDisk1, size) ^ 0x40000000u, 4);
         fs::remove_all(t + "/pile/disk2");
       },
       {{"f.bin", "0-13569"}, {"fill.bin", "0-327680"}}, 1,
       {"f.bin: its record on disk 1 gives a size beyond the set's total, not trusted",
        "disks found: 1; missing: the last disk, its number unknown"}},
      {"a catalogue entry's bytes 128-151 zeroed", small,
       [](const std::string& t) {
         const size_t entry = Get(t + "/" + kDisk1, kCatalogueOffset) + kEntrySize;
         Zero(t + "/" + kDisk1, entry + 128, 24);
       },
       {{"0.txt", "whole"}, {"a.txt", "whole"}, {"z.txt", "whole"}}, 1,
       {"catalogue entry 2 (a.txt): no data for a file that has data, damaged",
        "salvaged 3 files: 3 whole, 0 damaged, 0 lost"}},
      {"a file's piece and its catalogue entry zeroed", small,
       [](const std::string& t) {
         const size_t entry = Get(t + "/" + kDisk1, kCatalogueOffset) + kEntrySize;
         Zero(t + "/" + kDisk1, entry, kEntrySize);
         Zero(t + "/" + kDisk1, PathAt(t + "/" + kDisk1, "a.txt") - 2, 154 + 6 + 10 + 2);
       },
       {{"0.txt", "whole"}, {"z.txt", "whole"}}, 1,
       {"catalogue entry 2 (): damaged, not read", "the header names 3 files, 2 were found"}},
      {"four stored paths that would land outside",
       {{"aaa1", "1"}, {"aaa2", "2"}, {"aaa3", "3"}, {"aaa4", "4"}, {"aaa5", "5"}, {"aaa6", "6"}},
       [](const std::string& t) {
         for (char n : {'1', '2', '3', '4'})
           apptest::Patch(t + "/" + kDisk1, std::string("aaa") + n + '\0', std::string("..\\") + n + '\0');
       },
       // The report's JSON gives the stored paths escaped.
       {{R"(..\\1)", "refused"}, {R"(..\\2)", "refused"}, {R"(..\\3)", "refused"}, {R"(..\\4)", "refused"},
        {"aaa5", "whole"}, {"aaa6", "whole"}}, 1,
       {"refused   ..\\1; its stored path would land outside the folder",
        "salvaged 6 files: 2 whole, 0 damaged, 0 lost, 4 refused"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder t;
    std::vector<std::string> args = {"backup", "--disks", "../pile", "--disk-size", "360K"};
    std::map<std::string, std::string> originals;
    for (const auto& [name, bytes] : c.files) {
      WriteFile(t / ("src/" + name), bytes);
      args.push_back(name);
      originals[name] = bytes;
    }
    ASSERT_EQ(Keepsake(args, t / "src").status, 0);
    c.damage(t.Path());
    // A refused path's original, as the report names it.
    for (const auto& [name, outcome] : c.outcomes)
      if (originals.count(name) == 0) originals[name] = "";
    apptest::Outcome json = Keepsake({"salvage", "--disks", "pile", "--to", "out", "--json"}, t.Path());
    EXPECT_EQ(json.status, c.status) << json.out << json.err;
    CheckSalvaged(json.out, t / "out", c.outcomes, originals);
    apptest::Outcome text = Keepsake({"salvage", "--disks", "pile", "--to", "again"}, t.Path());
    EXPECT_EQ(text.status, c.status);
    for (const std::string& said : c.said) EXPECT_TRUE(Contains(text.out, said)) << said << "\n" << text.out;
  }
}

// A stored name that is no UTF-8 is written as its bytes; the JSON names that file.
TEST(SalvageWhy, JsonNamesTheFileWrittenForANameThatIsNoUtf8) {
  TempFolder t;
  WriteFile(t / "src/data/b\xe9g.bin", Noise(40000, 5));
  ASSERT_EQ(Keepsake({"backup", "--disks", "../pile", "--disk-size", "360K", "data"}, t / "src").status, 0);
  apptest::Outcome salvage = Keepsake({"salvage", "--disks", "pile", "--to", "out", "--json"}, t.Path());
  EXPECT_EQ(salvage.status, 0) << salvage.err;
  EXPECT_TRUE(Contains(salvage.out, R"("restoredAs": "data/b\udce9g.bin")")) << salvage.out;
  EXPECT_EQ(ReadFile(t / "out/data/b\xe9g.bin"), Noise(40000, 5));
}

// Two sets that two backups began in the same second share SessionId and creation date and
// time; differing in FileCount and TotalSize, they stay two sets, each in a folder of its own,
// also where a disk of one is free in the other (its records link to nothing there).
TEST(SalvageWhy, SetsBegunInTheSameSecondStayApart) {
  TempFolder t;
  const std::string big = Noise(700000, 6), small = Noise(3000, 7);
  WriteFile(t / "src/big.bin", big);
  WriteFile(t / "other/small.bin", small);
  ASSERT_EQ(Keepsake({"backup", "--disks", "../pile", "--disk-size", "360K", "big.bin"}, t / "src").status, 0);
  ASSERT_EQ(Keepsake({"backup", "--disks", "../pile2", "--disk-size", "360K", "small.bin"}, t / "other").status, 0);
  // The other set's header as though begun in the same second: bytes 4 to 21.
  const std::string stamp = ReadFile(t / kDisk1).substr(4, 18), other = t / "pile2/disk1/BACKUP.001";
  std::string volume = ReadFile(other);
  volume.replace(4, 18, stamp);
  WriteFile(other, volume);
  for (bool first : {true, false}) {
    SCOPED_TRACE(first ? "with disk 1 of the first set" : "its disk 1 lost, the other's disk 1 free in it");
    TempFolder run;
    fs::copy(t / "pile", run / "pile", fs::copy_options::recursive);
    if (!first) fs::remove_all(run / "pile/disk1");
    fs::create_directories(run / "pile/more");
    fs::copy_file(other, run / "pile/more/BACKUP.001");
    apptest::Outcome salvage = Keepsake({"salvage", "--disks", "pile", "--to", "out"}, run.Path());
    EXPECT_EQ(salvage.status, first ? 0 : 1) << salvage.out;
    EXPECT_FALSE(Contains(salvage.out, "damaged header")) << salvage.out;
    std::vector<std::string> folders;
    for (const fs::directory_entry& folder : fs::directory_iterator(run / "out")) {
      folders.push_back(folder.path().filename().string());
      if (fs::exists(folder.path() / "small.bin")) {
        EXPECT_EQ(ReadFile(folder.path() / "small.bin"), small);
      } else if (first) {
        EXPECT_EQ(ReadFile(folder.path() / "big.bin"), big);
      }
    }
    EXPECT_EQ(folders.size(), 2u) << salvage.out;
  }
}

}  // namespace
