// The keepsake command end to end: round trips, flat folders, JSON, existing files, a
// damaged volume, refused disks, what a set cannot hold, and silence off a terminal.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "program.h"

namespace fs = std::filesystem;
using apptest::Contains;
using apptest::Keepsake;
using apptest::Noise;
using apptest::TempFolder;
using apptest::Tree;
using apptest::WriteFile;

namespace {

// Empty files first and last, a block of exactly 16384 bytes, text that compresses, noise
// that does not, a name with spaces, a hidden file, folders three deep.
void MakeTree(const std::string& root) {
  WriteFile(root + "/a-empty", "");
  WriteFile(root + "/notes.txt", "keepsake\n");
  // The sentence has 44 characters, so the loop stops at 910 copies, 40040 bytes: two full blocks
  // of 16384 and a part of a third.
  std::string text;
  while (text.size() < 40000) text += "the quick brown fox jumps over the lazy dog ";
  WriteFile(root + "/docs/readme.md", text);
  // At the 64K size a disk has 65536 bytes, fewer than this file's 70000 bytes of noise, so the
  // file has to run on from one disk to another.
  WriteFile(root + "/docs/deep/er/with space.bin", Noise(70000, 7));
  WriteFile(root + "/docs/exact", Noise(16384, 9));
  WriteFile(root + "/.hidden", "h");
  WriteFile(root + "/zz/last-empty", "");
}

TEST(Command, RoundTripsOverSeveralDiskSizes) {
  for (const char* size : {"64K", "360K", "1.44M"}) {
    SCOPED_TRACE(size);
    TempFolder t;
    MakeTree(t / "src");
    apptest::Outcome backup = Keepsake({"backup", "--disks", "pile", "--disk-size", size, "src"}, t.Path());
    ASSERT_EQ(backup.status, 0) << backup.err;
    EXPECT_TRUE(fs::exists(t / "pile/disk1/BACKUP.001"));
    // Only the smallest size has to spread the tree over at least three disks; for the others the
    // test asks for disk 1 alone.
    if (std::string(size) == "64K") {
      EXPECT_TRUE(fs::exists(t / "pile/disk3/BACKUP.003"));
    }

    apptest::Outcome verify = Keepsake({"verify", "--disks", "pile"}, t.Path());
    EXPECT_EQ(verify.status, 0) << verify.err;
    EXPECT_FALSE(fs::exists(t / "src/src"));

    apptest::Outcome restore = Keepsake({"restore", "--disks", "pile", "--to", "out"}, t.Path());
    ASSERT_EQ(restore.status, 0) << restore.err;
    // The stored paths keep the leading src, so the restored tree lies one folder down in out.
    // Both sides are compared by path and content.
    EXPECT_EQ(Tree(t / "src"), Tree(t / "out/src"));
    auto stored = fs::last_write_time(t / "src/docs/readme.md");
    auto restored = fs::last_write_time(t / "out/src/docs/readme.md");
    // The time of a file may come back up to two seconds off, in either direction.
    EXPECT_LE(std::chrono::abs(stored - restored), std::chrono::seconds(2));
  }
}

TEST(Command, RestoresChosenFilesFromAFlatFolderAndListsJson) {
  TempFolder t;
  MakeTree(t / "src");
  // The name given here replaces BACKUP in the volume names, hence SET.001 below.
  ASSERT_EQ(Keepsake({"backup", "--disks", "pile", "--disk-size", "64K", "--name", "SET",
                      "--user-data", "shelf 3", "src"}, t.Path()).status, 0);
  // The volumes can share one folder because the disk number in their extension keeps their names
  // apart.
  fs::create_directory(t / "flat");
  for (const fs::directory_entry& disk : fs::directory_iterator(t / "pile"))
    for (const fs::directory_entry& volume : fs::directory_iterator(disk.path()))
      fs::rename(volume.path(), t / ("flat/" + volume.path().filename().string()));
  fs::rename(t / "flat/SET.001", t / "SET.001");  // a link to a volume stands for it
  fs::create_symlink(t / "SET.001", t / "flat/SET.001");

  apptest::Outcome list = Keepsake({"list", "--disks", "flat", "--json"}, t.Path());
  ASSERT_EQ(list.status, 0) << list.err;
  WriteFile(t / "list.json", list.out);
  // Python leaves \d, \e, \z and \l in a string as they are, so these paths keep their single
  // backslashes. A folder beginning with n or t would turn into an escape. Noise does not shrink,
  // and its stored size must even exceed 16384.
  WriteFile(t / "check.py", R"(import json, sys
d = json.load(open(sys.argv[1]))
files = {e['path']: e for e in d['files']}
assert d['fileCount'] == 7 == len(d['files']), d
assert d['totalSize'] == sum(e['size'] for e in d['files']) == int(sys.argv[2])
assert d['userData'] == 'shelf 3' and d['name'] == 'SET'
e = files['src\docs\exact']
assert e['size'] == 16384 and e['disk'] >= 1 and e['compressedSize'] > 16384
assert e['attributes'] == 32 and len(e['date']) == 10 and len(e['time']) == 8
assert files['src\zz\last-empty']['size'] == 0
assert len(d['backupDate']) == 10 and len(d['backupTime']) == 8
)");
  uint64_t total = 0;
  // The expected total comes from the tree on disk: 70000 + 40040 + 16384 + 9 + 1 = 126434, with
  // nothing from the two empty files.
  for (const auto& [path, content] : Tree(t / "src")) total += content.size();
  // The division binds tighter than the plus, so the paths are joined first. They stand unquoted
  // in the command, so the temporary folder's path must hold no space.
  std::string check = "python3 " + t / "check.py" + " " + t / "list.json" + " " + std::to_string(total);
  EXPECT_EQ(std::system(check.c_str()), 0) << list.out;

  // The three arguments choose in three ways: a folder with what lies below it, a pattern that
  // also reaches into src, and one exact path, here of an empty file.
  apptest::Outcome restore = Keepsake(
      {"restore", "--disks", "flat", "--to", "out", "src/docs/deep", "*.txt", "src/zz/last-empty"},
      t.Path());
  ASSERT_EQ(restore.status, 0) << restore.err;
  auto tree = Tree(t / "out");
  ASSERT_EQ(tree.size(), 3u);
  EXPECT_EQ(tree[0].first, "src/docs/deep/er/with space.bin");
  EXPECT_EQ(tree[0].second, Noise(70000, 7));
  EXPECT_EQ(tree[1].first, "src/notes.txt");
  EXPECT_EQ(tree[2].first, "src/zz/last-empty");

  // The volumes are read where they lie: nothing is linked, copied or made for them.
  apptest::Outcome traced =
      apptest::Traced(t / "trace", "link,linkat,mkdir,mkdirat,creat", {"verify", "--disks", "flat"}, t.Path());
  // Without a trace file this check is passed over and the rest of the test still runs. In the
  // text, link also finds linkat and mkdir also finds mkdirat.
  if (fs::exists(t / "trace")) {
    EXPECT_EQ(traced.status, 0) << traced.err;
    std::string trace = apptest::ReadFile(t / "trace");
    EXPECT_FALSE(Contains(trace, "link") || Contains(trace, "mkdir")) << trace;
  }

  // An argument that matches nothing in the set is an error, and the message repeats it.
  apptest::Outcome missing = Keepsake({"restore", "--disks", "flat", "--to", "out2", "nothing*"}, t.Path());
  EXPECT_EQ(missing.status, 1);
  EXPECT_TRUE(Contains(missing.err, "nothing*")) << missing.err;
}

// The three restores build on each other: the first leaves two.txt behind, so the second finds
// both files there and has nothing to do.
TEST(Command, ExistingFilesNeedOverwrite) {
  TempFolder t;
  WriteFile(t / "f/one.txt", "new");
  WriteFile(t / "f/two.txt", "two");
  ASSERT_EQ(Keepsake({"backup", "--disks", "pile", "f"}, t.Path()).status, 0);
  WriteFile(t / "out/f/one.txt", "old");

  // The refusal concerns one file only: one.txt keeps its old content and makes the status 1, yet
  // two.txt is still restored.
  apptest::Outcome refused = Keepsake({"restore", "--disks", "pile", "--to", "out"}, t.Path());
  EXPECT_EQ(refused.status, 1);
  EXPECT_TRUE(Contains(refused.err, "one.txt")) << refused.err;
  EXPECT_EQ(apptest::ReadFile(t / "out/f/one.txt"), "old");
  EXPECT_EQ(apptest::ReadFile(t / "out/f/two.txt"), "two");

  // With --no-overwrite an existing file is no failure, so the status is 0 although nothing was
  // restored.
  apptest::Outcome kept = Keepsake({"restore", "--disks", "pile", "--to", "out", "--no-overwrite"}, t.Path());
  EXPECT_EQ(kept.status, 0);
  EXPECT_TRUE(Contains(kept.out, "restored 0 files, 0 bytes")) << kept.out;
  EXPECT_EQ(apptest::ReadFile(t / "out/f/one.txt"), "old");

  apptest::Outcome replaced = Keepsake({"restore", "--disks", "pile", "--to", "out", "--overwrite"}, t.Path());
  EXPECT_EQ(replaced.status, 0) << replaced.err;
  EXPECT_EQ(apptest::ReadFile(t / "out/f/one.txt"), "new");
}

TEST(Command, DamagedVolumeFailsWithTheChecksumError) {
  TempFolder t;
  WriteFile(t / "data.bin", Noise(5000, 3));
  ASSERT_EQ(Keepsake({"backup", "--disks", "pile", "data.bin"}, t.Path()).status, 0);
  {
    // Opening for both reading and writing keeps the volume's content, and the block closes the
    // stream so that the changed byte is in the file before the program reads it.
    std::fstream volume(t / "pile/disk1/BACKUP.001", std::ios::in | std::ios::out | std::ios::binary);
    // The sum is offset 396. One byte is replaced and the length stays the same, so only the
    // content is wrong; the byte there must not be 0x5a already.
    volume.seekp(140 + 154 + 2 + 100);  // inside the first block's payload
    volume.put('\x5a');
  }
  struct Case {
    std::vector<std::string> args;
    const char* text;
  } cases[] = {
      {{"restore", "--disks", "pile", "--to", "out"}, "Checksum-error detected"},
      {{"verify", "--disks", "pile", "--lang", "de"}, "Prüfsummen-Fehler aufgetreten"},
      {{"verify", "--disks", "pile", "--message-boxes"}, "[KEEPSAKE] Checksum-error detected"},
  };
  // The same damaged pile serves all the cases. Besides the text of the error, the message must
  // name the file it struck.
  for (const Case& c : cases) {
    apptest::Outcome run = Keepsake(c.args, t.Path());
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Contains(run.err, c.text)) << run.err;
    EXPECT_TRUE(Contains(run.err, "data.bin")) << run.err;
  }
}

TEST(Command, RefusedDiskIsNotOfferedForeverAndOverwriteClearsTheOlderSet) {
  TempFolder t;
  WriteFile(t / "a.txt", "a");
  // Two disks of 64K hold 131072 bytes, less than this noise, so the older set has at least a
  // third disk for the later run to clear.
  WriteFile(t / "big.bin", Noise(150000, 5));
  ASSERT_EQ(Keepsake({"backup", "--disks", "pile", "--disk-size", "64K", "big.bin"}, t.Path()).status, 0);
  ASSERT_TRUE(fs::exists(t / "pile/disk3/BACKUP.003"));
  // The same second would give the same set: wait for a new one.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  // The pile has the same folder to offer again after a refusal, so the run must end with an error
  // that names the disk and the option that helps.
  apptest::Outcome again = Keepsake({"backup", "--disks", "pile", "a.txt"}, t.Path());
  EXPECT_EQ(again.status, 1);
  EXPECT_TRUE(Contains(again.err, "disk 1")) << again.err;
  EXPECT_TRUE(Contains(again.err, "--overwrite")) << again.err;

  // The older set's later volumes go; nothing reached through a link, and odd names stay.
  WriteFile(t / "elsewhere/BACKUP.004", "not the pile's");
  // The link looks like one more disk of the pile and leads to a file with a volume's name, which
  // must survive. The number in the next folder's name does not fit into 32 bits.
  fs::create_directory_symlink(t / "elsewhere", t / "pile/disk9");
  fs::create_directory(t / "pile/disk99999999999");
  // The new set needs disk 1 only, so volumes 2 and 3 would stay behind as remains of the older
  // one. Their removal is reported even with -q.
  apptest::Outcome replaced = Keepsake({"backup", "--disks", "pile", "--overwrite", "-q", "a.txt"}, t.Path());
  EXPECT_EQ(replaced.status, 0) << replaced.err;
  EXPECT_TRUE(Contains(replaced.err, "BACKUP.003")) << replaced.err;
  EXPECT_FALSE(fs::exists(t / "pile/disk2/BACKUP.002"));
  EXPECT_FALSE(fs::exists(t / "pile/disk3/BACKUP.003"));
  EXPECT_EQ(apptest::ReadFile(t / "elsewhere/BACKUP.004"), "not the pile's");

  // A foreign file is enough to refuse the disk, even with no volume on it.
  WriteFile(t / "pile2/disk1/other.txt", "not a volume");
  apptest::Outcome busy = Keepsake({"backup", "--disks", "pile2", "a.txt"}, t.Path());
  EXPECT_EQ(busy.status, 1);
  EXPECT_TRUE(Contains(busy.err, "Backup disk is not empty")) << busy.err;
}

// Runs begun in the same second draw the same set identifier, so the control takes the
// older set's disk 1 for one of its own: only --overwrite may replace it, as any older set.
TEST(Command, OlderSetBegunInTheSameSecondIsAnOlderSet) {
  TempFolder t;
  WriteFile(t / "old.bin", Noise(100000, 1));
  WriteFile(t / "new.bin", Noise(1000, 2));
  auto second = [] { return std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()); };
  // Waiting for the clock to turn leaves the three runs almost a whole second to share.
  for (auto start = second(); second() == start;) std::this_thread::yield();
  auto begun = second();
  ASSERT_EQ(Keepsake({"backup", "--disks", "pile", "--disk-size", "64K", "old.bin"}, t.Path()).status, 0);
  apptest::Outcome refused = Keepsake({"backup", "--disks", "pile", "new.bin"}, t.Path());
  apptest::Outcome replaced = Keepsake({"backup", "--disks", "pile", "--overwrite", "new.bin"}, t.Path());
  // The results are judged only after this test of the clock, so a slow machine skips the test and
  // does not fail it. That is why both outcomes are kept until here.
  if (second() != begun) GTEST_SKIP() << "the runs did not fit into one second";
  EXPECT_EQ(refused.status, 1);
  EXPECT_TRUE(Contains(refused.err, "use --overwrite")) << refused.err;
  EXPECT_EQ(replaced.status, 0) << replaced.err;
  EXPECT_FALSE(Contains(replaced.err, "error")) << replaced.err;
  apptest::Outcome restore = Keepsake({"restore", "--disks", "pile", "--to", "out"}, t.Path());
  EXPECT_EQ(restore.status, 0) << restore.err;
  // Only the new file may come back, which shows that nothing of the older set was mixed in. The
  // extra parentheses keep the macro from splitting the type at its comma.
  EXPECT_EQ(Tree(t / "out"), (std::vector<std::pair<std::string, std::string>>{{"new.bin", Noise(1000, 2)}}));
}

TEST(Command, ATreeHoldingItsOwnDisksLeavesThemOut) {
  TempFolder t;
  WriteFile(t / "w/a.txt", "a");
  // The pile lies inside the folder being backed up. After this run it holds a volume, which the
  // second run meets while gathering files.
  ASSERT_EQ(Keepsake({"backup", "--disks", "pile", "-q", "."}, t / "w").status, 0);
  apptest::Outcome again = Keepsake({"backup", "--disks", "pile", "--overwrite", "."}, t / "w");
  // Leaving out its own disks is reported but does not count as skipping, which would make the
  // status 1.
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_TRUE(Contains(again.err, "pile/disk1/BACKUP.001: left out")) << again.err;
  EXPECT_EQ(Keepsake({"verify", "--disks", "pile"}, t / "w").status, 0);
}

TEST(Command, MessagesNameWhatIsAmiss) {
  TempFolder t;
  WriteFile(t / "src/target.txt", "t");
  WriteFile(t / "src/big.bin", Noise(100000, 4));
  fs::create_symlink("target.txt", t / "src/link");
  // The byte 0xE9 alone is not valid UTF-8, yet the JSON must be. The check below expects it as
  // character 233.
  WriteFile(t / "src/caf\xe9", "a name that is not UTF-8");
  apptest::Outcome backup = Keepsake({"backup", "--disks", "pile", "--disk-size", "64K", "src"}, t.Path());
  // The link that was skipped makes the status 1; the set is written all the same and is read
  // below.
  ASSERT_EQ(backup.status, 1) << backup.err;
  EXPECT_TRUE(Contains(backup.err, "src/link: skipped, a symbolic link")) << backup.err;

  apptest::Outcome json = Keepsake({"list", "--disks", "pile", "--json"}, t.Path());
  ASSERT_EQ(json.status, 0) << json.err;
  WriteFile(t / "list.json", json.out);
  // Writing the backslash and the accented letter as chr(92) and chr(233) spares them the quoting
  // of C++, the shell and Python.
  std::string check = "python3 -c \"import json; d = json.load(open('" + t / "list.json" +
                      "', encoding='utf-8')); assert 'src' + chr(92) + 'caf' + chr(233) in [f['path'] for f in d['files']]\"";
  EXPECT_EQ(std::system(check.c_str()), 0) << json.out;

  int disks = 0;
  while (fs::exists(t / ("pile/disk" + std::to_string(disks + 1)))) ++disks;
  // With fewer than two disks, removing the last would leave no volume for list to find and
  // complain about.
  ASSERT_GE(disks, 2);
  fs::remove_all(t / ("pile/disk" + std::to_string(disks)));  // the disk with the catalogue
  apptest::Outcome list = Keepsake({"list", "--disks", "pile"}, t.Path());
  EXPECT_EQ(list.status, 1);
  EXPECT_TRUE(Contains(list.err, "not the last disk of a set")) << list.err;
}

TEST(Command, RefusesWhatASetCannotHoldBeforeWritingAndStaysQuietOffATerminal) {
  TempFolder t;
  WriteFile(t / (std::string(130, 'n')), "x");
  WriteFile(t / "ok.txt", "ok");
  // The first file could be stored, but with --strict one unfit name stops the whole backup before
  // a disk is made.
  apptest::Outcome run = Keepsake({"backup", "--disks", "pile", "--strict", "ok.txt", std::string(130, 'n')}, t.Path());
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(Contains(run.err, "127")) << run.err;
  EXPECT_FALSE(fs::exists(t / "pile/disk1"));

  // 300 entries of 152 bytes and the margin of 32767 do not fit on a 64K disk; 100 do.
  for (int i = 0; i < 300; ++i) WriteFile(t / ("many/" + std::to_string(i)), "");
  // In numbers, 45600 + 32767 = 78367 is more than the 65536 bytes of the disk, while 100 entries
  // need 15200 + 32767 = 47967. The files are empty, so their content plays no part.
  apptest::Outcome crowded = Keepsake({"backup", "--disks", "pile", "--disk-size", "64K", "many"}, t.Path());
  EXPECT_EQ(crowded.status, 1);
  EXPECT_TRUE(Contains(crowded.err, "300 files need a catalogue of 45,600 bytes")) << crowded.err;
  EXPECT_FALSE(fs::exists(t / "pile/disk1"));
  for (int i = 100; i < 300; ++i) fs::remove(t / ("many/" + std::to_string(i)));
  EXPECT_EQ(Keepsake({"backup", "--disks", "pile", "--disk-size", "64K", "many"}, t.Path()).status, 0);
  // The checks below look for a missing disk 1, and the last backup runs without --overwrite, so
  // both need the pile gone.
  fs::remove_all(t / "pile");

  if (geteuid() != 0) {  // permissions do not hold for root
    WriteFile(t / "tree/a/1", "1");
    WriteFile(t / "tree/b/2", "2");
    fs::permissions(t / "tree/a", fs::perms::none);
    apptest::Outcome hidden = Keepsake({"backup", "--disks", "pile", "--strict", "tree"}, t.Path());
    // The permissions return right after the run, before the checks, so that the folder can be
    // removed again.
    fs::permissions(t / "tree/a", fs::perms::owner_all);
    EXPECT_EQ(hidden.status, 1);
    EXPECT_TRUE(Contains(hidden.err, "tree/a")) << hidden.err;
    EXPECT_FALSE(fs::exists(t / "pile/disk1"));
  }

  // Status 2 stands for a command line that cannot be used, here a disk size, missing paths and an
  // unknown command, as against 1 for a run that failed.
  EXPECT_EQ(Keepsake({"backup", "--disks", "pile", "--disk-size", "32K", "ok.txt"}, t.Path()).status, 2);
  EXPECT_EQ(Keepsake({"backup", "--disks", "pile"}, t.Path()).status, 2);
  apptest::Outcome typo = Keepsake({"lsit", "--disks", "pile"}, t.Path());
  EXPECT_EQ(typo.status, 2);
  EXPECT_TRUE(Contains(typo.err, "lsit is not a command")) << typo.err;
  EXPECT_EQ(Keepsake({"--help"}, t.Path()).status, 0);

  apptest::Outcome quiet = Keepsake({"backup", "--disks", "pile", "ok.txt"}, t.Path());
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.err, "");  // no progress line when standard error is not a terminal
}

}  // namespace
