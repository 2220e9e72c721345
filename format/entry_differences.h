// entry_differences.h: in which fields two entries of one file disagree, as a file's first
// record and its catalogue entry are judged against each other.
#pragma once

#include <cstdint>

#include "format/file_entry.h"

namespace keepsake {

// The fields compared, one bit each, in the order they are told.
enum EntryField : uint8_t {
  kEntryPath = 1 << 0,  // all 128 bytes, the zeros behind the name too
  kEntrySize = 1 << 1,
  kEntryDate = 1 << 2,
  kEntryTime = 1 << 3,
  kEntryAttributes = 1 << 4,
  kEntryDisk = 1 << 5,    // FirstRecordDisk
  kEntryOffset = 1 << 6,  // FirstRecordOffset
};

// The fields that say which file an entry is: a record of another file, or of this one
// changed, differs in one of them.
inline constexpr uint8_t kEntryIdentity = kEntryPath | kEntrySize | kEntryDate | kEntryTime | kEntryAttributes;

// The EntryField bits of the fields in which a and b differ; 0 when they agree in all.
// CompressedSize, Reserved and Restore are not compared: a record carries no CompressedSize.
uint8_t EntryDifferences(const FileEntry& a, const FileEntry& b);

}  // namespace keepsake
