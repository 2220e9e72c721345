// folder_disk.h: a disk kept as a host folder (a simulated floppy or disk of a geometry, a
// fixed drive, a mounted medium) and what the platform keeps of it: the root folder,
// resolved once and kept open, the folders' case-folded indexes and the space count.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/media/medium.h"

namespace platform {

// A host folder as the kernel names it (device and inode), and what tells that it changed:
// its modification and change times (fine-grained once looked at), size and inode.
struct FolderKey {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator<(const FolderKey& other) const {
    return device != other.device ? device < other.device : inode < other.inode;
  }
  bool operator==(const FolderKey& other) const {
    return device == other.device && inode == other.inode;
  }
};
struct FolderStamp {
  FolderKey key;
  timespec modified{};
  timespec changed{};
  off_t size = 0;
  bool operator==(const FolderStamp& other) const;
};
FolderStamp StampOf(const struct stat& status);

// The names of one folder by their case-folded spelling, each with its spellings in sorted
// order; valid while the folder's stamp is the one recorded (the platform's own creates and
// deletes keep both up to date).
struct FolderIndex {
  FolderStamp stamp;
  std::unordered_map<std::string, std::vector<std::string>> names;
  uint64_t validIn = 0;  // the resolution that last found the stamp unchanged
  uint64_t usedAt = 0;   // for dropping the least recently used index
};

// The used clusters of a simulated disk, kept as a running count: counted once by listing,
// then changed by the platform's own creates, writes, cuts and deletes. An inotify watch on
// every folder of the disk tells of changes made by anyone else; they make the count be
// taken again from the listing.
struct SpaceCount {
  bool valid = false;
  // Measured, watch drained, and nothing changed by the platform since: the write of the
  // block just measured takes the count as it stands.
  bool measured = false;
  uint64_t used = 0;
  int notify = -1;  // inotify descriptor, -1 when the disk could not be watched
  struct Folder {
    FolderKey key;
    uint64_t entries = 0;  // without "." and ".."
    bool root = false;     // the root takes no clusters of its own
  };
  std::map<int, FolderKey> watches;  // watch descriptor -> folder
  std::map<FolderKey, Folder> folders;
};

struct FolderMedium : Medium {
  int rootFd = -1;        // O_PATH descriptor of the root folder, -1 until first resolved
  std::string rootReal;   // its real host path
  FolderKey rootKey;
  int64_t rootBorn = 0;   // its time of birth in nanoseconds, 0 when the host has none
  std::map<FolderKey, FolderIndex> indexes;
  uint64_t indexClock = 0;
  SpaceCount space;
  // The host file system's figures (a fixed drive or a mounted medium), kept for a moment
  // while they lie far above what DOS can report (HostSpace in space.cpp).
  struct HostFigures {
    int64_t measuredAt = 0;  // steady clock, nanoseconds; 0 = never
    uint64_t total = 0;      // bytes
    uint64_t available = 0;  // bytes
  } host;

  ~FolderMedium() override;
};

// An open host file.
struct FolderFile : MediumFile {
  int fd = -1;
  uint64_t size = 0;  // kept, so that a write needs no stat to know it
  // Made or cut by the open and not written since: the host gave it the time of now.
  bool stampedByHost = false;
  // The folder that holds the file, and its name there, so that the space count tells the
  // file's own changes from anyone else's; unset when the disk's space is not counted.
  FolderKey folder;
  std::string entry;

  ~FolderFile() override;
};

extern const MediumMethods kFolderMethods;

// The folder kind's own state of a medium of that kind, and of a file open on one.
inline FolderMedium& FolderOf(Medium& medium) { return static_cast<FolderMedium&>(medium); }
inline const FolderMedium& FolderOf(const Medium& medium) {
  return static_cast<const FolderMedium&>(medium);
}
inline FolderFile& FolderFileOf(const OpenFile& file) { return static_cast<FolderFile&>(*file.own); }

// The entries of the folder that pattern names (the folder kind's search).
uint16_t FolderFind(const char* pattern, uint8_t mask, Search* search);

}  // namespace platform
