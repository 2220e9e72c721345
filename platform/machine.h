// machine.h: the machine behind the services of platform.h, as an application or a test sets
// it up: drives and disks, the clock, the message box handler, fault injection, accounting,
// the host's windows and in-process modules.
//
// Contract:
// - One machine is installed per process at a time (Install); the services of platform.h
//   act on it. While none is installed a built-in empty machine serves: no drives, the host
//   clock, no message box handler. Uninstall returns the process to the built-in machine;
//   the machine keeps its state. Destroying a machine uninstalls it when installed, closes
//   its open files and frees its memory blocks, GDI objects, windows and modules.
// - Drive letters are 'A' to 'Z' (either case). A fixed drive is a host folder; a removable
//   drive is a slot that holds a Disk or nothing. Folders must exist when mapped/inserted.
// - A simulated disk counts its used space in whole clusters: each regular file takes
//   ceil(size / clusterBytes) clusters, each subdirectory ceil((entries + 2) * 32 /
//   clusterBytes) clusters (at least 1); the root directory takes none. A write that needs
//   more clusters than are free stores what fits. Host files put into the disk's folder by a
//   test count like any other. The count is kept as the platform's own creates, writes, cuts
//   and deletes go, and is taken afresh from a listing when an inotify watch on the disk's
//   folders tells of a change by anyone else (without watches, at every measure). The watch
//   is read at each measure; a write that follows a measure with no change by the platform
//   between (a run's block: measured, then written) is held to the count of that measure.
// - A fixed drive, and a disk made by MountedMedium, report the host file system's free
//   space (statvfs) in 512-byte sectors with the smallest power-of-two cluster (up to 64
//   sectors) that keeps the total within 65535 clusters, capped at 65535 clusters, so that
//   clusters * sectorsPerCluster * bytesPerSector never exceeds 2^31 - 1. While the host had
//   a GiB more than those capped figures can show, its measure is kept for 50 ms (the
//   figures could only change if a GiB went in that time).
// - An image disk is a raw FAT12/FAT16 image file (the sectors in order, as dd and emulators
//   keep a floppy) holding a real file system: it is mounted when inserted, and its
//   geometry, label and free space are the file system's. Its names are DOS short names,
//   its root folder holds what the boot sector allows, and every change is on the image
//   when the service returns. Entries made carry creation, last write and last access
//   stamps as VFAT systems and mtools keep them; reading changes nothing on the image. A damaged image gives DOS errors, never a crash: 26 for a
//   boot sector that describes no FAT disk, 27 for a sector or cluster beyond the disk,
//   31 for a looping or short chain and for changes to a disk with cross-linked clusters.
//   Current directories other than the root are for folder disks only.
// - File handles opened on a disk that is later ejected (or replaced) answer
//   kErrNotReady to every service; reinserting the same Disk makes them work again.
// - Not thread-safe: the machine runs on one thread, as the host does; Threads() only tells
//   how many threads a run may use for pure work over bytes beside it. Everything here may
//   be called at any time, also from inside a message box handler or an event handler.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/resources.h"

namespace platform {

// ---- Disks --------------------------------------------------------------------------------

struct DiskGeometry {
  uint16_t bytesPerSector = 512;
  uint16_t sectorsPerCluster = 1;
  uint32_t clusters = 0;  // data clusters of the empty disk

  uint32_t ClusterBytes() const { return uint32_t{bytesPerSector} * sectorsPerCluster; }
  uint64_t Bytes() const { return uint64_t{clusters} * ClusterBytes(); }
};

// X(kind, name, nominal bytes, bytes per sector, sectors per cluster, data clusters, then
// the boot sector's figures: sectors, root entries, media byte, sectors per FAT, sectors per
// track): the five floppies, with the data area of a freshly formatted FAT12 disk of each.
#define PLATFORM_FLOPPIES(X)                                        \
  X(k360K, "360K", 360 * 1024, 512, 2, 354, 720, 112, 0xFD, 2, 9)    \
  X(k720K, "720K", 720 * 1024, 512, 2, 713, 1440, 112, 0xF9, 3, 9)   \
  X(k1200K, "1.2M", 1200 * 1024, 512, 1, 2371, 2400, 224, 0xF9, 7, 15) \
  X(k1440K, "1.44M", 1440 * 1024, 512, 1, 2847, 2880, 224, 0xF0, 9, 18) \
  X(k2880K, "2.88M", 2880 * 1024, 512, 2, 2863, 5760, 240, 0xF0, 9, 36)

enum class Floppy {
#define PLATFORM_FLOPPY_KIND(kind, ...) kind,
  PLATFORM_FLOPPIES(PLATFORM_FLOPPY_KIND)
#undef PLATFORM_FLOPPY_KIND
};

struct FloppyPreset {
  Floppy kind;
  const char* name;  // as a user names it: "1.44M"
  uint64_t nominalBytes;
};
inline constexpr FloppyPreset kFloppyPresets[] = {
#define PLATFORM_FLOPPY_PRESET(kind, name, bytes, ...) \
  {Floppy::kind, name, bytes},
    PLATFORM_FLOPPIES(PLATFORM_FLOPPY_PRESET)
#undef PLATFORM_FLOPPY_PRESET
};

// The data area of a freshly formatted FAT12 floppy of that kind (1.44M: 2847 clusters of
// 512 bytes, 1,457,664 bytes free).
DiskGeometry FloppyGeometry(Floppy kind);
// A disk of about bytes: 512-byte sectors, the smallest power-of-two cluster (up to 64
// sectors) that keeps the count within 65535 clusters; free space is bytes rounded down to
// whole clusters. Sizes beyond 65535 clusters of 32 KiB are cut to that (just under 2 GiB).
DiskGeometry GeometryOfSize(uint64_t bytes);

struct Disk {
  std::string folder;  // host folder that holds the disk's root directory
  DiskGeometry geometry;
  std::string label;  // volume label, found only by searches with kAttrVolumeLabel; "" = none
  bool hostMedium = false;  // free space from the host file system, not from geometry
  std::string image;  // an image file holding the disk's file system (folder unused)
  // The one entry of the folder's root that the disk holds ("" = all): a file read where it
  // lies, beside others that are no part of this disk. Matched without regard to case.
  std::string only;
};

// A simulated floppy on folder.
Disk FloppyDisk(std::string folder, Floppy kind, std::string label = "");
// A simulated disk of about bytes on folder (GeometryOfSize).
Disk DiskOfSize(std::string folder, uint64_t bytes, std::string label = "");
// A disk image file; geometry and label are read from it when it is inserted.
Disk ImageDisk(std::string imagePath);
// Writes a blank image of a floppy of kind at path, as DOS's FORMAT lays one out: boot
// sector with the floppy's BPB and media byte, two FATs, an empty root holding label
// ("" for none). False for a label DOS would refuse or a file that cannot be written.
bool FormatImage(const std::string& path, Floppy kind, const std::string& label = "");

// What a write cut short may leave on a disk image, found as fsck.fat finds it: the FAT
// copies differing (the first is taken, as fsck.fat -a takes it), files whose chain runs on
// past their size (cut to it), clusters taken in the FAT that no chain holds (reclaimed).
// Mending these costs no file a byte. What would cost one (a chain that leaves the disk,
// loops, shares a cluster or ends before its file) is damage, never mended here.
struct ImageMending {
  struct Cut {
    std::string path;  // "/NAME.EXT", "/FOLDER/NAME.EXT", as fsck.fat names it
    uint32_t size = 0;
    uint64_t keptBytes = 0;  // the clusters that hold the size, in bytes
  };
  uint16_t error = 0;  // the DOS error of an image that cannot be read as a FAT disk
  bool fatsDiffer = false;
  std::vector<Cut> cut;
  uint32_t lostClusters = 0;
  uint64_t lostBytes = 0;
  std::vector<std::string> damaged;  // the paths of the files and folders whose chain is
  bool Any() const { return fatsDiffer || !cut.empty() || lostClusters != 0; }
};
// Looks only.
ImageMending CheckImage(const std::string& path);
// Mends what CheckImage finds, when the image holds no damage; says what it mended.
ImageMending MendImage(const std::string& path);
// A real mounted medium (USB stick, floppy): its mount point as the disk's folder, free
// space from statvfs, DOS-capped as for fixed drives.
Disk MountedMedium(std::string mountPoint, std::string label = "");

// ---- Services (for counters and faults) -------------------------------------------------

// X(name): every service that can be counted and failed, named as in platform.h without
// its prefix.
#define PLATFORM_SERVICES(X)                                                              \
  X(OpenRead) X(OpenWrite) X(Create) X(Delete) X(FileExists)                              \
  X(Read) X(Write) X(Close) X(Seek) X(Tell) X(SetFileDateTime)                            \
  X(FindFirst) X(FindNext)                                                                \
  X(GetDriveType) X(GetCurrentDrive) X(SelectDrive) X(GetDiskFree)                        \
  X(GetDate) X(GetTime) X(TimeSeconds)                                                    \
  X(GlobalAlloc) X(GlobalLock) X(GlobalUnlock) X(GlobalReAlloc) X(GlobalFree)             \
  X(LoadLibrary) X(GetProcAddress) X(FreeLibrary) X(LoadString)                           \
  X(LoadBitmap) X(GetBitmapSize) X(DeleteObject)                                          \
  X(SetWindowPos) X(BeginPaint) X(EndPaint) X(CreateCompatibleDC) X(DeleteDC)             \
  X(SelectObject) X(BitBlt)                                                               \
  X(MessageBox)

enum class Service : uint8_t {
#define PLATFORM_SERVICE_ENUM(name) name,
  PLATFORM_SERVICES(PLATFORM_SERVICE_ENUM)
#undef PLATFORM_SERVICE_ENUM
  kCount
};
inline constexpr size_t kServiceCount = static_cast<size_t>(Service::kCount);

// The service's name as in platform.h without its prefix ("OpenRead", "GlobalAlloc", ...).
const char* ServiceName(Service service);
// The service of that name (case-insensitive); false when there is none.
bool ServiceByName(const std::string& name, Service* service);

// ---- Message boxes ----------------------------------------------------------------------

// Gets text, caption and type (kMbOk ... kMbYesNo), gives the button pressed (kIdOk ...).
using MessageBoxHandler =
    std::function<int16_t(const std::string& text, const std::string& caption, uint16_t type)>;

// ---- The machine ------------------------------------------------------------------------

struct MachineState;

class Machine {
 public:
  Machine();
  ~Machine();  // uninstalls itself when installed
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // Drives. Mapping a letter again replaces what it was (its open files go not-ready).
  void MapFixed(char letter, const std::string& folder);
  void MapRemovable(char letter);  // an empty slot
  void Unmap(char letter);
  // Puts disk into the slot of a removable drive (an earlier disk comes out). Returns false
  // when letter is not a removable drive.
  bool Insert(char letter, const Disk& disk);
  bool Eject(char letter);
  bool HasDisk(char letter) const;
  // The disk in the slot, or nullptr.
  const Disk* DiskIn(char letter) const;
  // No free cluster left on the drive's disk until FreeDisk; files already there stay.
  void FillDisk(char letter);
  void FreeDisk(char letter);

  // Current drive (letter) and the current directory of a drive ("\" or "\SAVE\SUB").
  // SetCurrentDrive returns false for a letter that is not mapped.
  bool SetCurrentDrive(char letter);
  char CurrentDrive() const;  // 0 when no drive is mapped
  bool SetCurrentDirectory(char letter, const std::string& dosPath);
  std::string CurrentDirectory(char letter) const;

  // Clock. The host clock by default; a fixed clock stands still until advanced.
  void FixClock(int64_t secondsSince1970, uint8_t hundredths = 0);
  // Fixes the clock at a local date and time.
  void FixClockLocal(int year, int month, int day, int hour, int minute, int second,
                     uint8_t hundredths = 0);
  // Moves the clock on; a running host clock is fixed at its present time first.
  void AdvanceClock(int64_t milliseconds);
  void UseHostClock();

  // Message boxes; an empty handler removes it. Without one a box answers kIdCancel where
  // it has a Cancel button, else kIdNo, else kIdOk.
  void SetMessageBoxHandler(MessageBoxHandler handler);

  // Faults. Calls are counted per service from 1 since the last ResetCalls. A failed call
  // does nothing and gives its service's failure: the DOS error for services that return
  // one (*done = 0, other outputs untouched); 0 for GlobalAlloc, GlobalLock, GlobalReAlloc,
  // LoadLibrary, LoadString, LoadBitmap, BeginPaint, CreateCompatibleDC, SelectObject,
  // GetDriveType and MessageBox; the handle for GlobalFree; false or nullptr for the others
  // that return bool or a pointer. The void services, DosGetCurrentDrive and TimeSeconds
  // are only counted.
  void FailAt(Service service, uint64_t n, uint16_t error);       // that call only
  void FailFrom(Service service, uint64_t n, uint16_t error);     // that call and every later
  // Write number n stores only bytes (fewer than asked) and returns error (0: success with
  // *done = bytes, as a full disk does).
  void CutWrite(uint64_t n, uint16_t bytes, uint16_t error = 0);
  // Runs hook just before call n of service (before its fault is looked at); the hook may
  // change the machine (eject a disk, fill it, set faults).
  void BeforeCall(Service service, uint64_t n, std::function<void()> hook);
  void ClearFaults();  // faults, cuts and hooks
  uint64_t Calls(Service service) const;
  void ResetCalls();  // the image writes' count too
  // Writes into image files, counted from 1 since the last ResetCalls: each a sector, or
  // the two sectors of a FAT entry split between them, which go in one write. Runs hook
  // just after write n has reached the file, so a test may end the process where a kill
  // could.
  void AfterImageWrite(uint64_t n, std::function<void()> hook);
  uint64_t ImageWrites() const;

  // Accounting, so a test sees a leak.
  size_t LiveMemoryBlocks() const;
  size_t OpenFiles() const;
  size_t LiveGdiObjects() const;  // bitmaps, memory DCs, paint DCs not yet ended
  size_t LoadedModules() const;   // loaded or registered, not yet freed
  size_t LiveWindows() const;

  // Size of DOS's handle table (default 20, of which the first 5 are taken by the standard
  // devices as in DOS, so 15 files can be open). Takes effect for later opens.
  void SetHandleLimit(uint16_t limit);

  // Threads a run may spread its work over bytes on (compressing and decoding blocks):
  // one per core unless set; 0 counts as 1, and 1 keeps all of it on the caller's thread.
  void SetThreads(unsigned threads);
  unsigned Threads() const;

  // For the platform's own files.
  MachineState& State() { return *state_; }

 private:
  std::unique_ptr<MachineState> state_;
};

void Install(Machine& machine);
void Uninstall();
// The installed machine's Threads(), or one per core for the built-in one.
unsigned MachineThreads();
// The installed machine, or nullptr while the built-in one serves.
Machine* Installed();

// ---- Host files beside the platform -----------------------------------------------------

// Renames the host file from to to (rename(2), replacing a file there at once) for an
// application that stages files on a drive's folder itself; when both lie in one folder, the
// platform's index of that folder takes the new name instead of going stale, so that no
// later lookup there lists the folder again. False, with errno set, when the rename fails.
// Not a DOS service: neither counted nor failed.
bool RenameHostFile(const std::string& from, const std::string& to);

// ---- In-process modules -------------------------------------------------------------------

// An instance handle for a library linked into the program; its resources and exports come
// from table. FreeLibrary releases it. 0 when table is null.
uint16_t RegisterModule(const ModuleResources* table);

// ---- Windows, for the host ----------------------------------------------------------------

struct WindowSpec {
  uint32_t classStyle = 0;
  uint32_t style = 0;
  int16_t x = 0;
  int16_t y = 0;
  int16_t width = 0;
  int16_t height = 0;
};
struct WindowRect {
  int16_t x;
  int16_t y;
  int16_t width;
  int16_t height;
};

// A window with a pixel surface of width x height, white; 0 for a negative size.
uint16_t CreateHostWindow(const WindowSpec& shape);
bool DestroyHostWindow(uint16_t window);
bool GetWindowRect(uint16_t window, WindowRect* rect);
bool GetWindowSpec(uint16_t window, WindowSpec* shape);  // styles and current rect

// A window's pixels, row by row from the top, each 0xRRGGBB. Resizing keeps the pixels
// that still fit; new ones are white.
struct Surface {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};
// A copy of the window's surface; empty for a bad handle.
Surface ReadSurface(uint16_t window);
// A bitmap's pixels (as a Surface); empty for a bad handle.
Surface ReadBitmap(uint16_t bitmap);

inline constexpr uint32_t kWhite = 0xFFFFFF;

}  // namespace platform
