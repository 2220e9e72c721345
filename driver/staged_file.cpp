// Temporary names, and the rename that makes a restored file whole at once.
#include "driver/staged_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "platform/machine.h"
#include "platform/platform.h"

namespace fs = std::filesystem;

namespace driver {
namespace {

// Stages one restored file: the constructor picks a free temporary name beside the target without
// creating anything, and Finish, Discard or KeepAs later renames or removes what was written
// there. Each of these three clears host_, which marks the staging as over, so Made is false from
// then on. The name test does not follow links, so a dangling link also counts as taken.
bool Present(const std::string& path) {
  std::error_code error;
  return fs::exists(fs::symlink_status(path, error));
}

}  // namespace

timespec DosHostTime(uint16_t date, uint16_t time) {
  return timespec{static_cast<time_t>(platform::UnpackDosDateTime(date, time)), 0};
}

StagedFile::StagedFile(const std::string& host, const std::string& dosPath) : host_(host) {
  fs::path real = host;
  std::string base = "." + real.filename().string() + ".keepsake";
  std::string name = base;
  // With ".A.TXT.keepsake" taken, ".A.TXT.keepsake1" is tried next, then 2 and so on.
  for (int n = 1; Present((real.parent_path() / name).string()); ++n) name = base + std::to_string(n);
  temporary_ = (real.parent_path() / name).string();
  size_t slash = dosPath.rfind('\\');
  temporaryDos_ = (slash == std::string::npos ? "" : dosPath.substr(0, slash + 1)) + name;
}

bool StagedFile::Made() const { return !host_.empty() && Present(temporary_); }

bool StagedFile::Finish(const StoredFacts& facts, bool keepTime, std::string* why) {
  struct stat status;
  // lstat makes a link at the temporary name fail the S_ISREG test instead of passing with its
  // target's size.
  if (lstat(temporary_.c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
      static_cast<uint64_t>(status.st_size) != facts.size) {
    Discard(false);
    why->clear();
    return false;
  }
  if (!keepTime && facts.dated) {
    // The control has mostly set the time already: it is set once.
    timespec when = DosHostTime(facts.date, facts.time);
    if (status.st_mtim.tv_sec != when.tv_sec || status.st_mtim.tv_nsec != when.tv_nsec) {
      timespec times[2] = {when, when};
      utimensat(AT_FDCWD, temporary_.c_str(), times, AT_SYMLINK_NOFOLLOW);
    }
  }
  // Done before the rename, so the file appears under its real name with the attribute already in
  // place.
  if (facts.readOnly) chmod(temporary_.c_str(), status.st_mode & ~(S_IWUSR | S_IWGRP | S_IWOTH));
  // Through the platform, whose index of the folder then stays true.
  if (!platform::RenameHostFile(temporary_, host_)) {
    *why = std::strerror(errno);
    // Must follow strerror, since the remove inside may change errno.
    Discard(false);
    return false;
  }
  host_.clear();
  return true;
}

std::string StagedFile::Discard(bool keep) {
  if (keep) return KeepAs(".partial");
  std::remove(temporary_.c_str());
  host_.clear();
  return "";
}

std::string StagedFile::KeepAs(const std::string& suffix) {
  std::string kept;
  if (Present(temporary_)) {
    kept = host_ + suffix;
    if (!platform::RenameHostFile(temporary_, kept)) kept.clear();
  }
  if (kept.empty()) std::remove(temporary_.c_str());
  host_.clear();
  return kept;
}

std::FILE* StagedFile::Rewrite() {
  // Without O_CREAT a missing file gives null rather than a new one; O_NOFOLLOW makes a link fail
  // too.
  int fd = open(temporary_.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return nullptr;
  std::FILE* file = fdopen(fd, "wb");
  // fdopen takes over fd only when it succeeds.
  if (file == nullptr) close(fd);
  return file;
}

}  // namespace driver
