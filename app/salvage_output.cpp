/*
 * Builds the files that salvage gives back, each under a temporary name until it is complete.
 * Prepare comes first: it checks the stored path and enters the key in files_, where Write and
 * Finish look it up. OpenTemp creates or reopens the key's temporary file and keeps its descriptor
 * in fd_, with current_ naming the owner, so that writes to different files may alternate. Finish
 * renames the result, and the destructor unlinks any temporary still recorded.
 */
#include "app/salvage_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <filesystem>

#include "app/messages.h"
#include "driver/staged_file.h"

namespace fs = std::filesystem;

namespace app {
namespace {

constexpr int16_t kReadOnly = 0x01;

}  // namespace

SalvageOutput::~SalvageOutput() {
  CloseCurrent();
  for (const auto& [key, file] : files_)
    if (!file.temp.empty()) unlink(file.temp.c_str());
}

Ready SalvageOutput::Prepare(const keepsake::FileKey& key, const std::string& stored, bool whole,
                             std::string* shown) {
  // The same rules as a restore: a leading drive and separators are dropped (said once).
  bool dropped = false;
  std::string relative = driver::WithoutRoot(stored, &dropped);
  if (dropped && !saidRoot_) {
    Say(Text(Msg::DroppedRoot));
    saidRoot_ = true;
  }
  driver::Placement placement = driver::PlaceStored(root_, relative, true, {}, names_);
  if (placement.landing != driver::Landing::Inside && placement.landing != driver::Landing::NoFolder) return Ready::kOutside;
  if (placement.landing == driver::Landing::NoFolder) {
    *shown = placement.folder;
    return Ready::kNoFolder;
  }
  std::string placed = placement.dosPath;
  std::replace(placed.begin(), placed.end(), '\\', '/');
  // With whole false, "A/B.TXT" becomes "A/B.TXT.damaged", and the check for an existing file
  // below looks for that longer name.
  if (!whole) placed += ".damaged";
  *shown = placed;
  std::string path = root_ + "/" + placed;
  struct stat status {};
  // lstat makes a symbolic link count as existing, even one whose target is gone.
  if (!overwrite_ && lstat(path.c_str(), &status) == 0) return Ready::kExists;
  files_[key] = {path, ""};
  return Ready::kReady;
}

void SalvageOutput::CloseCurrent() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  current_ = nullptr;
}

int SalvageOutput::OpenTemp(File& file) {
  if (current_ == &file) return fd_;
  CloseCurrent();
  if (file.temp.empty()) {
    // The temporary stands in the target's own folder so that rename need not cross file systems.
    std::string pattern = (fs::path(file.path).parent_path() / ".keepsake-salvage-XXXXXX").string();
    fd_ = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd_ >= 0) file.temp = pattern;
  } else {
    // There is no O_TRUNC here: the pieces written before another file took the descriptor must
    // stay.
    fd_ = open(file.temp.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
  }
  if (fd_ >= 0) current_ = &file;
  return fd_;
}

bool SalvageOutput::Write(const keepsake::FileKey& key, uint64_t offset, const uint8_t* data, size_t n) {
  auto found = files_.find(key);
  if (found == files_.end()) return true;  // not to be written (refused or existing)
  int fd = OpenTemp(found->second);
  size_t done = 0;
  while (fd >= 0 && done < n) {
    ssize_t put = pwrite(fd, data + done, n - done, static_cast<off_t>(offset + done));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    done += static_cast<size_t>(put);
  }
  return fd >= 0;
}

bool SalvageOutput::Finish(const keepsake::FileKey& key, const keepsake::FileEntry& entry, bool whole) {
  auto found = files_.find(key);
  if (found == files_.end()) return false;
  File& file = found->second;
  int fd = OpenTemp(file);
  // The mode comes after all writes, since a file already at 0444 could not normally be reopened
  // for writing by OpenTemp.
  bool done = fd >= 0 && ftruncate(fd, static_cast<off_t>(entry.Size)) == 0 &&
              fchmod(fd, whole && (entry.Attributes & kReadOnly) ? 0444 : 0644) == 0;
  CloseCurrent();
  timespec times[2] = {driver::DosHostTime(entry.Date, entry.Time), driver::DosHostTime(entry.Date, entry.Time)};
  done = done && utimensat(AT_FDCWD, file.temp.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0 &&
         rename(file.temp.c_str(), file.path.c_str()) == 0;
  if (!done && !file.temp.empty()) unlink(file.temp.c_str());
  // An empty temp keeps the destructor from unlinking a name that is no longer this file's.
  file.temp.clear();
  return done;
}

}  // namespace app
