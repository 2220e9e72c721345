// platform.h: the Windows 3.1 kernel, Windows user and graphics, and DOS services that a
// control calls, as free functions over one process-wide machine (machine.h installs it).
//
// Contract, for every service here:
// - Nothing throws. A service that can fail returns 0 for success or a DOS error code
//   (the constants below); outputs are written only on success unless said otherwise.
// - Paths are DOS paths: "A:\SAVE\DATA.001", "DATA.001", "\SAVE\X", forward slashes too.
//   They resolve against the drive's folder and the current drive and directory; names
//   match case-insensitively; a path never leaves the folder that its drive maps to
//   (".." above the root or a symbolic link leading out gives kErrPathNotFound or
//   kErrAccessDenied). A drive's folder is resolved once and kept open while it is the one
//   at the drive's path; names are found through each folder's case-folded index, which
//   follows the platform's own creates and deletes and is rebuilt when the folder changed.
// - DOS file handles are small non-negative numbers from a table of DOS's size; -1 is
//   never a handle. Every open is exclusive: a second open of the same file, in this
//   process or another, gets kErrSharingViolation.
// - Memory handles are 16 bits; a locked block is reached through a 32-bit far pointer
//   (selector:offset) that FarAddress turns into an address. This keeps the 32-bit pointer
//   fields of 16-bit records at their size on a 64-bit machine. A block holds at most
//   65536 bytes. A block keeps its far pointer for life; the address behind it changes
//   only in GlobalReAlloc (take it from FarAddress again afterwards). Blocks are exactly
//   their size, so a sanitizer build catches a step past the end.
// - Every service counts its calls and can be made to fail on demand (machine.h).
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// DOS error codes that callers tell apart.
inline constexpr uint16_t kErrFileNotFound = 2;
inline constexpr uint16_t kErrPathNotFound = 3;
inline constexpr uint16_t kErrTooManyOpenFiles = 4;
inline constexpr uint16_t kErrAccessDenied = 5;
inline constexpr uint16_t kErrInvalidHandle = 6;
inline constexpr uint16_t kErrOutOfMemory = 8;
inline constexpr uint16_t kErrInvalidDrive = 15;
inline constexpr uint16_t kErrNoMoreFiles = 18;
inline constexpr uint16_t kErrWriteProtected = 19;
inline constexpr uint16_t kErrNotReady = 21;
inline constexpr uint16_t kErrUnknownMedia = 26;
inline constexpr uint16_t kErrSectorNotFound = 27;
inline constexpr uint16_t kErrWriteFault = 29;
inline constexpr uint16_t kErrReadFault = 30;
inline constexpr uint16_t kErrGeneralFailure = 31;
inline constexpr uint16_t kErrSharingViolation = 32;

// DOS attribute bits.
inline constexpr uint8_t kAttrReadOnly = 0x01;
inline constexpr uint8_t kAttrHidden = 0x02;
inline constexpr uint8_t kAttrSystem = 0x04;
inline constexpr uint8_t kAttrVolumeLabel = 0x08;
inline constexpr uint8_t kAttrDirectory = 0x10;
inline constexpr uint8_t kAttrArchive = 0x20;

// ---- Files by name ----------------------------------------------------------------------

// Opens an existing file for reading, exclusively.
uint16_t DosOpenRead(const char* path, int16_t* handle);
// Opens an existing file for writing only, exclusively.
uint16_t DosOpenWrite(const char* path, int16_t* handle);
// Creates a file, or cuts an existing one to zero length, and opens it for reading and
// writing, exclusively.
uint16_t DosCreate(const char* path, int16_t* handle);
uint16_t DosDelete(const char* path);
// True when a regular file of that name exists (directories do not count).
bool DosFileExists(const char* path);

// ---- Files by handle --------------------------------------------------------------------

// Reads up to n bytes; *done is the count read (0 at the end of the file).
uint16_t DosRead(int16_t handle, void* buffer, uint16_t n, uint16_t* done);
// Writes n bytes; *done is the count stored. A full disk stores what fits and still
// returns 0: the caller compares *done with n.
uint16_t DosWrite(int16_t handle, const void* buffer, uint16_t n, uint16_t* done);
// Closes the handle; the handle is free afterwards even when the close reports an error.
uint16_t DosClose(int16_t handle);
// Moves the position to offset bytes from the start of the file.
uint16_t DosSeek(int16_t handle, uint32_t offset);
uint16_t DosTell(int16_t handle, uint32_t* position);
// Not a DOS service, for reading ahead: copies up to n bytes from `ahead` bytes past the
// handle's position and gives their count, without moving the position; neither counted
// nor ever failed (a bad handle, a file on an image disk or an error gives 0). What it
// gives may differ from what a later DosRead there reads, should the file change between.
uint16_t PeekFile(int16_t handle, uint32_t ahead, void* buffer, uint16_t n);
// Sets the file's DOS packed date and time of last write (kept when it is closed).
uint16_t DosSetFileDateTime(int16_t handle, uint16_t date, uint16_t time);

// ---- Directory search -------------------------------------------------------------------

// One search in progress and its latest find. The search state lives in the machine;
// `search` names it. A search that runs to kErrNoMoreFiles releases it; one that is
// abandoned is reclaimed later.
struct FindData {
  uint32_t search;
  uint8_t attributes;
  uint16_t time;  // DOS packed time of last write
  uint16_t date;  // DOS packed date of last write
  uint32_t size;
  char name[256];  // name only, no directory
};

// Finds the first entry matching pattern (wildcards * and ? in the last component) whose
// hidden, system and directory bits are all in mask. The volume label is found only with
// 0x08 in the mask. Errors: kErrNoMoreFiles (nothing matches), kErrFileNotFound,
// kErrPathNotFound, kErrNotReady.
uint16_t DosFindFirst(const char* pattern, uint8_t mask, FindData* find);
// The next entry of the same search, or kErrNoMoreFiles.
uint16_t DosFindNext(FindData* find);

// ---- Drives -----------------------------------------------------------------------------

inline constexpr uint16_t kDriveNone = 0;
inline constexpr uint16_t kDriveRemovable = 2;
inline constexpr uint16_t kDriveFixed = 3;

// Drive type by number, A = 0.
uint16_t GetDriveType(int drive);
// The current drive, 1 = A.
uint8_t DosGetCurrentDrive();
// Selects drive (1 = A); a drive that does not exist leaves the current drive unchanged.
void DosSelectDrive(uint8_t drive);

struct DiskFree {
  uint16_t availableClusters;
  uint16_t sectorsPerCluster;
  uint16_t bytesPerSector;
  uint16_t totalClusters;
};
// Free space of drive (0 = current, 1 = A), 16-bit figures as DOS gives them.
// kErrInvalidDrive for no such drive and for a removable drive without a disk.
uint16_t DosGetDiskFree(uint8_t drive, DiskFree* free);

// ---- Date and time ----------------------------------------------------------------------

struct DosDate {
  uint8_t day;
  uint8_t month;
  uint16_t year;
  uint8_t weekday;  // 0 = Sunday
};
struct DosTime {
  uint8_t hour;
  uint8_t minute;
  uint8_t second;
  uint8_t hundredths;
};
void DosGetDate(DosDate* date);
void DosGetTime(DosTime* time);

// A packed DOS date and time as the file system stores them, in their parts: the date's
// bits 0-4 are the day, 5-8 the month, 9-15 the years since 1980; the time's bits 0-4 are
// two-second steps, 5-10 the minute, 11-15 the hour. Nothing is checked.
struct DosStamp {
  uint16_t year;
  uint8_t month, day, hour, minute, second;
};
inline DosStamp SplitDosStamp(uint16_t date, uint16_t time) {
  return {static_cast<uint16_t>((date >> 9) + 1980), static_cast<uint8_t>((date >> 5) & 0x0F),
          static_cast<uint8_t>(date & 0x1F), static_cast<uint8_t>(time >> 11),
          static_cast<uint8_t>((time >> 5) & 0x3F), static_cast<uint8_t>((time & 0x1F) * 2)};
}
// The seconds since 1 January 1970 of a packed DOS date and time in local time.
int64_t UnpackDosDateTime(uint16_t date, uint16_t time);
// The current time in seconds since 1 January 1970.
uint32_t TimeSeconds();

// ---- Global memory ----------------------------------------------------------------------

inline constexpr uint16_t kGmemFixed = 0x0000;
inline constexpr uint16_t kGmemZeroInit = 0x0040;

// A new block of size bytes (1 to 65536), or 0.
uint16_t GlobalAlloc(uint16_t flags, uint32_t size);
// The block's far pointer, or 0 for a bad handle. A block's selector is its handle: the far
// pointer is (handle << 16) with offset 0, and it stays the same when the block is
// reallocated, so a far pointer kept in a record also gives back its block's handle.
uint32_t GlobalLock(uint16_t memory);
bool GlobalUnlock(uint16_t memory);
// Resizes a block, keeping its contents up to the smaller size; new bytes are zero with
// kGmemZeroInit. Returns the (same) handle, or 0 when it cannot grow; the old block then
// stays as it was.
uint16_t GlobalReAlloc(uint16_t memory, uint32_t size, uint16_t flags);
// Returns 0 when freed, the handle when it was not a live block.
uint16_t GlobalFree(uint16_t memory);
// The address behind a far pointer from GlobalLock (plus an offset in its low 16 bits);
// nullptr for 0. A far pointer that names no live block is a fault (assertion).
void* FarAddress(uint32_t farPointer);

// ---- Modules and resources --------------------------------------------------------------

// Loads a module (a shared object) and gives its instance handle, or 0.
uint16_t LoadLibrary(const char* path);
// An exported entry of a loaded module, or nullptr.
void* GetProcAddress(uint16_t instance, const char* name);
void FreeLibrary(uint16_t instance);

// Copies string resource id of the module into buffer: at most size - 1 bytes, never
// splitting a UTF-8 character, then a zero. Returns the bytes copied, 0 when there is none.
int LoadString(uint16_t instance, uint16_t id, char* buffer, int size);

// ---- Bitmaps, windows and painting ------------------------------------------------------

// A bitmap resource of the module as a GDI object, or 0.
uint16_t LoadBitmap(uint16_t instance, uint16_t id);
// Width and height of a bitmap; false for a bad handle.
bool GetBitmapSize(uint16_t bitmap, int16_t* width, int16_t* height);
// Deletes a bitmap or device context object; false for a bad handle.
bool DeleteObject(uint16_t object);

inline constexpr uint16_t kSwpNoMove = 0x0002;
inline constexpr uint16_t kSwpNoZOrder = 0x0004;
bool SetWindowPos(uint16_t window, uint16_t insertAfter, int16_t x, int16_t y, int16_t width,
                  int16_t height, uint16_t flags);

struct PaintStruct {
  uint16_t dc;
};
// The window's device context for painting, or 0.
uint16_t BeginPaint(uint16_t window, PaintStruct* paint);
void EndPaint(uint16_t window, const PaintStruct* paint);
// A memory device context compatible with dc, or 0.
uint16_t CreateCompatibleDC(uint16_t dc);
bool DeleteDC(uint16_t dc);
// Selects a bitmap into a memory device context; gives the one it held (or 0).
uint16_t SelectObject(uint16_t dc, uint16_t object);
inline constexpr uint32_t kSrcCopy = 0x00CC0020;
// Copies width x height pixels from (sx, sy) of source to (x, y) of dest.
bool BitBlt(uint16_t dest, int16_t x, int16_t y, int16_t width, int16_t height, uint16_t source,
            int16_t sx, int16_t sy, uint32_t rop);

// ---- Message boxes ----------------------------------------------------------------------

inline constexpr uint16_t kMbOk = 0;
inline constexpr uint16_t kMbOkCancel = 1;
inline constexpr uint16_t kMbYesNoCancel = 3;
inline constexpr uint16_t kMbYesNo = 4;
inline constexpr int16_t kIdOk = 1;
inline constexpr int16_t kIdCancel = 2;
inline constexpr int16_t kIdYes = 6;
inline constexpr int16_t kIdNo = 7;

// Shows text under caption with the buttons of type and gives the button pressed.
int16_t MessageBox(uint16_t owner, const char* text, const char* caption, uint16_t type);

}  // namespace platform
