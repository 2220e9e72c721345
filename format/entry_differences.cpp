/*
 * Compares two file entries field by field and gathers the differences into one bit mask.
 */
#include "format/entry_differences.h"

#include <cstring>

namespace keepsake {

uint8_t EntryDifferences(const FileEntry& a, const FileEntry& b) {
  uint8_t fields = 0;
  // Each comparison runs whatever the earlier ones gave: entries differing in Size and Time give 2
  // | 8 = 10.
  auto add = [&](bool differs, EntryField field) {
    if (differs) fields |= field;
  };
  add(std::memcmp(a.Path, b.Path, kPathSize) != 0, kEntryPath);
  add(a.Size != b.Size, kEntrySize);
  add(a.Date != b.Date, kEntryDate);
  add(a.Time != b.Time, kEntryTime);
  add(a.Attributes != b.Attributes, kEntryAttributes);
  add(a.FirstRecordDisk != b.FirstRecordDisk, kEntryDisk);
  add(a.FirstRecordOffset != b.FirstRecordOffset, kEntryOffset);
  return fields;
}

}  // namespace keepsake
