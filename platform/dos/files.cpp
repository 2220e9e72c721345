// files.cpp: files by name: open, create, delete, existence; exclusive sharing.
#include "platform/dos/files.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/media/image_disk.h"
#include "platform/media/host_paths.h"
#include "platform/media/space.h"

namespace platform {

static constexpr uint64_t kLargestDosFile = 0xFFFFFFFFull;

bool OpenInThisProcess(const struct stat& status) {
  // Each handle keeps the device and inode of its file from its open.
  for (const auto& [handle, file] : Current().files)
    if (file.device == status.st_dev && file.inode == status.st_ino) return true;
  return false;
}

static uint16_t ErrorOfErrno(int error) {
  switch (error) {
    case ENOENT: return kErrFileNotFound;
    case ENOTDIR: return kErrPathNotFound;
    case EMFILE:
    case ENFILE: return kErrTooManyOpenFiles;
    case EWOULDBLOCK: return kErrSharingViolation;
    default: return kErrAccessDenied;
  }
}

int16_t FreeHandle() {
  const MachineState& state = Current();
  for (int h = kFirstFileHandle; h < state.handleLimit && h <= INT16_MAX; ++h)
    if (state.files.find(static_cast<int16_t>(h)) == state.files.end()) return static_cast<int16_t>(h);
  return -1;
}

// Whether a file that exists may be opened or removed as asked.
static uint16_t CheckExisting(const ResolvedPath& path, bool writing) {
  if (!S_ISREG(path.status.st_mode)) return kErrAccessDenied;
  if (static_cast<uint64_t>(path.status.st_size) > kLargestDosFile) return kErrAccessDenied;
  if (writing && !(path.status.st_mode & S_IWUSR)) return kErrAccessDenied;
  if (OpenInThisProcess(path.status)) return kErrSharingViolation;
  return 0;
}

enum class OpenKind { kRead, kWrite, kCreate };

static uint16_t OpenByName(Service service, const char* path, OpenKind kind, int16_t* handle) {
  if (auto error = Enter(service)) return *error;
  if (OnImage(path)) return ImageOpen(path, kind == OpenKind::kCreate, kind == OpenKind::kWrite, handle);
  ResolvedPath resolved = ResolvePath(path, false);
  if (resolved.error) return resolved.error;
  if (!resolved.exists && kind != OpenKind::kCreate) return kErrFileNotFound;
  if (resolved.exists)
    if (uint16_t error = CheckExisting(resolved, kind != OpenKind::kRead)) return error;
  int16_t slot = FreeHandle();
  if (slot < 0) return kErrTooManyOpenFiles;

  Medium& medium = *resolved.medium;
  bool counted = kind != OpenKind::kRead && SpaceIsCounted(medium);
  if (counted) SpaceSync(medium);
  int flags = kind == OpenKind::kRead    ? O_RDONLY
              : kind == OpenKind::kWrite ? O_WRONLY
                                         : O_RDWR | O_CREAT;
  // The name was checked to be no link; O_NOFOLLOW keeps it so until the open.
  int fd = openat(resolved.AtFd(), resolved.AtName(), flags | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW, 0666);
  if (fd < 0) return ErrorOfErrno(errno);
  bool made = kind == OpenKind::kCreate && !resolved.exists;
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
  if (kind == OpenKind::kCreate && size > 0 && ftruncate(fd, 0) != 0) {
    close(fd);
    if (counted) SpaceOwnChangesDone(medium);
    return kErrAccessDenied;
  }
  if (kind == OpenKind::kCreate) {
    if (counted) SpaceResized(medium, size, 0);
    size = 0;
  }
  if (counted) SpaceOwnChangesDone(medium);
  OpenFile file;
  file.fd = fd;
  file.letter = resolved.letter;
  file.medium = resolved.medium;
  file.canRead = kind != OpenKind::kWrite;
  file.canWrite = kind != OpenKind::kRead;
  file.written = kind == OpenKind::kCreate;
  file.size = size;
  file.device = status.st_dev;
  file.inode = status.st_ino;
  if (counted && !resolved.viaLink && (made || fstat(resolved.folder, &folder) == 0)) {
    file.folder = FolderKey{folder.st_dev, folder.st_ino};
    file.entry = resolved.entry;
  }
  Current().files[slot] = std::move(file);
  *handle = slot;
  return 0;
}

uint16_t DosOpenRead(const char* path, int16_t* handle) {
  return OpenByName(Service::OpenRead, path, OpenKind::kRead, handle);
}

uint16_t DosOpenWrite(const char* path, int16_t* handle) {
  return OpenByName(Service::OpenWrite, path, OpenKind::kWrite, handle);
}

uint16_t DosCreate(const char* path, int16_t* handle) {
  return OpenByName(Service::Create, path, OpenKind::kCreate, handle);
}

uint16_t DosDelete(const char* path) {
  if (auto error = Enter(Service::Delete)) return *error;
  if (OnImage(path)) return ImageDelete(path);
  ResolvedPath resolved = ResolvePath(path, false);
  if (resolved.error) return resolved.error;
  if (!resolved.exists) return kErrFileNotFound;
  if (uint16_t error = CheckExisting(resolved, true)) return error;
  // Another process that holds the file keeps it.
  int fd = openat(resolved.AtFd(), resolved.AtName(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW);
  if (fd < 0) return ErrorOfErrno(errno);
  Medium& medium = *resolved.medium;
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

bool DosFileExists(const char* path) {
  if (Enter(Service::FileExists)) return false;
  if (OnImage(path)) return ImageFileExists(path);
  ResolvedPath resolved = ResolvePath(path, false);
  return !resolved.error && resolved.exists && S_ISREG(resolved.status.st_mode);
}

void CloseAllFiles(MachineState& state) {
  for (auto& [handle, file] : state.files)
    if (file.fd >= 0) close(file.fd);
  state.files.clear();
  state.searches.clear();
}

}  // namespace platform
