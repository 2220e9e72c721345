// host_paths.cpp: DOS path resolution against a drive's folder, current drive and directory.
#include "platform/media/host_paths.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>

#include "platform/state.h"

namespace platform {

static char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
static char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

static std::string Folded(const std::string& name) {
  std::string folded = name;
  for (char& c : folded) c = Upper(c);
  return folded;
}

// Indexes kept per medium; the least recently used goes first (restores fill one folder
// after another, so a few are enough and memory stays bounded).
static constexpr size_t kKeptIndexes = 8;
static uint64_t resolutions = 0;

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

Descriptor::~Descriptor() {
  if (fd_ >= 0) close(fd_);
}

static bool SameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool FolderStamp::operator==(const FolderStamp& other) const {
  return key == other.key && SameTime(modified, other.modified) &&
         SameTime(changed, other.changed) && size == other.size;
}

FolderStamp StampOf(const struct stat& status) {
  FolderStamp stamp;
  stamp.key = {status.st_dev, status.st_ino};
  stamp.modified = status.st_mtim;
  stamp.changed = status.st_ctim;
  stamp.size = status.st_size;
  return stamp;
}

bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Upper(a[i]) != Upper(b[i])) return false;
  return true;
}

static std::vector<std::string> ListOpenDirectory(DIR* dir) {
  std::vector<std::string> names;
  if (!dir) return names;
  while (dirent* entry = readdir(dir)) {
    const char* name = entry->d_name;
    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
    names.emplace_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> ListDirectory(const std::string& directory) {
  return ListOpenDirectory(opendir(directory.c_str()));
}

std::vector<std::string> ListDirectoryAt(int directory) {
  int fd = openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return {};
  DIR* dir = fdopendir(fd);
  if (!dir) {
    close(fd);
    return {};
  }
  return ListOpenDirectory(dir);
}

static std::string RealPath(const std::string& path) {
  char buffer[PATH_MAX];
  return realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

static bool Inside(const std::string& root, const std::string& real) {
  if (real.empty()) return false;
  if (real == root) return true;
  std::string prefix = root == "/" ? root : root + "/";
  return real.compare(0, prefix.size(), prefix) == 0;
}

int MediumRootFd(FolderMedium& medium) {
  // One statx of the disk's path tells whether the folder kept open is still the one there:
  // the same device, inode and time of birth (an inode number can be given out again).
  struct statx now;
  if (statx(AT_FDCWD, medium.disk.folder.c_str(), 0, STATX_TYPE | STATX_INO | STATX_BTIME, &now) != 0 ||
      !S_ISDIR(now.stx_mode)) {
    if (medium.rootFd >= 0) close(medium.rootFd);
    medium.rootFd = -1;
    medium.rootReal.clear();
    return -1;
  }
  FolderKey key{makedev(now.stx_dev_major, now.stx_dev_minor), static_cast<ino_t>(now.stx_ino)};
  int64_t born = (now.stx_mask & STATX_BTIME)
                     ? now.stx_btime.tv_sec * 1000000000LL + now.stx_btime.tv_nsec
                     : 0;
  if (medium.rootFd >= 0 && key == medium.rootKey && born == medium.rootBorn) return medium.rootFd;
  if (medium.rootFd >= 0) close(medium.rootFd);
  medium.rootFd = -1;
  medium.indexes.clear();
  medium.space.valid = false;
  medium.space.measured = false;
  std::string real = RealPath(medium.disk.folder);
  if (real.empty()) return -1;
  int fd = open(real.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat opened;
  if (fstat(fd, &opened) != 0 || !(FolderKey{opened.st_dev, opened.st_ino} == key)) {
    close(fd);
    return -1;
  }
  medium.rootFd = fd;
  medium.rootReal = real;
  medium.rootKey = key;
  medium.rootBorn = born;
  return fd;
}

std::string MediumRoot(FolderMedium& medium) {
  return MediumRootFd(medium) >= 0 ? medium.rootReal : std::string();
}

bool Visible(const FolderMedium& medium, const std::string& directory, const std::string& name) {
  const std::string& only = medium.disk.only;
  return only.empty() || SameNameIgnoringCase(name, only) || directory != medium.rootReal;
}

bool InsideMedium(FolderMedium& medium, const std::string& hostPath) {
  return Inside(MediumRoot(medium), RealPath(hostPath));
}

// The index of the open folder dir, up to date: built again from a listing when the folder
// is not the one indexed any more.
static FolderIndex& IndexOf(FolderMedium& medium, int dir, const struct stat& status, uint64_t resolution) {
  FolderStamp stamp = StampOf(status);
  FolderIndex& index = medium.indexes[stamp.key];
  if (index.validIn == 0 || !(index.stamp == stamp)) {
    index.names.clear();
    for (std::string& name : ListDirectoryAt(dir)) index.names[Folded(name)].push_back(std::move(name));
    index.stamp = stamp;
  }
  index.validIn = resolution;
  index.usedAt = ++medium.indexClock;
  while (medium.indexes.size() > kKeptIndexes) {
    auto oldest = medium.indexes.begin();
    for (auto it = medium.indexes.begin(); it != medium.indexes.end(); ++it)
      if (it->second.usedAt < oldest->second.usedAt) oldest = it;
    medium.indexes.erase(oldest);
  }
  return index;
}

// The entry of the open folder dir named like name, with its lstat: the exact spelling
// first, then the one in capitals, else of its other spellings the first in sorted order.
static std::string MatchName(FolderMedium& medium, int dir, const std::string& name, uint64_t resolution,
                             struct stat* status) {
  if (fstatat(dir, name.c_str(), status, AT_SYMLINK_NOFOLLOW) == 0) return name;
  std::string upper = Folded(name), lower = name;
  for (char& c : lower) c = Lower(c);
  if (upper == lower) return {};  // no letters, so no other spelling to look for
  struct stat folder;
  if (fstat(dir, &folder) != 0) return {};
  // With the folder's index up to date, it tells whether the capitals are there; without
  // one yet, they are looked up before the folder is listed.
  auto kept = medium.indexes.find(FolderKey{folder.st_dev, folder.st_ino});
  bool current = kept != medium.indexes.end() && kept->second.validIn != 0 &&
                 kept->second.stamp == StampOf(folder);
  if (!current && upper != name && fstatat(dir, upper.c_str(), status, AT_SYMLINK_NOFOLLOW) == 0)
    return upper;
  FolderIndex& index = IndexOf(medium, dir, folder, resolution);
  auto found = index.names.find(upper);
  if (found == index.names.end()) return {};
  const std::vector<std::string>& spellings = found->second;
  if (current && upper != name && std::binary_search(spellings.begin(), spellings.end(), upper) &&
      fstatat(dir, upper.c_str(), status, AT_SYMLINK_NOFOLLOW) == 0)
    return upper;
  for (const std::string& candidate : spellings)
    if (fstatat(dir, candidate.c_str(), status, AT_SYMLINK_NOFOLLOW) == 0) return candidate;
  return {};
}

// The index of the resolved directory when this resolution found it up to date, else null.
static FolderIndex* CurrentIndex(const ResolvedPath& path, const struct stat& folder) {
  if (!path.medium) return nullptr;
  auto found = path.medium->indexes.find(FolderKey{folder.st_dev, folder.st_ino});
  if (found == path.medium->indexes.end() || found->second.validIn != path.resolution) return nullptr;
  return &found->second;
}

void NoteCreated(const ResolvedPath& path, const struct stat& folder) {
  FolderIndex* index = CurrentIndex(path, folder);
  if (!index) return;
  std::vector<std::string>& spellings = index->names[Folded(path.entry)];
  auto at = std::lower_bound(spellings.begin(), spellings.end(), path.entry);
  if (at == spellings.end() || *at != path.entry) spellings.insert(at, path.entry);
  index->stamp = StampOf(folder);
}

void NoteDeleted(const ResolvedPath& path, const struct stat& folder) {
  FolderIndex* index = CurrentIndex(path, folder);
  if (!index) return;
  auto found = index->names.find(Folded(path.entry));
  if (found != index->names.end()) {
    std::vector<std::string>& spellings = found->second;
    spellings.erase(std::remove(spellings.begin(), spellings.end(), path.entry), spellings.end());
    if (spellings.empty()) index->names.erase(found);
  }
  index->stamp = StampOf(folder);
}

static std::vector<std::string> Components(const std::string& path) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : path) {
    if (c == '\\' || c == '/') {
      parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  parts.push_back(part);
  return parts;
}

bool HasWildcard(const std::string& name) {
  return name.find_first_of("*?") != std::string::npos;
}

// The folder at path under the open folder dir, through no link and never above dir, as
// an O_PATH descriptor; -1 when it cannot be reached so (or openat2 is not there).
static int OpenBeneath(int dir, const std::string& path) {
  static bool missing = false;
  if (missing) return -1;
  open_how how{};
  how.flags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  long fd = syscall(SYS_openat2, dir, path.c_str(), &how, sizeof how);
  if (fd < 0 && (errno == ENOSYS || errno == EPERM)) missing = errno == ENOSYS;
  return fd < 0 ? -1 : static_cast<int>(fd);
}

// One step of the walk: the subdirectory found of the open folder dir, opened. A link is
// followed only to a directory inside the root. On success *directory is its host path.
static uint16_t Descend(FolderMedium& medium, int dir, const std::string& found, std::string* directory,
                        Descriptor* next) {
  int fd = openat(dir, found.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) {
    *next = Descriptor(fd);
    *directory += "/" + found;
    return 0;
  }
  struct stat link;
  if (errno != ENOTDIR || fstatat(dir, found.c_str(), &link, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISLNK(link.st_mode))
    return kErrPathNotFound;
  // A link: where it leads, links followed, must be a directory inside the root.
  std::string real = RealPath(*directory + "/" + found);
  struct stat status;
  if (real.empty() || stat(real.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
    return kErrPathNotFound;
  if (!Inside(medium.rootReal, real)) return kErrAccessDenied;
  fd = open(real.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return kErrPathNotFound;
  *next = Descriptor(fd);
  *directory = real;
  return 0;
}

ResolvedPath ResolvePath(const char* path, bool pattern) {
  ResolvedPath result;
  result.resolution = ++resolutions;
  std::string text = path ? path : "";
  MachineState& state = Current();
  char letter = state.currentDrive;
  if (text.size() >= 2 && text[1] == ':') {
    letter = Upper(text[0]);
    text.erase(0, 2);
  }
  result.letter = letter;
  std::shared_ptr<Medium> drive;
  result.error = MediumOf(letter, &drive);
  if (result.error) return result;
  if (drive->methods != &kFolderMethods) {
    result.error = kErrNotReady;
    return result;
  }
  result.medium = std::static_pointer_cast<FolderMedium>(std::move(drive));
  FolderMedium& medium = *result.medium;

  int rootFd = MediumRootFd(medium);
  if (rootFd < 0) {
    result.error = kErrNotReady;
    return result;
  }
  bool absolute = !text.empty() && (text[0] == '\\' || text[0] == '/');
  if (!absolute) text = state.drives[letter - 'A'].currentDirectory + "\\" + text;

  // Drop empty and "." parts, apply "..", keep the last part apart.
  std::vector<std::string> parts = Components(text);
  std::string last = parts.back();
  parts.pop_back();
  if (last == "." || last == "..") {
    parts.push_back(last);
    last.clear();
  }
  std::vector<std::string> walk;
  for (const std::string& part : parts) {
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (walk.empty()) {
        result.error = kErrPathNotFound;
        return result;
      }
      walk.pop_back();
      continue;
    }
    walk.push_back(part);
  }

  std::string directory = medium.rootReal;
  int dir = rootFd;
  Descriptor held;
  // Most paths name their folders as they are spelt, with no link on the way: one openat2
  // that follows no link and stays beneath the root walks them all at once, and then the
  // walk below would have taken exactly that road. Any failure takes the walk below.
  size_t walked = 0;
  if (!walk.empty()) {
    std::string joined;
    bool plain = true;
    for (const std::string& part : walk) {
      plain = plain && !HasWildcard(part);
      joined += joined.empty() ? part : "/" + part;
    }
    // A disk of one file holds no folder.
    if (!Visible(medium, directory, walk.front())) {
      result.error = kErrPathNotFound;
      return result;
    }
    if (int fd = plain ? OpenBeneath(rootFd, joined) : -1; fd >= 0) {
      held = Descriptor(fd);
      dir = fd;
      directory += "/" + joined;
      walked = walk.size();
    }
  }
  for (size_t step = walked; step < walk.size(); ++step) {
    const std::string& part = walk[step];
    Descriptor next;
    // The spelling as given, when it is a directory and no link, is opened at once; any
    // other case goes through the name match, exactly as a lookup of the name would.
    int fd = HasWildcard(part) ? -1 : openat(dir, part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
      next = Descriptor(fd);
      directory += "/" + part;
    } else {
      struct stat status;
      std::string found =
          HasWildcard(part) ? std::string() : MatchName(medium, dir, part, result.resolution, &status);
      if (found.empty()) {
        result.error = kErrPathNotFound;
        return result;
      }
      if (uint16_t error = Descend(medium, dir, found, &directory, &next)) {
        result.error = error;
        return result;
      }
    }
    held = std::move(next);
    dir = held.get();
  }
  result.folder = dir;
  result.held = std::move(held);
  result.directory = directory;
  result.name = last;
  if (pattern) {
    result.host = directory;
    return result;
  }
  if (last.empty()) {
    result.host = directory;
    result.exists = fstat(result.folder, &result.status) == 0;
    return result;
  }
  if (HasWildcard(last)) {
    result.error = kErrPathNotFound;
    return result;
  }
  struct stat link;
  std::string found = MatchName(medium, result.folder, last, result.resolution, &link);
  if (!found.empty() && !Visible(medium, directory, found)) found.clear();
  result.entry = found.empty() ? last : found;
  result.host = directory + "/" + result.entry;
  if (found.empty()) return result;
  if (S_ISLNK(link.st_mode)) {
    std::string real = RealPath(result.host);
    if (!Inside(medium.rootReal, real)) {
      result.error = kErrAccessDenied;
      return result;
    }
    result.host = real;
    result.viaLink = true;
    result.exists = stat(result.host.c_str(), &result.status) == 0;
    return result;
  }
  result.status = link;
  result.exists = true;
  return result;
}

static std::string ParentOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

static std::string NameOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The entry from became to in the folder whose stamp was before and is after now: every
// index of that folder that was up to date takes the change and the new stamp.
static void NoteRenamed(const struct stat& before, const struct stat& after, const std::string& from,
                        const std::string& to) {
  FolderStamp was = StampOf(before);
  for (Drive& drive : Current().drives) {
    if (!drive.medium || drive.medium->methods != &kFolderMethods) continue;
    FolderMedium& medium = FolderOf(*drive.medium);
    auto found = medium.indexes.find(was.key);
    if (found == medium.indexes.end() || found->second.validIn == 0 || !(found->second.stamp == was))
      continue;
    FolderIndex& index = found->second;
    auto old = index.names.find(Folded(from));
    if (old != index.names.end()) {
      std::vector<std::string>& spellings = old->second;
      spellings.erase(std::remove(spellings.begin(), spellings.end(), from), spellings.end());
      if (spellings.empty()) index.names.erase(old);
    }
    std::vector<std::string>& spellings = index.names[Folded(to)];
    auto at = std::lower_bound(spellings.begin(), spellings.end(), to);
    if (at == spellings.end() || *at != to) spellings.insert(at, to);
    index.stamp = StampOf(after);
  }
}

bool RenameHostFile(const std::string& from, const std::string& to) {
  std::string folder = ParentOf(from);
  struct stat before;
  bool indexed = ParentOf(to) == folder && stat(folder.c_str(), &before) == 0;
  if (rename(from.c_str(), to.c_str()) != 0) return false;
  struct stat after;
  if (indexed && stat(folder.c_str(), &after) == 0 && after.st_dev == before.st_dev &&
      after.st_ino == before.st_ino)
    NoteRenamed(before, after, NameOf(from), NameOf(to));
  return true;
}

}  // namespace platform
