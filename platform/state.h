// state.h: the insides of a machine, shared by the platform's own files only.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/machine.h"
#include "platform/platform.h"

namespace platform {

namespace fat {
struct Volume;
}
struct ImageFile;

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

// What a drive letter holds at the moment: a fixed folder or a disk in a slot, and what the
// platform keeps for it: the root folder, resolved once and kept open, the folder indexes
// and the space count.
struct Medium {
  Disk disk;
  bool removable = false;
  bool filled = false;
  std::shared_ptr<fat::Volume> volume;  // an image disk, mounted when inserted
  uint16_t imageError = 0;              // why an image disk could not be mounted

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

  Medium() = default;
  Medium(const Medium&) = delete;
  Medium& operator=(const Medium&) = delete;
  ~Medium();
};

struct Drive {
  enum Kind { kNone, kFixed, kRemovable } kind = kNone;
  std::shared_ptr<Medium> medium;  // null: a removable drive without a disk
  std::string currentDirectory = "\\";
};

struct OpenFile {
  int fd = -1;
  char letter = 0;
  std::shared_ptr<Medium> medium;
  bool canRead = false;
  bool canWrite = false;
  bool written = false;
  bool dateSet = false;
  uint16_t date = 0;
  uint16_t time = 0;
  std::shared_ptr<ImageFile> image;  // a file on an image disk (fd unused)
  // Kept here so that a read or write needs no seek and no stat to know them.
  uint64_t position = 0;
  uint64_t size = 0;
  dev_t device = 0;  // the file's identity, for the sharing check of later opens
  ino_t inode = 0;
  FolderKey folder;   // the folder that holds the file, and its name there, so that the
  std::string entry;  // space count tells the file's own changes from anyone else's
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

struct MemoryBlock {
  std::vector<unsigned char> bytes;
  uint32_t locks = 0;
};

struct Module {
  void* library = nullptr;  // dlopen handle; null for a registered table
  const ModuleResources* table = nullptr;
  uint32_t references = 0;
};

struct Bitmap {
  Surface pixels;
  uint16_t selectedInto = 0;
};

struct DeviceContext {
  uint16_t window = 0;  // a window's paint DC
  uint16_t bitmap = 0;  // a memory DC's selected bitmap
  bool memory = false;
};

struct Window {
  WindowSpec shape;
  Surface surface;
};

struct Fault {
  uint64_t at = 0;
  bool onward = false;
  uint16_t error = 0;
};

struct WriteCut {
  uint16_t bytes = 0;
  uint16_t error = 0;
};

struct ServiceFaults {
  uint64_t calls = 0;
  std::optional<Fault> fault;
  std::map<uint64_t, std::function<void()>> hooks;
};

// The cores of the host, at least 1.
unsigned CoreCount();

struct MachineState {
  std::array<Drive, 26> drives;
  char currentDrive = 0;

  uint16_t handleLimit = 20;
  std::map<int16_t, OpenFile> files;

  unsigned threads = CoreCount();

  uint32_t nextSearch = 1;
  std::map<uint32_t, Search> searches;

  uint16_t nextMemory = 1;
  std::map<uint16_t, MemoryBlock> memory;

  uint16_t nextModule = 1;
  std::map<uint16_t, Module> modules;

  uint16_t nextObject = 1;
  std::map<uint16_t, Bitmap> bitmaps;
  std::map<uint16_t, DeviceContext> contexts;

  uint16_t nextWindow = 1;
  std::map<uint16_t, Window> windows;

  bool clockFixed = false;
  int64_t clockMilliseconds = 0;

  MessageBoxHandler messageBox;

  std::array<ServiceFaults, kServiceCount> services;
  std::map<uint64_t, WriteCut> writeCuts;
  uint64_t imageWrites = 0;
  std::map<uint64_t, std::function<void()>> imageWriteHooks;

  ~MachineState();
};

// The machine the services act on: the installed one or the built-in one.
MachineState& Current();

// Counts a call of service, runs its hook, and gives the injected error if this call fails.
std::optional<uint16_t> Enter(Service service);
// Counts a write into an image file that has reached it, and runs its hook.
void ImageWritten();

// A fresh 16-bit handle that is not a key of used (never 0), or 0 when all are taken.
template <typename Map>
uint16_t FreshHandle(uint16_t& next, const Map& used) {
  for (uint32_t tries = 0; tries < 0xFFFF; ++tries) {
    uint16_t candidate = next;
    next = static_cast<uint16_t>(next == 0xFFFF ? 1 : next + 1);
    if (candidate != 0 && used.find(candidate) == used.end()) return candidate;
  }
  return 0;
}

// Clock and DOS packed times (clock.cpp).
int64_t NowMilliseconds();
void PackDosDateTime(int64_t secondsSince1970, uint16_t* date, uint16_t* time);

// The bytes of bitmap resource id of instance (modules.cpp).
bool FindBitmapResource(uint16_t instance, uint16_t id, const unsigned char** bytes, size_t* size);
// Decodes a .BMP file of 4 or 24 bits per pixel, uncompressed (bitmaps.cpp).
bool DecodeBmp(const unsigned char* bytes, size_t size, Surface* pixels);

// A GDI handle used by neither a bitmap nor a device context, or 0 (painting.cpp).
uint16_t FreshObjectHandle(MachineState& state);

// Releases what a machine's tables hold (files, modules); called when it goes away.
void CloseAllFiles(MachineState& state);
void FreeAllModules(MachineState& state);

}  // namespace platform
