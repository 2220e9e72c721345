// One pile, one set: a second backup of a pile that another backup holds waits, names the
// holder and stops; a backup --overwrite killed over an older set changes only the disks it
// reached, and every command says what the disks then hold.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>
#include <thread>

#include "program.h"
#include "salvage_check.h"

namespace fs = std::filesystem;
using apptest::Contains;
using apptest::Keepsake;
using apptest::Noise;
using apptest::TempFolder;
using apptest::WriteFile;

namespace {

// keepsake with args in folder, running on while the test goes on; output to files.
class Running {
 public:
  Running(const std::vector<std::string>& args, const std::string& folder) {
    pid_ = fork();
    if (pid_ == 0) {
      if (chdir(folder.c_str()) != 0) _exit(127);
      int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
      std::vector<char*> argv{const_cast<char*>(KEEPSAKE_PROGRAM)};
      for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
      argv.push_back(nullptr);
      execv(KEEPSAKE_PROGRAM, argv.data());
      _exit(127);
    }
  }
  ~Running() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      Wait();
    }
  }
  pid_t Pid() const { return pid_; }
  // True once done() holds, false when the program ended first or 20 s went by.
  bool Until(const std::function<bool()>& done) {
    for (int i = 0; i < 20000; ++i) {
      if (done()) return true;
      if (waitpid(pid_, &status_, WNOHANG) == pid_) {
        pid_ = -1;
        return done();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
  int Wait() {
    if (pid_ > 0) waitpid(pid_, &status_, 0);
    pid_ = -1;
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
  }

 private:
  pid_t pid_ = -1;
  int status_ = 0;
};

TEST(OnePile, ASecondBackupNamesTheHolderAndStops) {
  TempFolder t;
  WriteFile(t / "first.bin", Noise(4 << 20, 1));
  WriteFile(t / "second.txt", "second");
  Running first({"backup", "--disks", "pile", "--disk-size", "64K", "first.bin"}, t.Path());
  std::string pid = std::to_string(first.Pid());
  ASSERT_TRUE(first.Until([&] { return apptest::ReadFile(t / "pile/.keepsake-lock") == pid + "\n"; }));
  kill(first.Pid(), SIGSTOP);  // held for as long as the test wants
  apptest::Outcome second = Keepsake({"backup", "--disks", "pile", "--overwrite", "second.txt"}, t.Path());
  kill(first.Pid(), SIGCONT);
  EXPECT_EQ(second.status, 1);
  EXPECT_TRUE(Contains(second.err, "pile is in use by another backup (process " + pid + ")")) << second.err;
  EXPECT_EQ(first.Wait(), 0);
  EXPECT_FALSE(fs::exists(t / "pile/.keepsake-lock"));

  apptest::Outcome list = Keepsake({"list", "--disks", "pile"}, t.Path());
  EXPECT_EQ(list.status, 0) << list.err;
  EXPECT_TRUE(Contains(list.out, "first.bin")) << list.out;
  // A lock left by a killed backup is free: the next backup takes it over.
  WriteFile(t / "pile/.keepsake-lock", "999999\n");
  EXPECT_EQ(Keepsake({"backup", "--disks", "pile", "--overwrite", "-q", "second.txt"}, t.Path()).status, 0);
}

// "1, 2, 3" for the disks from first to last.
std::string Numbers(int first, int last) {
  std::string text;
  for (int disk = first; disk <= last; ++disk) text += (text.empty() ? "" : ", ") + std::to_string(disk);
  return text;
}

// The report of each set that salvage wrote (--json), by the folder it went into.
std::map<std::string, std::string> SetReports(const std::string& json) {
  std::map<std::string, std::string> sets;
  const std::string key = "\"folder\": \"";
  for (size_t at = json.find(key); at != std::string::npos;) {
    size_t from = at + key.size();
    size_t next = json.find(key, from);
    sets[json.substr(from, json.find('"', from) - from)] = json.substr(from, next - from);
    at = next;
  }
  return sets;
}

// A backup --overwrite killed while it writes disk 2 of a pile or images that hold an older
// set of six disks changes only the disks it reached; every command then says what they
// hold, restore gets back the older files whose disks are left, salvage both sets, and the
// backup run again removes the older volumes behind its last disk.
TEST(OnePile, AKilledOverwriteChangesOnlyTheDisksItWrote) {
  struct Kind {
    const char* option;
    const char* folder;
    std::string (*disk)(int number);
  };
  const Kind kinds[] = {
      {"--disks", "pile", [](int n) { return "pile/disk" + std::to_string(n) + "/BACKUP.00" + std::to_string(n); }},
      {"--images", "imgs", [](int n) { return "imgs/disk" + std::to_string(n) + ".img"; }},
  };
  constexpr int kOldDisks = 6;
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.option);
    TempFolder t;
    std::map<std::string, std::string> files{{"big.bin", Noise(1400000, 2)}};
    std::vector<std::string> backup{"backup", kind.option, kind.folder, "--disk-size", "360K"};
    for (int i = 1; i <= 8; ++i) files["f" + std::to_string(i) + ".bin"] = Noise(40000, 10 + i);
    std::vector<std::string> old = backup;
    for (const auto& [name, bytes] : files) {
      WriteFile(t / name, bytes);
      old.push_back(name);
    }
    std::string newer = Noise(900000, 3);
    WriteFile(t / "new.bin", newer);
    ASSERT_EQ(Keepsake(old, t.Path()).status, 0);
    std::vector<std::string> before;
    for (int disk = 1; disk <= kOldDisks; ++disk) before.push_back(apptest::ReadFile(t / kind.disk(disk)));
    ASSERT_FALSE(before.back().empty()) << "the older set fills six disks";
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // another second, another set

    std::vector<std::string> overwrite = backup;
    overwrite.insert(overwrite.end(), {"--overwrite", "new.bin"});
    Running run(overwrite, t.Path());
    ASSERT_TRUE(run.Until([&] { return apptest::ReadFile(t / kind.disk(2)) != before[1]; }));
    kill(run.Pid(), SIGKILL);
    run.Wait();
    // The disks changed are those from disk 1 to the one being written; all others are as
    // the older set left them.
    int reached = 0;
    for (int disk = 1; disk <= kOldDisks; ++disk)
      if (apptest::ReadFile(t / kind.disk(disk)) != before[disk - 1]) reached = disk;
    ASSERT_LE(reached, 3) << "a disk that the new set of three never reached was changed";
    for (int disk = reached + 1; disk <= kOldDisks; ++disk)
      EXPECT_EQ(apptest::ReadFile(t / kind.disk(disk)), before[disk - 1]) << "disk " << disk;

    const std::string said = ", written over this set, whose volumes are left on disk(s) ";
    const std::string left = Numbers(reached + 1, kOldDisks) + ": run that backup again with --overwrite";
    for (const char* command : {"list", "verify", "restore"}) {
      SCOPED_TRACE(command);
      std::vector<std::string> args{command, kind.option, kind.folder};
      if (std::string(command) == "restore") args.insert(args.end(), {"--to", "back"});
      apptest::Outcome read = Keepsake(args, t.Path());
      EXPECT_EQ(read.status, 1);
      EXPECT_TRUE(Contains(read.err, "keepsake: error: an unfinished backup on disk(s) 1")) << read.err;
      EXPECT_TRUE(Contains(read.err, said)) << read.err;
      EXPECT_TRUE(Contains(read.err, left + " to finish it, or recover what both sets hold with 'keepsake salvage'"))
          << read.err;
    }
    // A file chosen whose disks are left comes back, said as a warning only.
    apptest::Outcome chosen = Keepsake({"restore", kind.option, kind.folder, "--to", "one", "f3.bin"}, t.Path());
    EXPECT_EQ(chosen.status, 0) << chosen.err;
    EXPECT_TRUE(Contains(chosen.err, "keepsake: warning: an unfinished backup on disk(s) 1")) << chosen.err;
    EXPECT_EQ(apptest::ReadFile(t / "one/f3.bin"), files["f3.bin"]);
    // The older files on disks 5 and 6 come back; big.bin, begun on disk 1, cannot.
    EXPECT_FALSE(fs::exists(t / "back/big.bin"));
    for (const auto& [name, bytes] : files) {
      if (name == "big.bin") continue;
      EXPECT_EQ(apptest::ReadFile(t / ("back/" + name)), bytes) << name;
    }

    apptest::Outcome salvage = Keepsake({"salvage", kind.option, kind.folder, "--to", "out", "--json"}, t.Path());
    EXPECT_EQ(salvage.status, 1) << salvage.err;
    std::map<std::string, std::string> sets = SetReports(salvage.out);
    ASSERT_EQ(sets.size(), 2u) << salvage.out;
    files["new.bin"] = newer;
    size_t whole = 0;
    for (const auto& [folder, report] : sets) {
      for (const auto& [name, reported] : apptest::FilesOf(report)) {
        apptest::CheckWritten(folder, name, files.at(name), reported);
        whole += reported.outcome == "whole";
        if (name == "new.bin") {
          EXPECT_EQ(reported.good.rfind("0-", 0), 0u) << reported.good;
        }
      }
    }
    EXPECT_EQ(whole, 8u) << salvage.out;

    apptest::Outcome again = Keepsake(overwrite, t.Path());
    EXPECT_EQ(again.status, 0) << again.err;
    for (int disk = 4; disk <= kOldDisks; ++disk)
      EXPECT_TRUE(Contains(again.err, "BACKUP.00" + std::to_string(disk) + ", a volume of an older set")) << again.err;
    apptest::Outcome list = Keepsake({"list", kind.option, kind.folder}, t.Path());
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_TRUE(Contains(list.out, "1 files, 900,000 bytes, 3 disk(s)")) << list.out;
  }
}

}  // namespace
