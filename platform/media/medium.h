// medium.h: what a drive holds, behind one table of operations per kind of disk.
//
// A folder disk (a host folder with a geometry, also a fixed drive or a mounted medium) and
// an image disk (a FAT file system in an image file) each fill a MediumMethods table and keep
// their own state: the medium's in a struct derived from Medium, an open file's in one
// derived from MediumFile, a named entry's in one derived from NamedEntry. The DOS services
// (dos/) never ask which kind they hold: they count and fail the calls, keep the handle
// table and its sharing, cut writes, and call the medium's table for the rest.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "platform/platform.h"

namespace platform {

// The largest file DOS can hold.
inline constexpr uint64_t kLargestDosFile = 0xFFFFFFFFull;

struct MediumMethods;
struct Space;

struct Medium {
  const MediumMethods* methods = nullptr;
  Disk disk;
  bool removable = false;
  bool filled = false;

  Medium() = default;
  Medium(const Medium&) = delete;
  Medium& operator=(const Medium&) = delete;
  virtual ~Medium() = default;
};

// The medium that holds disk, of the kind the disk names (an image file or a folder).
std::shared_ptr<Medium> NewMedium(const Disk& disk, bool removable);
std::shared_ptr<Medium> NewFolderMedium(const Disk& disk, bool removable);
std::shared_ptr<Medium> NewImageMedium(const Disk& disk, bool removable);

// The drive's medium for letter, with the DOS error when it has none.
uint16_t MediumOf(char letter, std::shared_ptr<Medium>* medium);
// The medium of the drive that path names (or of the current drive), and that drive's
// letter in capitals.
uint16_t MediumOfPath(const char* path, std::shared_ptr<Medium>* medium, char* letter = nullptr);
// True while the drive of letter still holds medium (the same disk folder or image).
bool StillThere(char letter, const std::shared_ptr<Medium>& medium);

// Who a file is, for exclusive sharing: two opens of one file clash, whatever names led to
// it. On a folder disk the host's device and inode; on an image disk the image file, the
// folder's first cluster and the entry's index in it.
struct FileIdentity {
  std::string image;
  uint64_t volume = 0;
  uint64_t file = 0;
  bool operator==(const FileIdentity& other) const {
    return volume == other.volume && file == other.file && image == other.image;
  }
};

// What an open or a delete asks of the entry it names.
enum class Access { kRead, kWrite, kCreate, kDelete };

// An entry that a path names, found for an open or a delete; the kinds derive their own.
struct NamedEntry {
  bool exists = false;
  FileIdentity identity;  // when it exists
  virtual ~NamedEntry() = default;
};

// An open file's state of its kind.
struct MediumFile {
  virtual ~MediumFile() = default;
};

// A DOS handle's file: what the handle keeps, and the kind's own state.
struct OpenFile {
  char letter = 0;
  std::shared_ptr<Medium> medium;
  bool canRead = false;
  bool canWrite = false;
  bool written = false;
  bool dateSet = false;
  uint16_t date = 0;
  uint16_t time = 0;
  uint64_t position = 0;  // kept here, so that a read or write needs no seek
  FileIdentity identity;
  std::unique_ptr<MediumFile> own;
};

struct FoundEntry {
  std::string name;
  uint8_t attributes = 0;
  uint16_t date = 0;
  uint16_t time = 0;
  uint64_t size = 0;
};

struct Search {
  char letter = 0;
  std::shared_ptr<Medium> medium;
  std::vector<FoundEntry> entries;
  size_t next = 0;
};

// The operations of one kind of medium. Each answers as the DOS service of platform.h that
// calls it, with the errors of platform.h and machine.h; paths are DOS paths on a drive that
// holds a medium of this kind.
struct MediumMethods {
  // Resolves path and finds its entry for access; when the entry exists, refuses what the
  // kind does not allow (no file, read-only, too large) before anyone's handle is asked.
  uint16_t (*name)(const char* path, Access access, std::unique_ptr<NamedEntry>* entry);
  // Opens the entry named for access (kRead, kWrite, kCreate), which no handle holds, into
  // the handle's file (its kind's state and identity); kCreate makes it or cuts it to zero.
  uint16_t (*open)(NamedEntry& entry, Access access, OpenFile* file);
  // Removes the entry named for kDelete, which no handle holds.
  uint16_t (*remove)(NamedEntry& entry);
  // True when path names a file (no folder, no label).
  bool (*exists)(const char* path);
  // True when path names a folder that may be a drive's current directory.
  bool (*isFolder)(const char* path);
  // The entries that a search of pattern under mask finds, in the order they are given.
  uint16_t (*find)(const char* pattern, uint8_t mask, Search* search);
  // Reads up to n bytes at the file's position and moves it on by what was read.
  uint16_t (*read)(OpenFile& file, void* buffer, uint16_t n, uint16_t* done);
  // Writes n bytes (already cut by an injected fault) at the file's position and moves it
  // on; a full disk stores what fits.
  uint16_t (*write)(OpenFile& file, const void* buffer, uint16_t n, uint16_t* done);
  // Lets the file go, while its handle is still in the table; with stamp, first gives it
  // the date and time set on the handle or, when written, now. Without stamp it changes
  // nothing on the disk.
  uint16_t (*close)(OpenFile& file, bool stamp);
  // The medium's space now; false when it cannot be measured.
  bool (*measure)(Medium& medium, Space* space);
  // Copies up to n bytes from offset at of the file without moving its position, and gives
  // their count; 0 where the kind does not read ahead, or on any error.
  uint16_t (*peek)(const OpenFile& file, uint64_t at, void* buffer, uint16_t n);
};

}  // namespace platform
