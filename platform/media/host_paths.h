// host_paths.h: DOS paths to host paths, inside the folder of their drive.
//
// A drive's root folder is resolved once and kept open (FolderMedium::rootFd); a path is walked
// from it one component at a time with openat and O_NOFOLLOW, so that no component is ever
// followed as a link without the check that it leads inside the root. Names are matched
// case-insensitively: the exact spelling and the one in capitals are looked up directly,
// any other spelling through the folder's case-folded index (FolderMedium::indexes), which the
// platform's own creates and deletes keep up to date and which is built again from a
// listing when the folder changed under it.
#pragma once

#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/media/folder_disk.h"

namespace platform {

// An owned file descriptor, closed when it goes.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  Descriptor& operator=(Descriptor&& other) noexcept;
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor();
  int get() const { return fd_; }

 private:
  int fd_ = -1;
};

struct ResolvedPath {
  uint16_t error = 0;  // 0, or the DOS error of a path that cannot be used
  char letter = 0;
  std::shared_ptr<FolderMedium> medium;
  std::string directory;  // host directory that holds the last component
  std::string name;       // the last component as given ("" for a directory path)
  std::string host;       // host path of the entry (matched name, or name as given)
  bool exists = false;
  struct stat status {};  // of host, symbolic links followed, when exists

  // The directory, open (O_PATH), and the entry's name in it: the matched name, or the
  // name as given when there is none. When the entry is a link that leads inside the
  // medium, viaLink is set and host is the real path of its target, to be used instead.
  int folder = -1;    // the directory's descriptor (the medium's root, or held)
  Descriptor held;    // the directory's descriptor when it is not the root
  std::string entry;
  bool viaLink = false;
  uint64_t resolution = 0;  // this resolution's number, for NoteCreated and NoteDeleted

  // The descriptor and name that reach the entry: (folder, entry), or (-1, host) for a link.
  int AtFd() const { return viaLink ? -1 : folder; }
  const char* AtName() const { return viaLink ? host.c_str() : entry.c_str(); }
};

// Resolves a DOS path on a folder disk. With pattern, the last component is left unmatched (a search
// pattern) and host is the directory. Errors: kErrPathNotFound (no such drive or directory,
// ".." above the root), kErrNotReady (no disk, or one of another kind), kErrAccessDenied (a
// link leading out).
ResolvedPath ResolvePath(const char* path, bool pattern);

// The platform made a new entry, or removed one, in the resolved directory (folder is the
// directory's stat after the change): the folder's index takes the change and the folder's
// new stamp, when this resolution found it up to date.
void NoteCreated(const ResolvedPath& path, const struct stat& folder);
void NoteDeleted(const ResolvedPath& path, const struct stat& folder);

// The medium's root folder, open: its descriptor, or -1 when the folder is gone. It is
// opened again when the folder at the disk's path is no longer the one kept open.
int MediumRootFd(FolderMedium& medium);
// The real host path of the medium's root folder ("" when it is gone).
std::string MediumRoot(FolderMedium& medium);
// True when hostPath, links followed, lies inside the medium's root folder.
bool InsideMedium(FolderMedium& medium, const std::string& hostPath);

// False for an entry that the medium does not hold: beside its one entry (Disk::only), a
// disk holds nothing else in its root.
bool Visible(const FolderMedium& medium, const std::string& directory, const std::string& name);

// Names in a host directory, sorted, without "." and "..".
std::vector<std::string> ListDirectory(const std::string& directory);
// The same for a directory given by a descriptor (O_PATH will do).
std::vector<std::string> ListDirectoryAt(int directory);
bool SameNameIgnoringCase(const std::string& a, const std::string& b);
// True when name holds a DOS wildcard (* or ?).
bool HasWildcard(const std::string& name);

}  // namespace platform
