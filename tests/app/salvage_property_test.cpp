// keepsake salvage against random damage: a small set the command wrote, damaged by a few
// faults drawn from a seed (bit flips, zeroed stretches, cut volumes, lost, doubled,
// renamed and swapped disks, changed header bytes), then salvaged and restored. Whatever
// salvage calls whole must equal the original and every good range hold the original's
// bytes; and every file that the restore gets back whole, salvage gets back whole too.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "program.h"

namespace fs = std::filesystem;
using apptest::Contains;
using apptest::Keepsake;
using apptest::ReadFile;
using apptest::TempFolder;
using apptest::WriteFile;

namespace {

// A file line of salvage's JSON.
struct Said {
  std::string folder, path, outcome, restoredAs;
  std::vector<std::pair<uint64_t, uint64_t>> good;  // offset, length
};

std::string Quoted(const std::string& line, const std::string& key) {
  size_t from = line.find("\"" + key + "\": \"");
  if (from == std::string::npos) return "";
  from += key.size() + 5;
  return line.substr(from, line.find('"', from) - from);
}

uint64_t NumberAfter(const std::string& line, const std::string& key, size_t* at) {
  *at = line.find(key, *at) + key.size();
  return std::stoull(line.substr(*at));
}

std::vector<Said> FilesSaid(const std::string& json) {
  std::vector<Said> files;
  std::istringstream lines(json);
  std::string folder;
  for (std::string line; std::getline(lines, line);) {
    if (line.find("\"folder\": ") != std::string::npos) folder = Quoted(line, "folder");
    if (line.find("{\"path\": ") == std::string::npos) continue;
    Said said{folder, Quoted(line, "path"), Quoted(line, "outcome"), Quoted(line, "restoredAs"), {}};
    size_t at = line.find("\"good\": [");
    const size_t end = line.find(']', at);
    while (line.find("\"offset\"", at) < end) {
      uint64_t offset = NumberAfter(line, "\"offset\": ", &at);
      said.good.emplace_back(offset, NumberAfter(line, "\"length\": ", &at));
    }
    files.push_back(said);
  }
  return files;
}

class SalvageProperty : public testing::Test {
 protected:
  // Three disks of 64K: small files before, after and between the pieces of two that span.
  static void SetUpTestSuite() {
    set_ = new TempFolder;
    originals_ = {{"a.txt", "a small letter\n"}, {"b.bin", apptest::Noise(70000, 11)},
                  {"c.txt", std::string(3000, 'c')}, {"d.bin", apptest::Noise(50000, 12)},
                  {"e.txt", "the end\n"}, {"f-empty", ""}};
    std::vector<std::string> args = {"backup", "--disks", "../pile", "--disk-size", "64K"};
    for (const auto& [name, bytes] : originals_) {
      WriteFile(*set_ / ("src/" + name), bytes);
      args.push_back(name);
    }
    ASSERT_EQ(Keepsake(args, *set_ / "src").status, 0);
    for (disks_ = 0; fs::exists(Volume(*set_ / "pile", disks_ + 1));) ++disks_;
    ASSERT_GE(disks_, 3);
  }
  static void TearDownTestSuite() { delete set_; }

  static std::string Volume(const std::string& pile, int disk) {
    return pile + "/disk" + std::to_string(disk) + "/BACKUP.00" + std::to_string(disk);
  }

  // One fault drawn from random on the pile's volumes; the fault, in words.
  static std::string Damage(const std::string& pile, std::mt19937& random) {
    auto draw = [&random](uint64_t n) { return n == 0 ? 0 : std::uniform_int_distribution<uint64_t>(0, n - 1)(random); };
    const int disk = static_cast<int>(draw(disks_)) + 1;
    const std::string volume = Volume(pile, disk);
    if (!fs::exists(volume)) return "none";
    std::string bytes = ReadFile(volume);
    const std::string where = " disk " + std::to_string(disk);
    switch (draw(10)) {
      case 0: {
        size_t at = draw(bytes.size());
        bytes[at] = static_cast<char>(bytes[at] ^ (1 << draw(8)));
        WriteFile(volume, bytes);
        return "bit flip at " + std::to_string(at) + where;
      }
      case 1: {
        size_t at = draw(bytes.size()), n = std::min<size_t>(bytes.size() - at, draw(3000) + 1);
        bytes.replace(at, n, std::string(n, '\0'));
        WriteFile(volume, bytes);
        return "zeroed " + std::to_string(n) + " from " + std::to_string(at) + where;
      }
      case 2: {
        size_t size = draw(bytes.size());
        fs::resize_file(volume, size);
        return "cut to " + std::to_string(size) + where;
      }
      case 3:
        fs::remove_all(fs::path(volume).parent_path());
        return "lost" + where;
      case 4:
        fs::create_directories(pile + "/copies");
        fs::copy_file(volume, pile + "/copies/copy" + std::to_string(draw(1000)), fs::copy_options::overwrite_existing);
        return "doubled" + where;
      case 5:
        fs::rename(volume, fs::path(volume).parent_path() / "dump");
        return "renamed" + where;
      case 6: {
        const int other = static_cast<int>(draw(disks_)) + 1;
        const std::string a = pile + "/disk" + std::to_string(disk), b = pile + "/disk" + std::to_string(other);
        if (other == disk || !fs::exists(b)) return "none";
        fs::rename(a, pile + "/swap");
        fs::rename(b, a);
        fs::rename(pile + "/swap", b);
        return "swapped" + where + " and " + std::to_string(other);
      }
      case 7: {
        size_t at = draw(140);
        bytes[at] = static_cast<char>(draw(256));
        WriteFile(volume, bytes);
        return "header byte " + std::to_string(at) + where;
      }
      default: {
        // A file's record or catalogue entry: where a stored path stands.
        std::vector<size_t> entries;
        for (const auto& [name, content] : originals_)
          for (size_t at = 0; (at = bytes.find(name + '\0', at)) != std::string::npos; ++at) entries.push_back(at);
        if (entries.empty()) return "none";
        const size_t entry = entries[draw(entries.size())], at = entry + draw(152);
        if (at >= bytes.size()) return "none";
        const size_t n = std::min<size_t>(bytes.size() - at, draw(2) == 0 ? 0 : draw(24) + 1);
        if (n == 0) bytes[at] = static_cast<char>(bytes[at] ^ (1 << draw(8)));
        else bytes.replace(at, n, std::string(n, '\0'));
        WriteFile(volume, bytes);
        return (n == 0 ? "bit flip" : "zeroed " + std::to_string(n)) + " at entry byte " + std::to_string(at - entry) +
               " of " + std::to_string(entry) + where;
      }
    }
  }

  // Salvages the pile in folder t and checks what it wrote against the originals and
  // against what a restore of the same disks gets back.
  static void Check(const TempFolder& t) {
    apptest::Outcome salvage = Keepsake({"salvage", "--disks", "pile", "--to", "out", "--json"}, t.Path());
    ASSERT_TRUE(salvage.status == 0 || salvage.status == 1) << salvage.err;
    std::map<std::string, bool> whole;
    for (const Said& file : FilesSaid(salvage.out)) {
      SCOPED_TRACE(file.path + " " + file.outcome);
      if (file.restoredAs.empty()) continue;
      const std::string written = ReadFile(file.folder + "/" + file.restoredAs);
      auto original = originals_.find(file.path);
      if (file.outcome == "whole") {
        // A name that damage changed still holds some file's bytes.
        bool some = false;
        for (const auto& [name, bytes] : originals_) some = some || bytes == written;
        EXPECT_TRUE(original != originals_.end() ? written == original->second : some);
        whole[file.path] = whole[file.path] || (original != originals_.end() && written == original->second);
        continue;
      }
      if (original == originals_.end()) continue;
      for (const auto& [offset, length] : file.good) {
        ASSERT_LE(offset + length, original->second.size()) << "a good range beyond the file";
        EXPECT_TRUE(written.compare(offset, length, original->second, offset, length) == 0)
            << "good " << offset << "+" << length;
      }
    }
    apptest::Outcome restore = Keepsake({"restore", "--disks", "pile", "--to", "restored"}, t.Path());
    for (const auto& [name, bytes] : originals_) {
      const std::string restored = t / ("restored/" + name);
      if (fs::exists(restored) && ReadFile(restored) == bytes) {
        EXPECT_TRUE(whole[name]) << name << " restored whole, not salvaged whole\n" << salvage.out;
      }
    }
  }

  static TempFolder* set_;
  static std::map<std::string, std::string> originals_;
  static int disks_;
};

TempFolder* SalvageProperty::set_ = nullptr;
std::map<std::string, std::string> SalvageProperty::originals_;
int SalvageProperty::disks_ = 0;

// Seeds 1 to 200; SALVAGE_SEEDS=FIRST-LAST runs others by hand.
std::pair<uint32_t, uint32_t> Seeds() {
  const char* given = std::getenv("SALVAGE_SEEDS");
  uint32_t first = 1, last = 200;
  if (given != nullptr && std::sscanf(given, "%u-%u", &first, &last) != 2) first = 1, last = 200;
  return {first, last};
}

TEST_F(SalvageProperty, NoWrongByteIsGoodAndEveryFileARestoreGetsIsWhole) {
  for (auto [seed, last] = Seeds(); seed <= last; ++seed) {
    std::mt19937 random(seed);
    TempFolder t;
    fs::copy(*set_ / "pile", t / "pile", fs::copy_options::recursive);
    std::string faults;
    for (int n = 1 + static_cast<int>(random() % 3); n > 0; --n) faults += Damage(t / "pile", random) + "; ";
    SCOPED_TRACE("seed " + std::to_string(seed) + ": " + faults);
    Check(t);
  }
}

// Damage that random seeds once found salvage to lose a file by, and its kin, always tried.
TEST_F(SalvageProperty, DamageFoundBySeeds) {
  auto flip = [](const std::string& volume, size_t at, int bit) {
    std::string bytes = ReadFile(volume);
    bytes[at] = static_cast<char>(bytes[at] ^ (1 << bit));
    WriteFile(volume, bytes);
  };
  auto zero = [](const std::string& volume, size_t at, size_t n) {
    std::string bytes = ReadFile(volume);
    bytes.replace(at, n, std::string(n, '\0'));
    WriteFile(volume, bytes);
  };
  // Where name's entry stands in the catalogue, on the last disk.
  auto entryOf = [](const std::string& pile, const std::string& name) {
    return ReadFile(Volume(pile, disks_)).rfind(name + '\0');
  };
  auto loseCatalogue = [](const std::string& pile) { fs::remove_all(pile + "/disk" + std::to_string(disks_)); };
  // a.txt's first record stands right behind disk 1's header; its entry behind Continuation.
  const size_t aEntry = 142;
  struct Row {
    const char* what;
    std::function<void(const std::string& pile)> damage;
  };
  const std::vector<Row> rows = {
      // A length word of 4 there makes a false block of the record's tail whose checksum passes.
      {"bit 2 of a.txt's record's CompressedSize (seeds 1152, 1363)",
       [&](const std::string& pile) { flip(Volume(pile, 1), aEntry + 142, 2); }},
      {"bit 7 of a.txt's record's CompressedSize, the catalogue's disk lost",
       [&](const std::string& pile) {
         flip(Volume(pile, 1), aEntry + 142, 7);
         fs::remove_all(pile + "/disk" + std::to_string(disks_));
       }},
      {"a.txt's record's Reserved and attribute word, the catalogue's disk lost",
       [&](const std::string& pile) {
         flip(Volume(pile, 1), aEntry + 148, 0);
         flip(Volume(pile, 1), aEntry + 137, 4);
         fs::remove_all(pile + "/disk" + std::to_string(disks_));
       }},
      // An entry with a piece whose Size reads 0 was taken for an empty file, whole (seed 5125).
      {"c.txt's catalogue entry's Size zeroed, the disk of its piece lost",
       [&](const std::string& pile) {
         const std::string last = Volume(pile, disks_);
         std::string bytes = ReadFile(last);
         bytes.replace(bytes.rfind(std::string("c.txt") + '\0') + 132, 4, std::string(4, '\0'));
         WriteFile(last, bytes);
         for (int disk = 1; disk < disks_; ++disk)
           if (Contains(ReadFile(Volume(pile, disk)), std::string("c.txt") + '\0'))
             fs::remove_all(pile + "/disk" + std::to_string(disk));
       }},
      // A first record whose disk or offset is damaged, where the walk puts a record, is read
      // where it stands (seeds 4018, 4029, 7183, 9571).
      {"c.txt's first record's FirstRecordDisk flipped, the catalogue's disk lost",
       [&](const std::string& pile) {
         const std::string volume = Volume(pile, 3);
         flip(volume, ReadFile(volume).find(std::string("c.txt") + '\0') + 147, 2);
         loseCatalogue(pile);
       }},
      {"a.txt's first record's FirstRecordOffset and FirstRecordDisk zeroed, the catalogue's disk lost",
       [&](const std::string& pile) {
         zero(Volume(pile, 1), aEntry + 138, 10);
         loseCatalogue(pile);
       }},
      // An entry's size that breaks the set's total where its record's keeps it: restore reads
      // the records alone (seeds 5652, 6763, 7278, 8926, 9441, 9952).
      {"a.txt's catalogue entry's Size flipped",
       [&](const std::string& pile) { flip(Volume(pile, disks_), entryOf(pile, "a.txt") + 132, 0); }},
      {"d.bin's catalogue entry's date and size zeroed",
       [&](const std::string& pile) { zero(Volume(pile, disks_), entryOf(pile, "d.bin") + 128, 8); }},
      // An empty file's entry damaged where it places nothing, in a catalogue that adds up
      // (seeds 3436, 5817, 9254, 16692, 19670).
      {"f-empty's catalogue entry's CompressedSize flipped",
       [&](const std::string& pile) { flip(Volume(pile, disks_), entryOf(pile, "f-empty") + 142, 0); }},
      {"f-empty's catalogue entry's FirstRecordOffset flipped",
       [&](const std::string& pile) { flip(Volume(pile, disks_), entryOf(pile, "f-empty") + 141, 3); }},
      // Zeros make an entry of a file with data look like an empty file's (seeds 24384, 26652,
      // 27397): written empty and called whole, where restore trusts no such catalogue.
      {"the catalogue zeroed from a.txt's entry's date on, disk 1 lost",
       [&](const std::string& pile) {
         const std::string last = Volume(pile, disks_);
         const size_t at = entryOf(pile, "a.txt") + 128;
         zero(last, at, ReadFile(last).size() - at);
         fs::remove_all(pile + "/disk1");
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TempFolder t;
    fs::copy(*set_ / "pile", t / "pile", fs::copy_options::recursive);
    row.damage(t / "pile");
    Check(t);
  }
}

}  // namespace
