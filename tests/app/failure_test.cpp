// Restore and verify when things go wrong, from sets the command wrote: each failure fails
// the files it concerns, names them with the reason, and the run goes on with the rest;
// no file is ever left under its real name in part.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "program.h"

namespace fs = std::filesystem;
using apptest::Contains;
using apptest::Keepsake;
using apptest::Noise;
using apptest::Outcome;
using apptest::TempFolder;
using apptest::Tree;
using apptest::WriteFile;

namespace {

std::string Stored(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

// Eight files of noise that do not compress, each starting on its own 64K disk and ending
// on the next, a small one on the last disk, and an empty one that only the catalogue
// holds: set/fNN.bin has a piece on disks NN and NN+1.
void MakeSet(const TempFolder& t) {
  for (int i = 1; i <= 8; ++i) WriteFile(t / ("set/f0" + std::to_string(i) + ".bin"), Noise(40000, i));
  WriteFile(t / "set/notes.txt", std::string(3000, 'n'));
  WriteFile(t / "set/zz-empty", "");
  ASSERT_EQ(Keepsake({"backup", "--disks", "pile", "--disk-size", "64K", "set"}, t.Path()).status, 0);
  ASSERT_TRUE(fs::exists(t / "pile/disk9/BACKUP.009"));
}

void Flip(const std::string& volume, std::streamoff at) {
  std::fstream file(volume, std::ios::in | std::ios::out | std::ios::binary);
  file.seekg(at);
  char byte = static_cast<char>(file.get() ^ 0x5a);
  file.seekp(at);
  file.put(byte);
}

// The path behind which a run without its catalogue could tell no file ("" if none), as
// said in English or German.
std::string UntoldBehind(const Outcome& run) {
  for (auto [before, after] : {std::pair{"the files behind ", " and the catalogue"}, {"die Dateien hinter ", " und der Katalog"}}) {
    size_t at = run.err.find(before);
    if (at == std::string::npos) continue;
    at += std::strlen(before);
    std::string path = run.err.substr(at, run.err.find(after, at) - at);
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
  }
  return "";
}

// Every file restored is exact, with no temporary or partial file beside it, and every
// file of the set that is not there is named as failed, or lies behind the last file that
// a run without the catalogue could tell. Gives the names not restored.
std::vector<std::string> ExpectExactOrNamed(const TempFolder& t, const Outcome& run, const std::string& out) {
  std::map<std::string, std::string> source;
  for (const auto& [path, content] : Tree(t / "set")) source["set/" + path] = content;
  std::map<std::string, std::string> restored;
  if (fs::exists(out))
    for (const auto& [path, content] : Tree(out)) restored[path] = content;
  for (const auto& [path, content] : restored) {
    auto stored = source.find(path);
    EXPECT_TRUE(stored != source.end() && stored->second == content) << path << " is not its stored self";
  }
  std::vector<std::string> lost;
  for (const auto& [path, content] : source)
    if (restored.count(path) == 0) {
      lost.push_back(path);
      bool untold = !UntoldBehind(run).empty() && path > UntoldBehind(run);
      EXPECT_TRUE(untold || Contains(run.err, "failed: " + Stored(path) + ": ")) << path << " not named\n" << run.err;
    }
  return lost;
}

TEST(Failure, RestoreAndVerifyGoOnPastDamageAndNameWhatFailed) {
  using Damage = std::function<void(const TempFolder&)>;
  struct Case {
    const char* name;
    Damage damage;
    std::vector<std::string> lost;
    const char* said;
    const char* unreachedWhenFast;  // a file that --fail-fast does not get to
  } cases[] = {
      {"a missing middle disk", [](const TempFolder& t) { fs::remove_all(t / "pile/disk3"); },
       {"set/f02.bin", "set/f03.bin"}, "disk 3 could not be read", "set/f04.bin"},
      {"a missing catalogue disk", [](const TempFolder& t) { fs::remove_all(t / "pile/disk9"); },
       {"set/f08.bin", "set/notes.txt", "set/zz-empty"}, "the catalogue could not be read", "set/notes.txt"},
      {"a lowered total size on disk 1",
       [](const TempFolder& t) {
         std::fstream volume(t / "pile/disk1/BACKUP.001", std::ios::in | std::ios::out | std::ios::binary);
         int32_t size = 40000;  // f01 alone
         volume.seekp(24);
         volume.write(reinterpret_cast<const char*>(&size), sizeof size);
       },
       {"set/f01.bin"}, "disk 1 (pile/disk1): its volume header does not belong to the set", "set/f02.bin"},
      {"a flipped byte on two disks",
       [](const TempFolder& t) {
         Flip(t / "pile/disk1/BACKUP.001", 140 + 154 + 2 + 500);  // f01's first block
         Flip(t / "pile/disk5/BACKUP.005", 140 + 154 + 2 + 500);  // f04's last block
       },
       {"set/f01.bin", "set/f04.bin"}, "Checksum-error detected", "set/f02.bin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder t;
    MakeSet(t);
    c.damage(t);
    Outcome restore = Keepsake({"restore", "--disks", "pile", "--to", "out"}, t.Path());
    EXPECT_EQ(restore.status, 1) << restore.err;
    EXPECT_EQ(ExpectExactOrNamed(t, restore, t / "out"), c.lost) << restore.err;
    EXPECT_TRUE(Contains(restore.err, c.said)) << restore.err;
    EXPECT_TRUE(Contains(restore.out, "failed")) << restore.out;

    Outcome verify = Keepsake({"verify", "--disks", "pile", "--lang", "de"}, t.Path());
    EXPECT_EQ(verify.status, 1) << verify.err;
    EXPECT_TRUE(Contains(verify.out, "fehlgeschlagen")) << verify.out;
    for (const std::string& path : c.lost) {
      bool untold = !UntoldBehind(verify).empty() && path > UntoldBehind(verify);
      EXPECT_TRUE(untold || Contains(verify.err, "fehlgeschlagen: " + Stored(path))) << path << "\n" << verify.err;
    }

    Outcome fast = Keepsake({"restore", "--disks", "pile", "--to", "fast", "--fail-fast"}, t.Path());
    EXPECT_EQ(fast.status, 1);
    EXPECT_FALSE(fs::exists(t / ("fast/" + std::string(c.unreachedWhenFast)))) << "--fail-fast stops at the first failure";
  }
}

// The catalogue is checked against every record: an entry changed in the catalogue alone
// passes every checksum, but a restore of it would not be exact.
TEST(Failure, VerifyChecksTheCatalogueAgainstTheRecords) {
  TempFolder t;
  MakeSet(t);
  ASSERT_EQ(Keepsake({"verify", "--disks", "pile"}, t.Path()).status, 0);
  std::string last = t / "pile/disk9/BACKUP.009";
  int32_t catalogue = 0;
  {
    std::ifstream volume(last, std::ios::binary);
    volume.seekg(30);
    volume.read(reinterpret_cast<char*>(&catalogue), sizeof catalogue);
  }
  Flip(last, catalogue + 2 * 152 + 128);  // the date of f03's entry
  Outcome verify = Keepsake({"verify", "--disks", "pile", "--json"}, t.Path());
  EXPECT_EQ(verify.status, 1) << verify.err;
  EXPECT_TRUE(Contains(verify.err, "set\\f03.bin: the catalogue and the file's record disagree: date")) << verify.err;

  fs::resize_file(last, catalogue + 152 * 5);  // the catalogue cut off
  verify = Keepsake({"verify", "--disks", "pile"}, t.Path());
  EXPECT_EQ(verify.status, 1);
  EXPECT_TRUE(Contains(verify.err, "catalogue on disk 9 cannot be read whole")) << verify.err;
}

// A file that cannot be made fails alone; after a failed run no partial file passes for a
// restored one.
TEST(Failure, AFileThatCannotBeMadeFailsAloneAndNothingPartialIsKept) {
  TempFolder t;
  MakeSet(t);
  fs::copy(t / "pile", t / "good", fs::copy_options::recursive);
  fs::create_directories(t / "out/set/f05.bin/in-the-way");
  Flip(t / "pile/disk1/BACKUP.001", 140 + 154 + 2 + 500);
  Outcome failed = Keepsake({"restore", "--disks", "pile", "--to", "out", "--keep-partial"}, t.Path());
  EXPECT_EQ(failed.status, 1);
  EXPECT_TRUE(Contains(failed.err, "set\\f05.bin: a folder of that name is in the way")) << failed.err;
  EXPECT_TRUE(Contains(failed.err, "set\\f01.bin: only partly restored, kept as")) << failed.err;
  EXPECT_TRUE(fs::exists(t / "out/set/f01.bin.partial"));
  EXPECT_FALSE(fs::exists(t / "out/set/f01.bin"));
  EXPECT_EQ(apptest::ReadFile(t / "out/set/f08.bin"), Noise(40000, 8));

  fs::remove_all(t / "out/set/f05.bin");
  fs::remove(t / "out/set/f01.bin.partial");
  Outcome again = Keepsake({"restore", "--disks", "good", "--to", "out", "--no-overwrite"}, t.Path());
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(apptest::ReadFile(t / "out/set/f01.bin"), Noise(40000, 1));
  EXPECT_EQ(apptest::ReadFile(t / "out/set/f05.bin"), Noise(40000, 5));
}

// Two whole blocks fill a 64K disk: the set's last byte ends volume 1, and the restore is
// done there, before the file's end-of-file marker on disk 2 could date it.
TEST(Failure, AFileThatEndsTheSetAtAVolumesEndGetsItsDateAndAttribute) {
  TempFolder t;
  WriteFile(t / "last.bin", Noise(2 * 16384, 3));
  fs::last_write_time(t / "last.bin", fs::file_time_type::clock::now() - std::chrono::hours(24 * 400));
  fs::permissions(t / "last.bin", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  ASSERT_EQ(Keepsake({"backup", "--disks", "pile", "--disk-size", "64K", "last.bin"}, t.Path()).status, 0);
  ASSERT_TRUE(fs::exists(t / "pile/disk2"));
  Outcome restore = Keepsake({"restore", "--disks", "pile", "--to", "out"}, t.Path());
  ASSERT_EQ(restore.status, 0) << restore.err;
  EXPECT_EQ(apptest::ReadFile(t / "out/last.bin"), Noise(2 * 16384, 3));
  EXPECT_LE(std::chrono::abs(fs::last_write_time(t / "out/last.bin") - fs::last_write_time(t / "last.bin")),
            std::chrono::seconds(2));
  EXPECT_EQ(fs::status(t / "out/last.bin").permissions() & fs::perms::owner_write, fs::perms::none);
}

// The target is the host's file system: names match exactly, a planted hard link is
// replaced, the stored date and read-only attribute are given, the disks' folders stay
// untouched, and a name the drive refuses is skipped while the rest is restored.
TEST(Failure, TheTargetIsTheHostsFileSystem) {
  TempFolder t;
  WriteFile(t / "w/t/target.txt", "lower");
  WriteFile(t / "w/f/linked.txt", "new");
  WriteFile(t / "w/f/q_mark.txt", "asks");
  WriteFile(t / "w/f/frozen.txt", "read only");
  WriteFile(t / "w/disks/disk1/BACKUP.001", "not a volume");
  fs::permissions(t / "w/f/frozen.txt", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  fs::last_write_time(t / "w/f/frozen.txt", fs::file_time_type::clock::now() - std::chrono::hours(24 * 400));
  ASSERT_EQ(Keepsake({"backup", "--disks", "../out/disks", "t", "f", "disks"}, t / "w").status, 0);
  fs::permissions(t / "w/f/frozen.txt", fs::perms::owner_write, fs::perm_options::add);
  for (const char* volume : {"out/disks/disk1/BACKUP.001"}) {
    std::string bytes = apptest::ReadFile(t / volume);
    for (size_t at; (at = bytes.find("q_mark")) != std::string::npos;) bytes[at + 1] = '?';
    WriteFile(t / volume, bytes);
  }
  std::string volume = apptest::ReadFile(t / "out/disks/disk1/BACKUP.001");
  WriteFile(t / "out/T/TARGET.TXT", "upper");
  WriteFile(t / "elsewhere.txt", "old");
  fs::create_directories(t / "out/f");
  fs::create_hard_link(t / "elsewhere.txt", t / "out/f/linked.txt");

  Outcome into = Keepsake({"restore", "--disks", "out/disks", "--to", "out/disks"}, t.Path());
  EXPECT_EQ(into.status, 1);
  EXPECT_TRUE(Contains(into.err, "--to out/disks: the disks are read from there")) << into.err;

  Outcome run = Keepsake({"restore", "--disks", "out/disks", "--to", "out", "--overwrite"}, t.Path());
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_TRUE(Contains(run.err, "f\\q?mark.txt: skipped, the drive takes no name")) << run.err;
  EXPECT_TRUE(Contains(run.err, "disks\\disk1\\BACKUP.001: skipped, it would land in")) << run.err;
  EXPECT_EQ(apptest::ReadFile(t / "out/disks/disk1/BACKUP.001"), volume);
  EXPECT_EQ(apptest::ReadFile(t / "out/T/TARGET.TXT"), "upper");
  EXPECT_EQ(apptest::ReadFile(t / "out/t/target.txt"), "lower");
  EXPECT_EQ(apptest::ReadFile(t / "out/f/linked.txt"), "new");
  EXPECT_EQ(apptest::ReadFile(t / "elsewhere.txt"), "old");
  struct stat frozen;
  ASSERT_EQ(stat((t / "out/f/frozen.txt").c_str(), &frozen), 0);
  EXPECT_EQ(frozen.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH), 0u);
  EXPECT_LE(std::chrono::abs(fs::last_write_time(t / "out/f/frozen.txt") - fs::last_write_time(t / "w/f/frozen.txt")),
            std::chrono::seconds(2));
  EXPECT_FALSE(fs::exists(t / "out/f/q?mark.txt"));

  Outcome again = Keepsake({"restore", "--disks", "out/disks", "--to", "out", "--overwrite", "f/frozen.txt"}, t.Path());
  EXPECT_EQ(again.status, 0) << "a read-only file is replaced with --overwrite\n" << again.err;
}

}  // namespace
