// What the command tells about a run: a dry run's count of disks against the real
// backup's, the JSON summaries of backup, restore and verify, and -v's names.
#include <gtest/gtest.h>

#include <filesystem>

#include "program.h"

namespace fs = std::filesystem;
using apptest::Contains;
using apptest::Keepsake;
using apptest::Noise;
using apptest::Outcome;
using apptest::TempFolder;
using apptest::WriteFile;

namespace {

// Runs python3 on script with the arguments; its exit status.
int Python(const TempFolder& t, const std::string& script, const std::string& arguments) {
  WriteFile(t / "check.py", script);
  // The arguments go through the shell unquoted and split at blanks. system() gives a wait status,
  // in which exit 1 is not 1, so callers compare with 0 only.
  return std::system(("python3 " + t / "check.py" + " " + arguments).c_str());
}

int DiskFolders(const std::string& pile) {
  int disks = 0;
  // is_directory() adds 1 or 0, so plain files in the pile are not counted.
  for (const fs::directory_entry& entry : fs::directory_iterator(pile)) disks += entry.is_directory();
  return disks;
}

TEST(Report, DryRunNeedsTheDisksOfTheRealBackupAndWritesNone) {
  TempFolder t;
  // The tree mixes data that does not compress, text that does, many small files of 3000 to 6783
  // bytes and an empty file, so that the dry run cannot get its count of disks from the file sizes
  // alone.
  WriteFile(t / "tree/noise.bin", Noise(400000, 1));
  std::string text;
  while (text.size() < 300000) text += "words that the codec packs well, again and again; ";
  WriteFile(t / "tree/text.txt", text);
  for (int i = 0; i < 40; ++i) WriteFile(t / ("tree/small/" + std::to_string(i)), Noise(3000 + 97 * i, i));
  WriteFile(t / "tree/zz-empty", "");
  for (const char* size : {"64K", "360K", "200K"}) {
    SCOPED_TRACE(size);
    fs::create_directories(t / "tmp");
    // The child inherits TMPDIR, so whatever scratch the dry run leaves behind shows up in t/tmp.
    // Run's own stream folder is made there too, but is gone before Keepsake returns.
    setenv("TMPDIR", (t / "tmp").c_str(), 1);
    Outcome dry = Keepsake({"backup", "--disks", "pile", "--disk-size", size, "--dry-run", "--json", "tree"}, t.Path());
    // Taken back at once, so that the real backup and later temporary folders do not use t/tmp.
    unsetenv("TMPDIR");
    ASSERT_EQ(dry.status, 0) << dry.err;
    EXPECT_FALSE(fs::exists(t / "pile"));
    EXPECT_TRUE(fs::is_empty(t / "tmp")) << "the scratch disks are gone";
    Outcome real = Keepsake({"backup", "--disks", "pile", "--disk-size", size, "--json", "tree"}, t.Path());
    ASSERT_EQ(real.status, 0) << real.err;
    WriteFile(t / "dry.json", dry.out);
    WriteFile(t / "real.json", real.out);
    // The dry run must agree with the real backup on all four figures, and the real backup's count
    // of disks must equal the folders found in the pile.
    EXPECT_EQ(Python(t, R"(import json, sys
dry, real = (json.load(open(p)) for p in sys.argv[1:3])
assert dry['dryRun'] and not real['dryRun']
for key in ('files', 'bytes', 'disks', 'written'):
    assert dry[key] == real[key], (key, dry, real)
assert real['disks'] == int(sys.argv[3]), real
)", t / "dry.json " + t / "real.json " + std::to_string(DiskFolders(t / "pile"))), 0)
        << dry.out << real.out;
    // The next size must start without a pile, or the check that a dry run creates none would
    // fail.
    fs::remove_all(t / "pile");
  }
  Outcome said = Keepsake({"backup", "--disks", "pile", "--disk-size", "64K", "--dry-run", "tree"}, t.Path());
  // 43 is noise.bin, text.txt, the 40 small files and zz-empty.
  EXPECT_TRUE(Contains(said.out, "would back up 43 files")) << said.out;
  // A dry run onto a mapped drive is expected to be refused with status 2.
  EXPECT_EQ(Keepsake({"backup", "--drive", "A=" + t.Path(), "--dry-run", "tree"}, t.Path()).status, 2);
}

TEST(Report, JsonSummariesNameWhatWasSkippedAndWhatFailed) {
  TempFolder t;
  WriteFile(t / "tree/a.txt", "a");
  WriteFile(t / "tree/b.txt", "bb");
  // The colon makes this name impossible to store, so the backup skips it and ends with status 1,
  // while a.txt and b.txt still give 2 files and 3 bytes.
  WriteFile(t / "tree/odd:name", "x");
  Outcome backup = Keepsake({"backup", "--disks", "pile", "--json", "-v", "tree"}, t.Path());
  EXPECT_EQ(backup.status, 1);
  EXPECT_TRUE(Contains(backup.err, "tree\\a.txt\ntree\\b.txt\n")) << "-v beside --json names files on stderr";
  // Without --overwrite this file blocks b.txt, and "gone" matches nothing in the set. That leaves
  // a.txt alone restored, 1 file of 1 byte, and two failures with different reasons.
  WriteFile(t / "out/tree/b.txt", "old");
  Outcome restore = Keepsake({"restore", "--disks", "pile", "--to", "out", "--json", "-v", "tree/*", "gone"}, t.Path());
  EXPECT_EQ(restore.status, 1);
  EXPECT_TRUE(Contains(restore.err, "tree\\a.txt\n")) << restore.err;
  EXPECT_FALSE(Contains(restore.err, "tree\\b.txt\n")) << "a file kept is not named as restored";
  Outcome verify = Keepsake({"verify", "--disks", "pile", "--json"}, t.Path());
  // The skipped file does not count against the set: what was stored verifies with status 0.
  EXPECT_EQ(verify.status, 0);
  WriteFile(t / "backup.json", backup.out);
  WriteFile(t / "restore.json", restore.out);
  WriteFile(t / "verify.json", verify.out);
  // The failure reasons are sorted, so their order in the report does not matter. In the raw
  // string Python itself reads the double backslash as a single one.
  EXPECT_EQ(Python(t, R"(import json, sys
b, r, v = (json.load(open(p)) for p in sys.argv[1:4])
assert b['command'] == 'backup' and b['status'] == 1 and b['files'] == 2 and b['bytes'] == 3, b
assert b['disks'] == 1 and b['written'] > 0 and b['failed'] == [], b
assert b['skipped'] == [{'path': 'tree/odd:name', 'reason': 'bad-character',
                         'message': 'a name with \\ : * or ? cannot be stored'}], b
assert r['command'] == 'restore' and r['status'] == 1 and r['files'] == 1 and r['bytes'] == 1, r
assert r['to'].endswith('/out'), r
assert sorted(f['reason'] for f in r['failed']) == ['exists', 'not-in-set'], r
assert r['errors'] == ['gone: not in the backup set'], r
assert v['command'] == 'verify' and v['status'] == 0 and v['files'] == 2 and v['disks'] == 1, v
)", t / "backup.json " + t / "restore.json " + t / "verify.json"), 0)
      << backup.out << restore.out << verify.out;

  // Without --json the names go to standard output, ahead of the summary line.
  Outcome named = Keepsake({"restore", "--disks", "pile", "--to", "fresh", "-v"}, t.Path());
  EXPECT_EQ(named.status, 0) << named.err;
  EXPECT_TRUE(Contains(named.out, "tree\\a.txt\ntree\\b.txt\nrestored 2 files")) << named.out;
}

}  // namespace
