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
#include <utility>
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

std::string PileDisk(int number) { return "pile/disk" + std::to_string(number) + "/BACKUP.00" + std::to_string(number); }
std::string ImageDisk(int number) { return "imgs/disk" + std::to_string(number) + ".img"; }

// A backup --overwrite of three disks killed over an older set of six, on a pile and on
// images, amid its disk 2 or as it asks for disk 3: it has changed only disks 1 and 2. Every
// command then says what the disks hold, restore gets back the older files whose disks are
// left, salvage both sets, and the backup run again removes the older volumes behind it.
TEST(OnePile, AKilledOverwriteChangesOnlyTheDisksItWrote) {
  struct Kill {
    const char* option;
    const char* folder;
    std::string (*disk)(int number);
    const char* path;  // the run is killed at its call-th system call on path
    int call;
  } kills[] = {
      {"--disks", "pile", PileDisk, "pile/disk2/BACKUP.002", 20},
      {"--disks", "pile", PileDisk, "pile/disk3", 1},
      {"--images", "imgs", ImageDisk, "imgs/disk2.img", 250},
      {"--images", "imgs", ImageDisk, "imgs/disk3.img", 1},
  };
  constexpr int kOldDisks = 6;
  TempFolder older;
  std::map<std::string, std::string> files{{"big.bin", Noise(1400000, 2)}};  // disks 1 to 5
  for (int i = 1; i <= 8; ++i) files["f" + std::to_string(i) + ".bin"] = Noise(40000, 10 + i);  // 5 and 6
  std::vector<std::string> names;
  for (const auto& [name, bytes] : files) {
    WriteFile(older / name, bytes);
    names.push_back(name);
  }
  for (auto [option, folder] : {std::pair{"--disks", "pile"}, std::pair{"--images", "imgs"}}) {
    std::vector<std::string> backup{"backup", option, folder, "--disk-size", "360K"};
    backup.insert(backup.end(), names.begin(), names.end());
    ASSERT_EQ(Keepsake(backup, older.Path()).status, 0);
  }
  ASSERT_TRUE(fs::exists(older / PileDisk(kOldDisks)));
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // another second, another set
  const std::string newer = Noise(900000, 3);
  files["new.bin"] = newer;

  for (const Kill& kill : kills) {
    SCOPED_TRACE(std::string(kill.path) + ", call " + std::to_string(kill.call));
    TempFolder t;
    fs::copy(older / kill.folder, t / kill.folder, fs::copy_options::recursive);
    WriteFile(t / "new.bin", newer);
    std::vector<std::string> before;
    for (int disk = 1; disk <= kOldDisks; ++disk) before.push_back(apptest::ReadFile(t / kill.disk(disk)));
    const std::vector<std::string> overwrite{"backup",      kill.option,   kill.folder, "--disk-size",
                                             "360K",        "--overwrite", "new.bin"};
    apptest::Outcome killed = apptest::KilledAt(t / "trace", kill.path, kill.call, overwrite, t.Path());
    if (!fs::exists(t / "trace")) GTEST_SKIP() << "no strace here: " << killed.err;
    ASSERT_EQ(killed.status, 128 + SIGKILL) << killed.err;
    for (int disk = 1; disk <= kOldDisks; ++disk) {
      bool same = apptest::ReadFile(t / kill.disk(disk)) == before[disk - 1];
      EXPECT_EQ(same, disk > 2) << "disk " << disk;
    }

    const std::string said =
        "an unfinished backup on disk(s) 1, 2, written over this set, whose volumes are left on disk(s) 3, 4, 5, "
        "6: run that backup again with --overwrite to finish it, or recover what both sets hold with 'keepsake "
        "salvage'\n";
    for (const char* command : {"list", "verify", "restore"}) {
      SCOPED_TRACE(command);
      std::vector<std::string> args{command, kill.option, kill.folder};
      if (std::string(command) == "restore") args.insert(args.end(), {"--to", "back"});
      apptest::Outcome read = Keepsake(args, t.Path());
      EXPECT_EQ(read.status, 1);
      EXPECT_TRUE(Contains(read.err, "keepsake: error: " + said)) << read.err;
    }
    // The older files on disks 5 and 6 come back; big.bin, begun on disk 1, cannot.
    EXPECT_FALSE(fs::exists(t / "back/big.bin"));
    for (const std::string& name : names) {
      if (name == "big.bin") continue;
      EXPECT_EQ(apptest::ReadFile(t / ("back/" + name)), files[name]) << name;
    }
    // A file chosen whose disks are left comes back, the disks said in a warning only.
    apptest::Outcome chosen = Keepsake({"restore", kill.option, kill.folder, "--to", "one", "f3.bin"}, t.Path());
    EXPECT_EQ(chosen.status, 0) << chosen.err;
    EXPECT_TRUE(Contains(chosen.err, "keepsake: warning: " + said)) << chosen.err;
    EXPECT_EQ(apptest::ReadFile(t / "one/f3.bin"), files["f3.bin"]);

    apptest::Outcome salvage = Keepsake({"salvage", kill.option, kill.folder, "--to", "out", "--json"}, t.Path());
    EXPECT_EQ(salvage.status, 1) << salvage.err;
    std::map<std::string, std::string> sets = SetReports(salvage.out);
    ASSERT_EQ(sets.size(), 2u) << salvage.out;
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
    apptest::Outcome list = Keepsake({"list", kill.option, kill.folder}, t.Path());
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_TRUE(Contains(list.out, "1 files, 900,000 bytes, 3 disk(s)")) << list.out;
  }
}

// A backup killed after its set was complete, before it removed the older set's volumes
// beyond its last disk (here they are put back by hand): list, verify and restore read the
// newer set, up to its catalogue's disk, and say what the disks beyond it hold.
TEST(OnePile, ACompleteSetIsReadBeforeTheOlderVolumesLeftBeyondIt) {
  for (const char* medium : {"--disks", "--images"}) {
    SCOPED_TRACE(medium);
    TempFolder t;
    WriteFile(t / "old/big.bin", Noise(1100000, 11));
    WriteFile(t / "new/n.bin", Noise(500000, 12));
    const bool images = std::string(medium) == "--images";
    const std::string where = images ? "imgs" : "pile";
    ASSERT_EQ(Keepsake({"backup", medium, where, "--disk-size", "360K", "old"}, t.Path()).status, 0);
    fs::copy(t / where, t / "older", fs::copy_options::recursive);
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // a set of its own second
    ASSERT_EQ(Keepsake({"backup", medium, where, "--disk-size", "360K", "--overwrite", "new"}, t.Path()).status, 0);
    for (const char* disk : {"disk3", "disk4"}) {
      const std::string name = std::string(disk) + (images ? ".img" : "");
      fs::copy(t / ("older/" + name), t / (where + "/" + name),
               fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
    const std::string said = where + ": the set ends on disk 2, whose volume holds its catalogue; disk(s) 3 to 4 "
                                     "hold volumes of an older set";
    apptest::Outcome list = Keepsake({"list", medium, where}, t.Path());
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_TRUE(Contains(list.out, "new\\n.bin") && !Contains(list.out, "big.bin")) << list.out;
    EXPECT_TRUE(Contains(list.err, said)) << list.err;
    apptest::Outcome verify = Keepsake({"verify", medium, where}, t.Path());
    EXPECT_EQ(verify.status, 0) << verify.err;
    apptest::Outcome restore = Keepsake({"restore", medium, where, "--to", "out"}, t.Path());
    EXPECT_EQ(restore.status, 0) << restore.err;
    EXPECT_EQ(apptest::ReadFile(t / "out/new/n.bin"), Noise(500000, 12));
  }
}

}  // namespace
