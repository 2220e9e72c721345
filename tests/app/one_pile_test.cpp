// One pile, one set: a second backup of a pile that another backup holds waits, names the
// holder and stops; a backup --overwrite killed over an older set leaves no pile that reads
// as the older set, whole.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "program.h"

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

TEST(OnePile, AKilledOverwriteLeavesNoOlderSetWhole) {
  TempFolder t;
  WriteFile(t / "old.bin", Noise(300000, 2));
  WriteFile(t / "new.bin", Noise(4 << 20, 3));
  ASSERT_EQ(Keepsake({"backup", "--disks", "pile", "--disk-size", "64K", "old.bin"}, t.Path()).status, 0);
  ASSERT_TRUE(fs::exists(t / "pile/disk5/BACKUP.005"));
  std::string oldHeader = apptest::ReadFile(t / "pile/disk2/BACKUP.002").substr(0, 140);
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // another second, another set

  Running overwrite({"backup", "--disks", "pile", "--disk-size", "64K", "--overwrite", "new.bin"}, t.Path());
  ASSERT_TRUE(overwrite.Until([&] {
    std::string header = apptest::ReadFile(t / "pile/disk2/BACKUP.002").substr(0, 140);
    return header.size() == 140 && header != oldHeader;  // the new set has reached disk 2
  }));
  kill(overwrite.Pid(), SIGKILL);
  overwrite.Wait();
  for (const char* command : {"list", "verify"}) {
    apptest::Outcome read = Keepsake({command, "--disks", "pile"}, t.Path());
    EXPECT_EQ(read.status, 1) << command << read.out;
    EXPECT_FALSE(Contains(read.out, "old.bin")) << read.out;
  }
}

}  // namespace
