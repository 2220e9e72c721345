// file_entry.h: the description of one file, as stored (152 bytes) in every file record and
// in the catalogue, and as kept in the file list (154 bytes, with the in-memory Restore flag).
#pragma once

#include <cstddef>
#include <cstdint>

#include "format/volume_header.h"

namespace keepsake {

inline constexpr uint16_t kFileEntryStoredSize = 152;
inline constexpr uint16_t kFileEntrySize = 154;
inline constexpr uint16_t kPathSize = 128;  // at most 127 characters and a zero

#pragma pack(push, 1)
struct FileEntry {
  char Path[kPathSize];
  uint16_t Date;  // DOS packed date of last write
  uint16_t Time;  // DOS packed time of last write
  int32_t Size;
  int16_t Attributes;  // attribute byte, sign-extended
  int32_t FirstRecordOffset;
  int32_t CompressedSize;
  uint16_t FirstRecordDisk;
  uint32_t Reserved;
  int16_t Restore;  // in memory only, never stored
};
#pragma pack(pop)

static_assert(sizeof(FileEntry) == kFileEntrySize);
static_assert(offsetof(FileEntry, Date) == 128);
static_assert(offsetof(FileEntry, Time) == 130);
static_assert(offsetof(FileEntry, Size) == 132);
static_assert(offsetof(FileEntry, Attributes) == 136);
static_assert(offsetof(FileEntry, FirstRecordOffset) == 138);
static_assert(offsetof(FileEntry, CompressedSize) == 142);
static_assert(offsetof(FileEntry, FirstRecordDisk) == 146);
static_assert(offsetof(FileEntry, Reserved) == 148);
static_assert(offsetof(FileEntry, Restore) == kFileEntryStoredSize);

}  // namespace keepsake
