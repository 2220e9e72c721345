// The command at a real terminal (a pseudo-terminal): disk prompts of a real drive answered
// and cancelled, the overwrite question, and the progress line.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

#include "program.h"

namespace fs = std::filesystem;
using apptest::Contains;
using apptest::Outcome;
using apptest::TempFolder;
using apptest::WriteFile;

namespace {

// Runs the program as a child on a pseudo-terminal and plays the person at the keyboard. Whatever
// the child prints gathers in output_, and WaitFor moves mark_ past each match, so a row of
// WaitFor calls also checks the order of the texts. Wait ends the talk and gives the exit status.
class Terminal {
 public:
  // columns: the terminal's width (0: the default).
  Terminal(const std::vector<std::string>& args, const std::string& folder, unsigned short columns = 0) {
    winsize size{24, columns, 0, 0};
    // In the child forkpty returns 0, with the new terminal as its stdin, stdout, stderr and
    // controlling terminal. That is why a typed control byte can become a signal, and why error
    // messages arrive in output_ too.
    pid_ = forkpty(&master_, nullptr, nullptr, columns > 0 ? &size : nullptr);
    if (pid_ == 0) {
      // _exit leaves the forked copy of the test process without running its exit handlers or
      // flushing its buffers a second time. Wait then returns 127, as it does when execv fails.
      if (chdir(folder.c_str()) != 0) _exit(127);
      // execv wants char* but does not change the strings, so the casts hold. The list must end in
      // a null pointer.
      std::vector<char*> argv{const_cast<char*>(KEEPSAKE_PROGRAM)};
      for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
      argv.push_back(nullptr);
      execv(KEEPSAKE_PROGRAM, argv.data());
      _exit(127);
    }
  }
  ~Terminal() {
    // A test that leaves early through ASSERT still reaps its child here. After an explicit Wait
    // pid_ is -1, so nothing is waited for twice.
    if (pid_ > 0) Wait();
  }

  // Reads until text appears after the last mark; false at the end of output or after 20 s.
  bool WaitFor(const std::string& text) {
    // At most 200 rounds of 100 ms, 20 s in all. Each round searches before it reads, so text that
    // came in with an earlier read is found at once.
    for (int waited = 0; waited < 200; ++waited) {
      size_t at = output_.find(text, mark_);
      if (at != std::string::npos) {
        // The same prompt must be printed again to match again; the tests rely on this when a disk
        // is asked for a second time.
        mark_ = at + text.size();
        return true;
      }
      if (!ReadSome(100)) return output_.find(text, mark_) != std::string::npos;
    }
    return false;
  }

  void Signal(int signal) { kill(pid_, signal); }

  // ASSERT_EQ needs a void function and returns from this method alone: a short write is recorded
  // as a failure, but the calling test goes on.
  void Type(const std::string& text) { ASSERT_EQ(write(master_, text.data(), text.size()), ssize_t(text.size())); }

  // Drains the output before waitpid, since a child blocked on a full terminal buffer could not
  // exit. Returns the exit status, or 128 when a signal ended the child. To be called once per
  // Terminal, as it closes master_ and gives up pid_.
  int Wait() {
    while (ReadSome(20000)) {
    }
    int status = 0;
    waitpid(pid_, &status, 0);
    close(master_);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
  }

  const std::string& Output() const { return output_; }

 private:
  // False at the end of the output.
  bool ReadSome(int timeoutMs) {
    pollfd fd{master_, POLLIN, 0};
    // A quiet spell is not the end of the output: it counts as true, so WaitFor uses up one round
    // and Wait keeps on waiting.
    if (poll(&fd, 1, timeoutMs) <= 0) return true;
    char buffer[4096];
    ssize_t n = read(master_, buffer, sizeof buffer);
    // On Linux, reading the master fails with EIO once the last holder of the terminal's other
    // side has closed it, so an error means the end just as 0 does.
    if (n <= 0) return false;
    output_.append(buffer, static_cast<size_t>(n));
    return true;
  }

  pid_t pid_ = -1;
  int master_ = -1;
  std::string output_;
  size_t mark_ = 0;
};

// The seed is fixed, so equal sizes give equal bytes and a test can compare a restored file with a
// second call. Each byte is the top eight bits of the new seed: the first seed is 1222621274,
// which gives 72. The unsigned multiplication wraps by definition.
std::string Noise(size_t size) {
  std::string bytes(size, '\0');
  uint32_t seed = 5;
  for (char& c : bytes) c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 24);
  return bytes;
}

// Moves every volume file between the medium and the shelf of removed disks.
void Swap(const std::string& from, const std::string& to, const std::string& keep = "") {
  // With keep empty every entry moves; otherwise just the file of that name does. A file of the
  // same name in the target folder is replaced.
  for (const fs::directory_entry& file : fs::directory_iterator(from))
    if (keep.empty() || file.path().filename() == keep)
      fs::rename(file.path(), to + "/" + file.path().filename().string());
}

TEST(Terminal, RealDrivePromptsAreAnsweredAndCancelled) {
  TempFolder t;
  fs::create_directories(t / "medium");
  fs::create_directories(t / "shelf");
  WriteFile(t / "data.bin", Noise(60000));

  // The / binds tighter than the +, so the folder's path is built first and then put behind "A=".
  Terminal backup({"backup", "--drive", "A=" + t / "medium", "--disk-size", "64K", "data.bin"}, t.Path());
  ASSERT_TRUE(backup.WaitFor("Please insert disk 1")) << backup.Output();
  backup.Type("\n");
  ASSERT_TRUE(backup.WaitFor("Please insert disk 2")) << backup.Output();
  // Emptying the folder before Enter plays the change of disks: BACKUP.001 goes to the shelf and
  // disk 2 starts blank.
  Swap(t / "medium", t / "shelf");
  backup.Type("\n");
  EXPECT_EQ(backup.Wait(), 0) << backup.Output();
  EXPECT_TRUE(Contains(backup.Output(), "bytes")) << "a progress line on the terminal";
  EXPECT_TRUE(Contains(backup.Output(), "took 0:")) << "the time and speed at the end";
  Swap(t / "shelf", t / "medium", "BACKUP.001");

  Terminal list({"list", "--drive", "A=" + t / "medium"}, t.Path());
  ASSERT_TRUE(list.WaitFor("Please insert the last disk")) << list.Output();
  list.Type("q\n");
  EXPECT_EQ(list.Wait(), 1);
  EXPECT_TRUE(Contains(list.Output(), "cancelled")) << list.Output();

  // The last disk first, for the catalogue that every record is checked against.
  auto insert = [&t](const char* volume) {
    // Clearing the medium first leaves exactly one volume in it, whatever was there before. The
    // first call finds BACKUP.001 and BACKUP.002 together, shelves both and brings back the second
    // alone.
    Swap(t / "medium", t / "shelf");
    Swap(t / "shelf", t / "medium", volume);
  };
  Terminal restore({"restore", "--drive", "A=" + t / "medium", "--to", "out", "--lang", "de"}, t.Path());
  ASSERT_TRUE(restore.WaitFor("zuerst die letzte Diskette")) << restore.Output();
  ASSERT_TRUE(restore.WaitFor("Bitte letzte Diskette des Backup-Satzes einlegen")) << restore.Output();
  insert("BACKUP.002");
  restore.Type("\n");
  ASSERT_TRUE(restore.WaitFor("Bitte Diskette 1 einlegen")) << restore.Output();
  insert("BACKUP.001");
  restore.Type("\n");
  ASSERT_TRUE(restore.WaitFor("Bitte Diskette 2 einlegen")) << restore.Output();
  // The last disk goes in twice: first for its catalogue, now for the part of data.bin that it
  // holds.
  insert("BACKUP.002");
  restore.Type("\n");
  EXPECT_EQ(restore.Wait(), 0) << restore.Output();
  EXPECT_TRUE(Contains(restore.Output(), "Diskette 2  data.bin")) << restore.Output();
  EXPECT_TRUE(Contains(restore.Output(), "Dauer 0:")) << restore.Output();
  EXPECT_EQ(apptest::ReadFile(t / "out/data.bin"), Noise(60000));
}

// A medium that is refused is asked for again, with the reason: another set's volume, or a
// disk of this backup given again.
TEST(Terminal, RefusedMediumIsExplained) {
  TempFolder t;
  fs::create_directories(t / "medium");
  fs::create_directories(t / "shelf");
  WriteFile(t / "old.txt", "old");
  WriteFile(t / "data.bin", Noise(60000));
  ASSERT_EQ(apptest::Keepsake({"backup", "--disks", "old", "old.txt"}, t.Path()).status, 0);
  // The volume of the finished set now lies where the next backup expects an empty disk 1.
  fs::rename(t / "old/disk1/BACKUP.001", t / "medium/BACKUP.001");
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // another second, another set

  Terminal backup({"backup", "--drive", "A=" + t / "medium", "--disk-size", "64K", "data.bin"}, t.Path());
  ASSERT_TRUE(backup.WaitFor("Please insert disk 1")) << backup.Output();
  backup.Type("\n");
  // Since the mark moves on, these three waits demand the warning, then the reason, then a fresh
  // prompt, in that order.
  ASSERT_TRUE(backup.WaitFor("warning: the medium in " + t / "medium" + " was refused")) << backup.Output();
  ASSERT_TRUE(backup.WaitFor("it holds a volume of another backup set: use --overwrite")) << backup.Output();
  ASSERT_TRUE(backup.WaitFor("Please insert disk 1")) << backup.Output();
  fs::remove(t / "medium/BACKUP.001");
  backup.Type("\n");
  ASSERT_TRUE(backup.WaitFor("Please insert disk 2")) << backup.Output();
  // Enter without a change of disks: the medium still holds this backup's own disk 1, which must
  // be refused as disk 2.
  backup.Type("\n");
  ASSERT_TRUE(backup.WaitFor("Backup disk is from current backup: disk 2 was asked for, and " + t / "medium" +
                             " holds disk 1 of this backup")) << backup.Output();
  ASSERT_TRUE(backup.WaitFor("Please insert disk 2")) << backup.Output();
  Swap(t / "medium", t / "shelf");
  backup.Type("\n");
  EXPECT_EQ(backup.Wait(), 0) << backup.Output();
}

// On a pile the incomplete set's volume goes before the backup runs again. The backup is
// held while its file shrinks under it.
TEST(Terminal, OnAPileTheIncompleteSetGoesBeforeTheRerun) {
  TempFolder t;
  WriteFile(t / "data.bin", Noise(16 << 20));
  Terminal backup({"backup", "--disks", "pile", "--disk-size", "20M", "data.bin"}, t.Path());
  // Waits up to about 20 s for the volume file to appear, the sign that the backup is under way.
  for (int i = 0; i < 20000 && !fs::exists(t / "pile/disk1/BACKUP.001"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // While stopped, the program cannot read on, so the file shrinks at one point of its run. The
  // old size in the message, 16,777,216, is 16 << 20.
  backup.Signal(SIGSTOP);
  fs::resize_file(t / "data.bin", 1000);
  backup.Signal(SIGCONT);
  // No question has two readings: the backup had finished before the stop, which proves nothing
  // and skips the test, or something went wrong.
  if (!backup.WaitFor("run the backup again now? [y/n]")) {
    if (Contains(backup.Output(), "backed up 1 files")) GTEST_SKIP() << "the backup ended before it was held";
    FAIL() << backup.Output();
  }
  EXPECT_TRUE(Contains(backup.Output(), "data.bin changed while it was backed up: its size went from 16,777,216 to 1,000 bytes"))
      << backup.Output();
  backup.Type("y\n");
  ASSERT_TRUE(backup.WaitFor("removed pile/disk1/BACKUP.001, a volume of the incomplete set")) << backup.Output();
  ASSERT_TRUE(backup.WaitFor("backed up 1 files, 1,000 bytes")) << backup.Output();
  EXPECT_EQ(backup.Wait(), 0) << backup.Output();
  EXPECT_EQ(apptest::Keepsake({"verify", "--disks", "pile"}, t.Path()).status, 0);
}

TEST(Terminal, ExistingFileIsAskedAbout) {
  TempFolder t;
  WriteFile(t / "f.txt", "new");
  ASSERT_EQ(apptest::Keepsake({"backup", "--disks", "pile", "f.txt"}, t.Path()).status, 0);
  WriteFile(t / "out/f.txt", "old");
  // The runs share out/f.txt. After q and n it should still be there to be asked about, and the y
  // run, coming last, turns "old" into "new".
  struct Case {
    const char* answer;
    int status;
    const char* said;
  } cases[] = {{"q\n", 1, "cancelled"}, {"n\n", 0, "restored 0 files"}, {"y\n", 0, "restored 1 files"}};
  for (const Case& c : cases) {
    Terminal restore({"restore", "--disks", "pile", "--to", "out"}, t.Path());
    ASSERT_TRUE(restore.WaitFor("f.txt already exists")) << restore.Output();
    restore.Type(c.answer);
    EXPECT_EQ(restore.Wait(), c.status) << restore.Output();
    EXPECT_TRUE(Contains(restore.Output(), c.said)) << restore.Output();
  }
  EXPECT_EQ(apptest::ReadFile(t / "out/f.txt"), "new");
}

// A stored path that holds escape sequences is shown escaped in the overwrite question.
TEST(Terminal, TheOverwriteQuestionShowsAStoredPathEscaped) {
  TempFolder t;
  WriteFile(t / "PLACEHOLDER-OF-18B", "new");
  ASSERT_EQ(apptest::Keepsake({"backup", "--disks", "pile", "PLACEHOLDER-OF-18B"}, t.Path()).status, 0);
  // Exactly 18 bytes, the length of the name it replaces, so nothing else in the volume shifts: 10
  // up to and including \x07, 4 for the second sequence, and zzzz to fill up.
  const std::string hostile = "\x1b]0;owned\x07\x1b[2Jzzzz";
  ASSERT_EQ(apptest::Patch(t / "pile/disk1/BACKUP.001", "PLACEHOLDER-OF-18B", hostile), 2);
  // The question comes up only if a file of the patched name already exists in the target folder.
  WriteFile(t / ("out/" + hostile), "old");
  Terminal restore({"restore", "--disks", "pile", "--to", "out"}, t.Path());
  // The doubled backslashes make this the visible text \x1B, four plain characters, not the escape
  // byte; the raw sequences are looked for at the end.
  ASSERT_TRUE(restore.WaitFor("\\x1B]0;owned\\x07\\x1B[2Jzzzz already exists")) << restore.Output();
  restore.Type("n\n");
  EXPECT_EQ(restore.Wait(), 0) << restore.Output();
  EXPECT_FALSE(Contains(restore.Output(), "\x1b]0;") || Contains(restore.Output(), "\x1b[2J")) << restore.Output();
}

// Ctrl-C or SIGTERM cancels the run: nothing is left in $TMPDIR by reading a flat folder,
// and the file being written is named.
TEST(Terminal, CtrlCOrTermEndsTheRunCleanly) {
  TempFolder t;
  WriteFile(t / "data.bin", Noise(8 << 20));
  ASSERT_EQ(apptest::Keepsake({"backup", "--disks", "pile", "--disk-size", "20M", "data.bin"}, t.Path()).status, 0);
  fs::create_directories(t / "flat");
  fs::rename(t / "pile/disk1/BACKUP.001", t / "flat/BACKUP.001");
  fs::create_directories(t / "tmp");
  // The child inherits the environment through fork and execv, so this must come before the
  // Terminal is made.
  setenv("TMPDIR", (t / "tmp").c_str(), 1);
  for (int signal : {SIGINT, SIGTERM}) {
    // With --overwrite the second round meets no question should the first have finished and left
    // out/data.bin behind.
    Terminal restore({"restore", "--disks", "flat", "--to", "out", "--overwrite"}, t.Path());
    ASSERT_TRUE(restore.WaitFor("bytes")) << restore.Output();
    // Byte 3 is the terminal's interrupt character: the terminal itself turns it into SIGINT for
    // the foreground processes. SIGTERM has no key and is sent directly.
    if (signal == SIGINT)
      restore.Type("\x03");
    else
      restore.Signal(signal);
    int status = restore.Wait();
    EXPECT_TRUE(fs::is_empty(t / "tmp")) << signal;
    if (status == 0) continue;  // the restore ended before the signal came
    EXPECT_EQ(status, 1) << restore.Output();
    EXPECT_TRUE(Contains(restore.Output(), "data.bin: only partly restored")) << restore.Output();
  }
  unsetenv("TMPDIR");
}

// A backup onto floppy images cut short by Ctrl-C leaves every image a whole file system.
TEST(Terminal, CtrlCLeavesTheImagesWhole) {
  if (system("PATH=\"$PATH:/usr/sbin:/sbin\" command -v fsck.fat >/dev/null") != 0)
    GTEST_SKIP() << "fsck.fat is missing";
  TempFolder t;
  WriteFile(t / "data.bin", Noise(8 << 20));
  Terminal backup({"backup", "--images", "imgs", "data.bin"}, t.Path());
  ASSERT_TRUE(backup.WaitFor("bytes")) << backup.Output();
  backup.Type("\x03");
  int status = backup.Wait();
  // Status 0 is accepted because the backup may finish before the key arrives; the images must be
  // whole either way.
  EXPECT_TRUE(status == 1 || status == 0) << backup.Output();
  for (const fs::directory_entry& image : fs::directory_iterator(t / "imgs")) {
    // With -n fsck.fat only checks and changes nothing; exit status 0 means it found no errors.
    std::string command = "PATH=\"$PATH:/usr/sbin:/sbin\" fsck.fat -n '" + image.path().string() + "' >/dev/null";
    EXPECT_EQ(system(command.c_str()), 0) << image.path();
  }
}

// q at the prompt for disk 2, inside the file: the file is not left under its name, and
// is named, removed or kept as NAME.partial.
TEST(Terminal, QuitAtADiskPromptLeavesNoPartialFileUnderItsName) {
  TempFolder t;
  fs::create_directories(t / "medium");
  fs::create_directories(t / "shelf");
  WriteFile(t / "data.bin", Noise(60000));
  ASSERT_EQ(apptest::Keepsake({"backup", "--disks", "pile", "--disk-size", "64K", "data.bin"}, t.Path()).status, 0);
  fs::rename(t / "pile/disk1/BACKUP.001", t / "shelf/BACKUP.001");
  fs::rename(t / "pile/disk2/BACKUP.002", t / "shelf/BACKUP.002");
  auto insert = [&t](const char* volume) {
    Swap(t / "medium", t / "shelf");
    Swap(t / "shelf", t / "medium", volume);
  };
  struct Case {
    const char* option;
    const char* said;
    const char* left;  // the file left in out, "" for none
  } cases[] = {{"--quiet", "data.bin: only partly restored, removed", ""},
               {"--keep-partial", "data.bin: only partly restored, kept as", "data.bin.partial"}};
  // Each round starts from whatever the last one left in the drive: insert shelves that BACKUP.001
  // before it brings the last disk.
  for (const Case& c : cases) {
    Terminal restore({"restore", "--drive", "A=" + t / "medium", "--to", "out", c.option}, t.Path());
    ASSERT_TRUE(restore.WaitFor("Please insert the last disk")) << restore.Output();
    insert("BACKUP.002");
    restore.Type("\n");
    ASSERT_TRUE(restore.WaitFor("Please insert disk 1")) << restore.Output();
    insert("BACKUP.001");
    restore.Type("\n");
    ASSERT_TRUE(restore.WaitFor("Please insert disk 2")) << restore.Output();
    // By now disk 1 has been read, so data.bin is begun but lacks the part on disk 2.
    restore.Type("q\n");
    EXPECT_EQ(restore.Wait(), 1) << restore.Output();
    EXPECT_TRUE(Contains(restore.Output(), c.said)) << restore.Output();
    std::vector<std::string> left;
    for (const fs::directory_entry& entry : fs::directory_iterator(t / "out")) left.push_back(entry.path().filename());
    EXPECT_EQ(left, std::string(c.left).empty() ? std::vector<std::string>{} : std::vector<std::string>{c.left});
    // Clears the kept file away, so that a round's listing shows just what that round left.
    fs::remove_all(t / "out");
  }
}

// A restore killed outright cannot clean up; still no file under its real name is partial.
TEST(Terminal, AKilledRestoreLeavesNoPartialFileUnderItsName) {
  TempFolder t;
  WriteFile(t / "data.bin", Noise(8 << 20));
  ASSERT_EQ(apptest::Keepsake({"backup", "--disks", "pile", "--disk-size", "20M", "data.bin"}, t.Path()).status, 0);
  Terminal restore({"restore", "--disks", "pile", "--to", "out"}, t.Path());
  ASSERT_TRUE(restore.WaitFor("bytes")) << restore.Output();
  // SIGKILL cannot be caught, so no handler of the program runs. The status from Wait is ignored,
  // as the restore may already have ended.
  restore.Signal(SIGKILL);
  restore.Wait();
  if (fs::exists(t / "out/data.bin")) {
    EXPECT_EQ(apptest::ReadFile(t / "out/data.bin"), Noise(8 << 20)) << "the restore ended before the signal came";
  }
  // --no-overwrite must succeed in both cases: with data.bin missing it is restored now, and with
  // a complete one in place it stays.
  Outcome again = apptest::Keepsake({"restore", "--disks", "pile", "--to", "out", "--no-overwrite"}, t.Path());
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(apptest::ReadFile(t / "out/data.bin"), Noise(8 << 20));
}

// True when text is well-formed UTF-8 (lead and continuation bytes in step).
bool WholeCharacters(const std::string& text) {
  // Continuation bytes still owed to the current character. For ü, C3 sets it to 1 and BC brings
  // it back to 0; a text cut after C3 ends with 1 and fails, and a BC without its lead byte fails
  // at once.
  size_t expected = 0;
  for (unsigned char c : text) {
    bool continuation = (c & 0xC0) == 0x80;
    if (continuation != (expected > 0)) return false;
    if (continuation) --expected;
    else expected = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
  }
  return expected == 0;
}

TEST(Terminal, ProgressLineIsCutBetweenCharacters) {
  TempFolder t;
  std::string name;
  for (int i = 0; i < 30; ++i) name += "\xc3\xbc";  // ü
  WriteFile(t / name, Noise(60000));
  // Neighbouring widths, one even and one odd: a cut made by counting bytes would fall inside a
  // two-byte ü at one of them. Each width gets a pile of its own.
  for (unsigned short columns : {30, 31}) {
    Terminal backup({"backup", "--disks", "pile" + std::to_string(columns), name}, t.Path(), columns);
    EXPECT_EQ(backup.Wait(), 0) << backup.Output();
    EXPECT_TRUE(Contains(backup.Output(), "disk 1  \xc3\xbc")) << backup.Output();
    EXPECT_TRUE(WholeCharacters(backup.Output())) << backup.Output();
  }
}

TEST(Terminal, QuietShowsNothing) {
  TempFolder t;
  WriteFile(t / "data.bin", Noise(60000));
  Terminal quiet({"backup", "--disks", "pile", "--quiet", "data.bin"}, t.Path());
  EXPECT_EQ(quiet.Wait(), 0);
  // The terminal carries stdout and stderr alike, so this covers both.
  EXPECT_EQ(quiet.Output(), "");
}

// The files are looked at before the first disk is asked for; each file changes meanwhile.
// A size that changed leaves the set without a catalogue: the file is named, and the person
// runs the backup again over the incomplete set's disk. Bytes changed in place complete the
// set, with a warning naming the file.
TEST(Terminal, AChangedFileIsNamedAndTheBackupMayRunAgain) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> change;
    std::string said;
    bool again;
    int status;
  } cases[] = {
      {"shrunk", [](const std::string& file) { fs::resize_file(file, 1000); },
       "error: data.bin changed while it was backed up: its size went from 60,000 to 1,000 bytes", true, 0},
      {"rewritten", [](const std::string& file) {
         // The pause lets the new modification time differ from the one noted earlier, even where
         // the file system keeps coarse times.
         std::this_thread::sleep_for(std::chrono::milliseconds(20));
         // Five bytes replace five, so the size stays 60,000 and only the content and the time
         // change.
         WriteFile(file, Noise(60000).replace(0, 5, "fresh"));
       },
       "warning: data.bin changed while it was backed up (it was modified at ", false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder t;
    WriteFile(t / "data.bin", Noise(60000));
    fs::create_directories(t / "medium");
    Terminal backup({"backup", "--drive", "A=" + t / "medium", "data.bin"}, t.Path());
    ASSERT_TRUE(backup.WaitFor("Please insert disk 1")) << backup.Output();
    // The prompt shows that the files have been looked at, and reading waits for Enter, so the
    // change falls between the two.
    c.change(t / "data.bin");
    backup.Type("\n");
    if (c.again) {
      ASSERT_TRUE(backup.WaitFor("error: A file changed while it was backed up; the set is incomplete: file data.bin"))
          << backup.Output();
    }
    ASSERT_TRUE(backup.WaitFor(c.said)) << backup.Output();
    if (c.again) {
      ASSERT_TRUE(backup.WaitFor("run the backup again now, over the disks of the incomplete set? [y/n]")) << backup.Output();
      backup.Type("y\n");
      ASSERT_TRUE(backup.WaitFor("Please insert disk 1")) << backup.Output();
      backup.Type("\n");
      ASSERT_TRUE(backup.WaitFor("backed up 1 files, 1,000 bytes")) << backup.Output();
    }
    // The rerun sees the 1,000-byte file unchanged and ends with 0; the rewritten file completes
    // its set but the warning makes it 1.
    EXPECT_EQ(backup.Wait(), c.status) << backup.Output();
  }
}

}  // namespace
