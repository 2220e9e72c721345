// folder_disk.cpp: files on a folder disk: open, create, delete, read, write (held to the
// disk's free clusters), close; the folder kind's table.
#include "platform/media/folder_disk.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>

#include "platform/media/host_paths.h"
#include "platform/media/space.h"
#include "platform/state.h"

namespace platform {

namespace {

struct FolderEntry : NamedEntry {
  ResolvedPath path;
};

uint16_t ErrorOfErrno(int error) {
  switch (error) {
    case ENOENT: return kErrFileNotFound;
    case ENOTDIR: return kErrPathNotFound;
    case EMFILE:
    case ENFILE: return kErrTooManyOpenFiles;
    case EWOULDBLOCK: return kErrSharingViolation;
    default: return kErrAccessDenied;
  }
}

FileIdentity IdentityOf(const struct stat& status) {
  return FileIdentity{{}, static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino)};
}

// Whether a file that exists may be opened or removed as asked.
uint16_t CheckExisting(const ResolvedPath& path, bool writing) {
  if (!S_ISREG(path.status.st_mode)) return kErrAccessDenied;
  if (static_cast<uint64_t>(path.status.st_size) > kLargestDosFile) return kErrAccessDenied;
  if (writing && !(path.status.st_mode & S_IWUSR)) return kErrAccessDenied;
  return 0;
}

uint16_t Name(const char* path, Access access, std::unique_ptr<NamedEntry>* named) {
  auto entry = std::make_unique<FolderEntry>();
  entry->path = ResolvePath(path, false);
  if (entry->path.error) return entry->path.error;
  entry->exists = entry->path.exists;
  if (entry->exists) {
    if (uint16_t error = CheckExisting(entry->path, access != Access::kRead)) return error;
    entry->identity = IdentityOf(entry->path.status);
  }
  *named = std::move(entry);
  return 0;
}

uint16_t Open(NamedEntry& named, Access access, OpenFile* file) {
  ResolvedPath& resolved = static_cast<FolderEntry&>(named).path;
  FolderMedium& medium = *resolved.medium;
  bool counted = access != Access::kRead && SpaceIsCounted(medium);
  if (counted) SpaceSync(medium);
  int flags = access == Access::kRead    ? O_RDONLY
              : access == Access::kWrite ? O_WRONLY
                                         : O_RDWR | O_CREAT;
  // The name was checked to be no link; O_NOFOLLOW keeps it so until the open.
  int fd = openat(resolved.AtFd(), resolved.AtName(), flags | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW, 0666);
  if (fd < 0) return ErrorOfErrno(errno);
  bool made = access == Access::kCreate && !resolved.exists;
  struct stat folder {};
  if (made) {
    // A new entry of the folder: its index and the disk's count take it.
    if (fstat(resolved.folder, &folder) == 0 && !resolved.viaLink) {
      NoteCreated(resolved, folder);
      if (counted) SpaceCreated(medium, folder);
    } else if (counted) {
      SpaceForget(medium);
    }
  }
  // The lock comes before the cut, so a create never empties a file that someone holds.
  struct stat status;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int error = errno;
    close(fd);
    if (counted) SpaceOwnChangesDone(medium);
    return error == EWOULDBLOCK ? kErrSharingViolation : kErrAccessDenied;
  }
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
      static_cast<uint64_t>(status.st_size) > kLargestDosFile) {
    close(fd);
    if (counted) SpaceOwnChangesDone(medium);
    return kErrAccessDenied;
  }
  uint64_t size = static_cast<uint64_t>(status.st_size);
  // A file of no bytes (a new one) needs no cut.
  if (access == Access::kCreate && size > 0 && ftruncate(fd, 0) != 0) {
    close(fd);
    if (counted) SpaceOwnChangesDone(medium);
    return kErrAccessDenied;
  }
  if (access == Access::kCreate) {
    if (counted) SpaceResized(medium, size, 0);
    size = 0;
  }
  if (counted) SpaceOwnChangesDone(medium);
  auto own = std::make_unique<FolderFile>();
  own->fd = fd;
  own->size = size;
  own->stampedByHost = made || (access == Access::kCreate && status.st_size > 0);
  if (counted && !resolved.viaLink && (made || fstat(resolved.folder, &folder) == 0)) {
    own->folder = FolderKey{folder.st_dev, folder.st_ino};
    own->entry = resolved.entry;
  }
  file->identity = IdentityOf(status);
  file->own = std::move(own);
  return 0;
}

uint16_t Remove(NamedEntry& named) {
  ResolvedPath& resolved = static_cast<FolderEntry&>(named).path;
  // Another process that holds the file keeps it.
  int fd = openat(resolved.AtFd(), resolved.AtName(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW);
  if (fd < 0) return ErrorOfErrno(errno);
  FolderMedium& medium = *resolved.medium;
  bool counted = SpaceIsCounted(medium);
  if (counted) SpaceSync(medium);
  uint16_t result = 0;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    result = errno == EWOULDBLOCK ? kErrSharingViolation : kErrAccessDenied;
  } else if (unlinkat(resolved.AtFd(), resolved.AtName(), 0) != 0) {
    result = ErrorOfErrno(errno);
  } else {
    struct stat folder;
    if (!resolved.viaLink && fstat(resolved.folder, &folder) == 0) {
      NoteDeleted(resolved, folder);
      if (counted) SpaceDeleted(medium, folder, static_cast<uint64_t>(resolved.status.st_size));
    } else if (counted) {
      SpaceForget(medium);
    }
  }
  close(fd);
  if (counted) SpaceOwnChangesDone(medium);
  return result;
}

bool Exists(const char* path) {
  ResolvedPath resolved = ResolvePath(path, false);
  return !resolved.error && resolved.exists && S_ISREG(resolved.status.st_mode);
}

bool IsFolder(const char* path) {
  ResolvedPath resolved = ResolvePath(path, false);
  return !resolved.error && resolved.exists && S_ISDIR(resolved.status.st_mode);
}

// Reads up to n bytes at offset at into buffer, as many as the file holds; false on an error.
// A regular file gives fewer bytes than asked only at its end, so a short read ends it.
bool ReadAt(int fd, uint64_t at, void* buffer, uint16_t n, uint16_t* got) {
  auto* bytes = static_cast<unsigned char*>(buffer);
  size_t total = 0;
  bool sound = true;
  while (total < n) {
    size_t wanted = n - total;
    ssize_t part = pread(fd, bytes + total, wanted, static_cast<off_t>(at + total));
    if (part < 0 && errno == EINTR) continue;
    if (part < 0) sound = false;
    if (part <= 0) break;
    total += static_cast<size_t>(part);
    if (static_cast<size_t>(part) < wanted) break;
  }
  *got = static_cast<uint16_t>(total);
  return sound;
}

uint16_t Read(OpenFile& file, void* buffer, uint16_t n, uint16_t* done) {
  uint16_t got = 0;
  if (!ReadAt(FolderFileOf(file).fd, file.position, buffer, n, &got)) return kErrReadFault;
  file.position += got;
  *done = got;
  return 0;
}

uint16_t Peek(const OpenFile& file, uint64_t at, void* buffer, uint16_t n) {
  uint16_t got = 0;
  return ReadAt(FolderFileOf(file).fd, at, buffer, n, &got) ? got : 0;
}

// How many of n bytes at the file's position fit: below 4 GiB, and in the disk's free
// clusters. The file's size and position are the handle's own, so neither a seek nor a
// stat is needed; a fixed drive that is not filled holds writes to nothing, so it is not
// measured.
uint64_t BytesThatFit(OpenFile& file, uint64_t n) {
  uint64_t limit = kLargestDosFile;
  Space space;
  FolderMedium& medium = FolderOf(*file.medium);
  if (SpaceIsCounted(medium) && MeasureFolderSpaceForWrite(medium, &space) && space.counted) {
    uint64_t cluster = space.ClusterBytes();
    uint64_t held = (FolderFileOf(file).size + cluster - 1) / cluster;
    limit = std::min(limit, (held + space.freeClusters) * cluster);
  }
  if (file.position >= limit) return 0;
  return std::min(n, limit - file.position);
}

uint16_t Write(OpenFile& file, const void* buffer, uint16_t n, uint16_t* done) {
  FolderFile& own = FolderFileOf(file);
  if (n > 0) own.stampedByHost = false;
  uint64_t allowed = BytesThatFit(file, n);
  const auto* bytes = static_cast<const unsigned char*>(buffer);
  uint16_t result = 0;
  size_t stored = 0;
  while (stored < allowed) {
    ssize_t part = pwrite(own.fd, bytes + stored, allowed - stored, static_cast<off_t>(file.position + stored));
    if (part < 0 && errno == EINTR) continue;
    if (part < 0 && errno == ENOSPC) break;
    if (part < 0) {
      result = kErrWriteFault;
      break;
    }
    stored += static_cast<size_t>(part);
  }
  file.position += stored;
  if (file.position > own.size) {
    FolderMedium& medium = FolderOf(*file.medium);
    if (SpaceIsCounted(medium)) SpaceResized(medium, own.size, file.position);
    own.size = file.position;
  }
  *done = static_cast<uint16_t>(stored);
  return result;
}

uint16_t Close(OpenFile& file, bool stamp) {
  FolderFile& own = FolderFileOf(file);
  FolderMedium& medium = FolderOf(*file.medium);
  // What the watches hold of this file's own writes is taken in as the platform's.
  if (file.canWrite && SpaceIsCounted(medium)) SpaceSync(medium, &own);
  uint16_t result = 0;
  // A file the host has just stamped with the host clock's now needs no second stamp.
  bool stamped = own.stampedByHost && !file.dateSet && !Current().clockFixed;
  if (stamp && (file.dateSet || file.written) && !stamped) {
    int64_t seconds =
        file.dateSet ? UnpackDosDateTime(file.date, file.time) : NowMilliseconds() / 1000;
    timespec times[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
    if (futimens(own.fd, times) != 0) result = kErrWriteFault;
  }
  if (close(own.fd) != 0 && result == 0) result = kErrWriteFault;
  own.fd = -1;
  return result;
}

}  // namespace

const MediumMethods kFolderMethods = {
    Name, Open, Remove, Exists, IsFolder, FolderFind, Read, Write, Close, MeasureFolderSpace, Peek,
};

FolderMedium::~FolderMedium() {
  if (rootFd >= 0) close(rootFd);
  if (space.notify >= 0) close(space.notify);
}

FolderFile::~FolderFile() {
  if (fd >= 0) close(fd);
}

std::shared_ptr<Medium> NewFolderMedium(const Disk& disk, bool removable) {
  auto medium = std::make_shared<FolderMedium>();
  medium->methods = &kFolderMethods;
  medium->disk = disk;
  medium->removable = removable;
  return medium;
}

}  // namespace platform
