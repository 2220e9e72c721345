// The lock file: opened, locked, checked to be still the file of that name (a holder that
// ended may have removed it meanwhile), then given this process's id.
#include "driver/pile_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>


namespace driver {
namespace {

constexpr auto kPatience = std::chrono::seconds(2);
constexpr auto kStep = std::chrono::milliseconds(50);

bool SameFile(int fd, const std::string& path) {
  struct stat opened, named;
  return fstat(fd, &opened) == 0 && stat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
         opened.st_ino == named.st_ino;
}

// The process id written in the lock file; "" when there is none yet.
std::string Holder(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return "";
  char text[24] = {};
  ssize_t n = read(fd, text, sizeof text - 1);
  close(fd);
  std::string pid(text, n > 0 ? static_cast<size_t>(n) : 0);
  while (!pid.empty() && (pid.back() == '\n' || pid.back() == ' ')) pid.pop_back();
  return pid;
}

}  // namespace

bool PileLock::Take(const std::string& pile, Listener& listener) {
  path_ = pile + "/" + kPileLockName;
  auto giveUp = std::chrono::steady_clock::now() + kPatience;
  for (;;) {
    int fd = open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
      listener.Tell(Level::Error, {Topic::CannotLock, pile, std::strerror(errno)});
      return false;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
      if (SameFile(fd, path_)) {
        std::string pid = std::to_string(getpid()) + "\n";
        if (ftruncate(fd, 0) != 0 || write(fd, pid.data(), pid.size()) != static_cast<ssize_t>(pid.size())) {
          listener.Tell(Level::Error, {Topic::CannotLock, pile, std::strerror(errno)});
          close(fd);
          return false;
        }
        fd_ = fd;
        return true;
      }
      close(fd);  // removed by the holder that just ended: lock the new file
      continue;
    }
    close(fd);
    if (std::chrono::steady_clock::now() >= giveUp) break;
    std::this_thread::sleep_for(kStep);
  }
  std::string holder = Holder(path_);
  listener.Tell(Level::Error, {holder.empty() ? Topic::PileInUse : Topic::PileInUseBy, pile, holder});
  return false;
}

PileLock::~PileLock() {
  if (fd_ < 0) return;
  unlink(path_.c_str());
  close(fd_);
}

}  // namespace driver
