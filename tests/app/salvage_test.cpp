// keepsake salvage on a real five-disk set, damaged as disks fail: lost, shuffled,
// renamed, mixed with another set, zeroed, cut off, a header gone. Every whole file must
// equal its original byte for byte, every .damaged file must hold the original's bytes in
// the ranges the report calls good and zeros elsewhere, and the report's ranges must be
// the ones the damage leaves.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "host/application.h"
#include "platform/machine.h"
#include "program.h"
#include "salvage_check.h"

namespace fs = std::filesystem;
using apptest::CheckSalvaged;
using apptest::Contains;
using apptest::FilesOf;
using apptest::Keepsake;
using apptest::Noise;
using apptest::ReadFile;
using apptest::Reported;
using apptest::TempFolder;
using apptest::WriteFile;
using apptest::Zero;

namespace {

std::string Text(size_t size) {
  std::string text;
  for (int i = 0; text.size() < size; ++i) text += "line " + std::to_string(i) + " of a letter\n";
  return text.substr(0, size);
}

// On 64K disks a volume takes two stored blocks: disk 1 holds first.txt and big.bin's
// blocks 0 and 1, disks 2 to 4 its blocks 2 to 7 (behind a continuation record at 140,
// the blocks at 294 and 16684), disk 5 its blocks 8 and 9, last.txt, ro.txt and the
// catalogue; zz-empty has no piece.
class Salvage : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    set_ = new TempFolder;
    files_ = {{"first.txt", Text(30000)}, {"big.bin", Noise(150000, 3)}, {"last.txt", Text(20000)},
              {"ro.txt", "read only\n"}, {"zz-empty", ""}};
    for (const auto& [name, bytes] : files_) WriteFile(*set_ / ("src/" + name), bytes);
    fs::permissions(*set_ / "src/ro.txt", fs::perms::owner_write, fs::perm_options::remove);
    apptest::Outcome backup = Keepsake({"backup", "--disks", "../pile", "--disk-size", "64K", "first.txt",
                                        "big.bin", "last.txt", "ro.txt", "zz-empty"}, *set_ / "src");
    ASSERT_EQ(backup.status, 0) << backup.err;
    ASSERT_TRUE(fs::exists(*set_ / "pile/disk5/BACKUP.005")) << "the layout above has changed";
    WriteFile(*set_ / "other/note.txt", "another set");
    ASSERT_EQ(Keepsake({"backup", "--disks", "../pile2", "note.txt"}, *set_ / "other").status, 0);
  }
  static void TearDownTestSuite() { delete set_; }

  static std::string Volume(int disk) {
    return *set_ / ("pile/disk" + std::to_string(disk) + "/BACKUP.00" + std::to_string(disk));
  }

  static TempFolder* set_;
  static std::map<std::string, std::string> files_;
};

TempFolder* Salvage::set_ = nullptr;
std::map<std::string, std::string> Salvage::files_;

TEST_F(Salvage, WhatEachDamageLeaves) {
  struct Case {
    const char* name;
    // Fills the dumps folder from the set's volumes.
    std::function<void(const std::string& dumps)> dumps;
    std::map<std::string, std::string> outcomes;  // path -> "whole", "lost", or good ranges
    int status;
    const char* said = "";
  };
  auto copy = [](int disk, const std::string& to) { fs::copy_file(Volume(disk), to); };
  auto copyAll = [copy](const std::string& dumps, std::vector<int> disks) {
    for (int disk : disks) copy(disk, dumps + "/BACKUP.00" + std::to_string(disk));
  };
  const std::map<std::string, std::string> allWhole = {
      {"first.txt", "whole"}, {"big.bin", "whole"}, {"last.txt", "whole"}, {"ro.txt", "whole"},
      {"zz-empty", "whole"}};
  auto except = [allWhole](const std::string& bigGood) {
    auto outcomes = allWhole;
    outcomes["big.bin"] = bigGood;
    return outcomes;
  };
  const std::vector<Case> cases = {
      {"every disk", [&](const std::string& d) { copyAll(d, {1, 2, 3, 4, 5}); }, allWhole, 0},
      {"a lost middle disk", [&](const std::string& d) { copyAll(d, {1, 2, 4, 5}); },
       except("0-65536 98304-150000"), 1, "\"missing\": [3]"},
      {"a lost last disk: no catalogue, the files behind unknown",
       [&](const std::string& d) { copyAll(d, {1, 2, 3, 4}); },
       {{"first.txt", "whole"}, {"big.bin", "0-131072"}}, 1, "\"catalogue\": false"},
      {"shuffled and renamed dumps",
       [&](const std::string& d) {
         const char* names[] = {"", "zeta", "alpha.img", "dump", "b/old.002", "0"};
         fs::create_directories(d + "/b");
         for (int disk : {3, 1, 5, 2, 4}) copy(disk, d + "/" + names[disk]);
       },
       allWhole, 0},
      {"a second copy of a disk",
       [&](const std::string& d) {
         copyAll(d, {1, 2, 3, 4, 5});
         copy(2, d + "/copy-of-two");
       },
       allWhole, 0, "copy-of-two"},
      {"a zeroed 4 KiB stretch over disk 3's continuation record and block 4",
       [&](const std::string& d) {
         copyAll(d, {1, 2, 3, 4, 5});
         Zero(d + "/BACKUP.003", 200, 4096);
       },
       except("0-65536 81920-150000"), 1, "\"unreadable\": [{\"disk\": 3, \"offset\": 140, \"length\": 16544}]"},
      {"a cut-off volume",
       [&](const std::string& d) {
         copyAll(d, {1, 2, 3, 4, 5});
         fs::resize_file(d + "/BACKUP.004", 16684 + 100);
       },
       except("0-114688 131072-150000"), 1},
      {"a damaged header on a renamed dump: its records name its disk",
       [&](const std::string& d) {
         copyAll(d, {2, 3, 4, 5});
         copy(1, d + "/first-dump");
         Zero(d + "/first-dump", 0, 140);
       },
       allWhole, 1, "\"header\": \"damaged\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder t;
    fs::create_directories(t / "dumps");
    c.dumps(t / "dumps");
    apptest::Outcome salvage = Keepsake({"salvage", "--disks", "dumps", "--to", "out", "--json"}, t.Path());
    EXPECT_EQ(salvage.status, c.status) << salvage.err;
    EXPECT_TRUE(Contains(salvage.out, c.said)) << salvage.out;
    CheckSalvaged(salvage.out, t / "out", c.outcomes, files_);
  }
}

// Two sets mixed in one folder: each goes into a folder of its own, both whole.
TEST_F(Salvage, AnotherSetMixedIn) {
  TempFolder t;
  fs::create_directories(t / "dumps");
  for (int disk = 1; disk <= 5; ++disk) fs::copy_file(Volume(disk), t / ("dumps/v" + std::to_string(disk)));
  fs::copy_file(*set_ / "pile2/disk1/BACKUP.001", t / "dumps/stranger");
  apptest::Outcome salvage = Keepsake({"salvage", "--disks", "dumps", "--to", "out"}, t.Path());
  EXPECT_EQ(salvage.status, 0) << salvage.out << salvage.err;
  int sets = 0;
  for (const fs::directory_entry& folder : fs::directory_iterator(t / "out")) {
    ++sets;
    if (fs::exists(folder.path() / "note.txt")) {
      EXPECT_EQ(ReadFile(folder.path() / "note.txt"), "another set");
    } else {
      for (const auto& [name, bytes] : files_) EXPECT_EQ(ReadFile(folder.path() / name), bytes) << name;
    }
  }
  EXPECT_EQ(sets, 2);
  EXPECT_TRUE(Contains(salvage.out, "salvaged 6 files: 6 whole, 0 damaged, 0 lost")) << salvage.out;
}

// The text report of a lost disk and a damaged one, its file given by --report; a whole
// file keeps its date, time and read-only attribute.
TEST_F(Salvage, TextReportAndWhatAWholeFileKeeps) {
  TempFolder t;
  fs::create_directories(t / "dumps");
  for (int disk : {1, 2, 4, 5}) fs::copy_file(Volume(disk), t / ("dumps/BACKUP.00" + std::to_string(disk)));
  std::string five = ReadFile(t / "dumps/BACKUP.005");
  five[294 + 2000] ^= 0x10;  // inside big.bin's block 8
  WriteFile(t / "dumps/BACKUP.005", five);
  apptest::Outcome salvage =
      Keepsake({"salvage", "--disks", "dumps", "--to", "out", "--report", "report.txt"}, t.Path());
  EXPECT_EQ(salvage.status, 1);
  EXPECT_EQ(salvage.out, "");
  std::string report = ReadFile(t / "report.txt");
  EXPECT_TRUE(Contains(report, "disks found: 1, 2, 4, 5; missing: 3")) << report;
  EXPECT_TRUE(Contains(report, "big.bin -> big.bin.damaged: good 0-65535, 98304-131071, 147456-149999; "
                               "missing 65536-98303, 131072-147455  (disks 1, 2, 4, 5)")) << report;
  EXPECT_TRUE(Contains(report, "salvaged 5 files: 4 whole, 1 damaged, 0 lost")) << report;

  struct stat original {}, restored {};
  ASSERT_EQ(stat((*set_ / "src/ro.txt").c_str(), &original), 0);
  ASSERT_EQ(stat((t / "out/ro.txt").c_str(), &restored), 0);
  EXPECT_EQ(restored.st_mode & 0222, 0u) << "read-only";
  EXPECT_LE(std::abs(static_cast<long>(restored.st_mtime - original.st_mtime)), 2);
  for (const fs::directory_entry& entry : fs::directory_iterator(t / "out"))
    EXPECT_NE(entry.path().filename().string().rfind(".keepsake", 0), 0u) << "no temporary file left";
}

// list --records reads one disk, the last here, and writes nothing: the catalogue names the
// files whose pieces are elsewhere.
TEST_F(Salvage, ListRecordsOfASingleDisk) {
  TempFolder t;
  fs::create_directories(t / "disk5");
  fs::copy_file(Volume(5), t / "disk5/BACKUP.005");
  apptest::Outcome list = Keepsake({"list", "--records", "--disks", "disk5", "--json"}, t.Path());
  EXPECT_EQ(list.status, 0) << list.err;
  std::map<std::string, Reported> reported = FilesOf(list.out);
  EXPECT_EQ(reported["first.txt"].outcome, "lost");
  EXPECT_EQ(reported["big.bin"].outcome + " " + reported["big.bin"].good, "damaged 131072-150000");
  EXPECT_EQ(reported["ro.txt"].outcome, "whole");
  EXPECT_EQ(reported["zz-empty"].outcome, "whole");
  EXPECT_EQ(apptest::Tree(t.Path()).size(), 1u) << "nothing written";
}

// verify of one middle disk reads that disk alone, and names what it could not read.
TEST_F(Salvage, VerifyOfASingleDisk) {
  TempFolder t;
  fs::create_directories(t / "disk3");
  fs::copy_file(Volume(3), t / "disk3/BACKUP.003");
  apptest::Outcome verify = Keepsake({"verify", "--disks", "disk3"}, t.Path());
  EXPECT_EQ(verify.status, 0) << verify.err;
  EXPECT_TRUE(Contains(verify.out, "verified disk 3 (disk3/BACKUP.003): 2 blocks decoded")) << verify.out;
  std::string three = ReadFile(t / "disk3/BACKUP.003");
  three[16684 + 500] ^= 1;  // inside block 5
  WriteFile(t / "disk3/BACKUP.003", three);
  verify = Keepsake({"verify", "--disks", "disk3"}, t.Path());
  EXPECT_EQ(verify.status, 1);
  EXPECT_TRUE(Contains(verify.err, "disk 3 (disk3/BACKUP.003): 1 blocks failed their checksum")) << verify.err;
  fs::copy_file(Volume(3), t / "disk3/BACKUP.003", fs::copy_options::overwrite_existing);
  Zero(t / "disk3/BACKUP.003", 200, 4096);
  verify = Keepsake({"verify", "--disks", "disk3"}, t.Path());
  EXPECT_EQ(verify.status, 1);
  EXPECT_TRUE(Contains(verify.err, "disk 3: 16,544 bytes unreadable from byte 140")) << verify.err;
}

TEST_F(Salvage, AnExistingFileIsKeptUnlessOverwrite) {
  TempFolder t;
  fs::create_directories(t / "dumps");
  fs::copy_file(*set_ / "pile2/disk1/BACKUP.001", t / "dumps/BACKUP.001");
  WriteFile(t / "out/note.txt", "mine");
  apptest::Outcome salvage = Keepsake({"salvage", "--disks", "dumps", "--to", "out"}, t.Path());
  EXPECT_EQ(salvage.status, 1);
  EXPECT_EQ(ReadFile(t / "out/note.txt"), "mine");
  EXPECT_TRUE(Contains(salvage.err, "note.txt: exists, not overwritten")) << salvage.err;
  salvage = Keepsake({"salvage", "--disks", "dumps", "--to", "out", "--overwrite"}, t.Path());
  EXPECT_EQ(salvage.status, 0) << salvage.err;
  EXPECT_EQ(ReadFile(t / "out/note.txt"), "another set");
}

// A set whose stored paths climb out or carry an escape sequence, made by a program that
// embeds the control: nothing lands outside --to, and no raw escape reaches the terminal.
TEST(SalvageHostile, StoredPathsStayInsideAndAreShownEscaped) {
  TempFolder t;
  WriteFile(t / "src/x", "outside");
  WriteFile(t / "src/a/b/good.txt", "good");
  WriteFile(t / "src/a/b/\x1b[31mred", "red");
  fs::create_directories(t / "pile/disk1");
  {
    platform::Machine machine;
    platform::Install(machine);
    machine.MapFixed('C', t / "src");
    machine.SetCurrentDrive('C');
    machine.SetCurrentDirectory('C', "\\a\\b");
    machine.MapRemovable('A');
    machine.Insert('A', platform::FloppyDisk(t / "pile/disk1", platform::Floppy::k1440K));
    host::Application app(host::Mode::Run);
    app.LoadLibrary(KEEPSAKE_VBX);
    host::Form& form = app.OpenForm();
    host::Control& backup = form.AddControl("KEEPSAKE");
    backup.Set("BackupStartPath", "A:\\BACKUP");
    for (const char* path : {"good.txt", "..\\..\\x", "C:\\x", "\\x", "\x1b[31mred"}) backup.AddItem(path);
    backup.Set("Action", 1);
    ASSERT_EQ(backup.GetNumber("Result"), -1);
    form.Close();
  }
  fs::create_directories(t / "deep/er");
  apptest::Outcome salvage = Keepsake({"salvage", "--disks", "../../pile", "--to", "out"}, t / "deep/er");
  EXPECT_EQ(salvage.status, 1);
  EXPECT_EQ(ReadFile(t / "deep/er/out/good.txt"), "good");
  EXPECT_EQ(ReadFile(t / "deep/er/out/\x1b[31mred"), "red");
  // C:\x and \x, as restore takes them: the drive and the leading separator dropped.
  EXPECT_EQ(ReadFile(t / "deep/er/out/x"), "outside");
  EXPECT_TRUE(Contains(salvage.err, "removing the leading drive")) << salvage.err;
  EXPECT_FALSE(Contains(salvage.err, "C:\\x")) << salvage.err;
  EXPECT_FALSE(Contains(salvage.out + salvage.err, "\x1b")) << "no raw escape";
  EXPECT_TRUE(Contains(salvage.out, "\\x1B[31mred")) << salvage.out;
  EXPECT_TRUE(Contains(salvage.err, "..\\..\\x: its stored path would land outside")) << salvage.err;
  for (const auto& [path, content] : apptest::Tree(t.Path()))
    EXPECT_TRUE(path.rfind("src/", 0) == 0 || path.rfind("pile/", 0) == 0 || path.rfind("deep/er/out/", 0) == 0)
        << path;
  EXPECT_FALSE(fs::exists(t / "deep/x"));
}

}  // namespace
