// Sets the command wrote, then changed where every checksum still passes or where a reader
// could be led astray: what list, verify, a full restore and a chosen restore say and
// deliver. Nothing wrong may pass for whole, nothing that could come back may be lost.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "program.h"

namespace fs = std::filesystem;
using apptest::Contains;
using apptest::Keepsake;
using apptest::Noise;
using apptest::Outcome;
using apptest::ReadFile;
using apptest::TempFolder;
using apptest::Tree;
using apptest::WriteFile;

namespace {

using Files = std::map<std::string, std::string>;  // restored path -> content

int32_t Int32At(const std::string& bytes, size_t at) {
  int32_t value;
  std::memcpy(&value, bytes.data() + at, sizeof value);
  return value;
}
void PutInt32(std::string& bytes, size_t at, int32_t value) { std::memcpy(&bytes[at], &value, sizeof value); }

const std::string kLast = "pile/disk4/BACKUP.004";

// a.txt, b.bin (across all four disks), c.txt and an empty file last, on 64K disks.
Files MakeSet(const TempFolder& t) {
  std::string a;
  for (int i = 0; i < 50; ++i) a += "alpha text\n";
  Files files{{"set/a.txt", a}, {"set/b.bin", Noise(100000, 7)}, {"set/c.txt", "charlie\n"}, {"set/zz_empty.dat", ""}};
  for (const auto& [path, content] : files) WriteFile(t / path, content);
  Outcome backup = Keepsake({"backup", "--disks", "pile", "--disk-size", "64K", "set"}, t.Path());
  EXPECT_EQ(backup.status, 0) << backup.err;
  EXPECT_TRUE(fs::exists(t / kLast) && !fs::exists(t / "pile/disk5"));
  return files;
}

// Changes the file in place through fix, given its bytes.
void Change(const std::string& path, const std::function<void(std::string&)>& fix) {
  std::string bytes = ReadFile(path);
  fix(bytes);
  WriteFile(path, bytes);
}

size_t CatalogueAt(const std::string& last) { return static_cast<size_t>(Int32At(ReadFile(last), 30)); }

// The entry of stored path in a volume's bytes (its record, or its catalogue entry), from
// offset on.
size_t EntryOf(const std::string& bytes, const std::string& stored, size_t from = 0) {
  return bytes.find(stored + std::string(1, '\0'), from);
}

Files Without(Files files, std::initializer_list<const char*> paths) {
  for (const char* path : paths) files.erase(path);
  return files;
}

TEST(HostileSet, EachCommandSaysAndDeliversWhatTheSetHolds) {
  struct Case {
    const char* name;
    std::function<void(const TempFolder&)> change;
    int listStatus;
    const char* said;  // by verify and by the full restore
    std::function<Files(const Files&)> delivered;
    const char* chosen;  // a file restored alone
    int chosenStatus;
    std::function<Files(const Files&)> chosenDelivered;
  } cases[] = {
      {"a sound set", [](const TempFolder&) {}, 0, "", [](const Files& f) { return f; }, "set/b.bin", 0,
       [](const Files& f) { return Files{{"set/b.bin", f.at("set/b.bin")}}; }},
      {"a record renamed on disk 1",
       [](const TempFolder& t) {
         Change(t / "pile/disk1/BACKUP.001", [](std::string& b) { b[EntryOf(b, "set\\a.txt") + 4] = 'x'; });
       },
       0, "set\\a.txt: the catalogue and the file's record disagree: path",
       [](const Files& f) { return Without(f, {"set/a.txt"}); }, "set/a.txt", 1, [](const Files&) { return Files{}; }},
      {"20 bytes inserted at the catalogue",
       [](const TempFolder& t) {
         Change(t / kLast, [&t](std::string& b) { b.insert(CatalogueAt(t / kLast), "@ABCDEFGHIJKLMNOPQRS"); });
       },
       1, "the catalogue on disk 4 is not used: it does not run to the end of its volume",
       // The empty file at the end has no record: without the catalogue it cannot be known.
       [](const Files& f) { return Without(f, {"set/zz_empty.dat"}); }, "set/b.bin", 1,
       [](const Files& f) { return Files{{"set/b.bin", f.at("set/b.bin")}}; }},
      {"24 bytes behind a path in the catalogue zeroed",
       [](const TempFolder& t) {
         Change(t / kLast, [&t](std::string& b) {
           size_t entry = CatalogueAt(t / kLast) + 152;  // b.bin's
           std::memset(&b[entry + 128], 0, 24);
         });
       },
       1, "the catalogue on disk 4 is not used: the set's size is 100558 bytes, but its files add up to 558",
       [](const Files& f) { return Without(f, {"set/zz_empty.dat"}); }, "set/b.bin", 1,
       [](const Files& f) { return Files{{"set/b.bin", f.at("set/b.bin")}}; }},
      {"disk 1 of another set",
       [](const TempFolder& t) {
         Change(t / "pile/disk1/BACKUP.001", [](std::string& b) { PutInt32(b, 4, Int32At(b, 4) + 1); });
       },
       1, "set\\b.bin: disk 1 (pile/disk1) belongs to another backup set",
       [](const Files& f) { return Without(f, {"set/a.txt", "set/b.bin"}); }, "set/c.txt", 0,
       [](const Files& f) { return Files{{"set/c.txt", f.at("set/c.txt")}}; }},
      {"a block and an end-of-volume marker inserted behind one of b.bin's blocks",
       [](const TempFolder& t) {
         Change(t / "pile/disk1/BACKUP.001", [](std::string& b) {
           size_t block = EntryOf(b, "set\\b.bin") - 2 + 154;
           int16_t length;
           std::memcpy(&length, &b[block], 2);
           size_t size = 2 + static_cast<size_t>(length < 0 ? -length : length) + 4;
           b.insert(block + size, std::string("\xFF\x7F", 2) + b.substr(block, size));
         });
       },
       0, "failed: set\\b.bin: ", [](const Files& f) { return Without(f, {"set/b.bin"}); }, "set/b.bin", 1,
       [](const Files&) { return Files{}; }},
      {"two files that changed size while they were backed up, their sizes adding up",
       [](const TempFolder& t) {
         for (int disk = 1; disk <= 4; ++disk) {
           std::string volume = t / ("pile/disk" + std::to_string(disk) + "/BACKUP.00" + std::to_string(disk));
           Change(volume, [](std::string& b) {
             for (auto [stored, delta] : {std::pair{"set\\a.txt", 10}, std::pair{"set\\b.bin", -10}})
               for (size_t at = EntryOf(b, stored); at != std::string::npos; at = EntryOf(b, stored, at + 1))
                 PutInt32(b, at + 132, Int32At(b, at + 132) + delta);
           });
         }
       },
       0, "set\\a.txt: 550 bytes are stored, but its record says 560: the file changed while it was backed up, or its disk is damaged",
       // The bytes as read are the only copy there is: kept whole beside the name.
       [](const Files& f) {
         Files left = Without(f, {"set/a.txt", "set/b.bin"});
         left["set/a.txt.damaged"] = f.at("set/a.txt");
         left["set/b.bin.damaged"] = f.at("set/b.bin");
         return left;
       },
       "set/a.txt", 1, [](const Files& f) { return Files{{"set/a.txt.damaged", f.at("set/a.txt")}}; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder t;
    Files files = MakeSet(t);
    c.change(t);
    bool sound = std::string(c.said).empty();

    Outcome list = Keepsake({"list", "--disks", "pile"}, t.Path());
    EXPECT_EQ(list.status, c.listStatus) << list.err;
    EXPECT_FALSE(Contains(list.out, "@ABC")) << "no entry read from the wrong place\n" << list.out;

    Outcome verify = Keepsake({"verify", "--disks", "pile"}, t.Path());
    EXPECT_EQ(verify.status, sound ? 0 : 1) << verify.err;
    EXPECT_TRUE(Contains(verify.err, c.said)) << verify.err;
    EXPECT_FALSE(Contains(verify.err, "Checksum-error")) << verify.err;

    Outcome restore = Keepsake({"restore", "--disks", "pile", "--to", "out"}, t.Path());
    EXPECT_EQ(restore.status, sound ? 0 : 1) << restore.err;
    EXPECT_TRUE(Contains(restore.err, c.said)) << restore.err;
    Files out;
    for (const auto& [path, content] : Tree(t / "out")) out[path] = content;
    EXPECT_EQ(out, c.delivered(files)) << restore.err;

    Outcome chosen = Keepsake({"restore", "--disks", "pile", "--to", "one", c.chosen}, t.Path());
    EXPECT_EQ(chosen.status, c.chosenStatus) << chosen.err;
    Files one;
    if (fs::exists(t / "one"))
      for (const auto& [path, content] : Tree(t / "one")) one[path] = content;
    EXPECT_EQ(one, c.chosenDelivered(files)) << chosen.err;
  }
}

// A set whose catalogue went onto a disk of its own: the last data volume ends right behind
// its last end-of-file marker, without an end-of-volume marker. It is sound.
TEST(HostileSet, ACatalogueOnADiskOfItsOwnIsSound) {
  TempFolder t;
  Files files{{"big.bin", Noise(100000, 3)}};
  for (int i = 0; i < 200; ++i) files["many/f" + std::to_string(1000 + i)] = Noise(100 + i, i);
  for (const auto& [path, content] : files) WriteFile(t / ("set/" + path), content);
  ASSERT_EQ(Keepsake({"backup", "--disks", "pile", "--disk-size", "64K", "set"}, t.Path()).status, 0);
  int last = 0;
  while (fs::exists(t / ("pile/disk" + std::to_string(last + 1)))) ++last;
  char name[64];
  std::snprintf(name, sizeof name, "pile/disk%d/BACKUP.%03d", last, last);
  ASSERT_EQ(CatalogueAt(t / name), 140u) << "the catalogue is not on a disk of its own";

  Outcome verify = Keepsake({"verify", "--disks", "pile"}, t.Path());
  EXPECT_EQ(verify.status, 0) << verify.err;
  Outcome restore = Keepsake({"restore", "--disks", "pile", "--to", "out"}, t.Path());
  EXPECT_EQ(restore.status, 0) << restore.err;
  EXPECT_EQ(Tree(t / "set"), Tree(t / "out/set"));
}

}  // namespace
