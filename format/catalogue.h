// catalogue.h: the list of all files of a set, behind the set's data on the last volume.
//
// FileCount entries of kFileEntryStoredSize bytes, the stored part of each FileEntry in
// list order, at the header's CatalogueOffset; the Restore flag is not stored, and nothing
// follows the catalogue. A catalogue lies behind the header and ends within the volume;
// a reader checks both before it reads an entry. An entry whose FirstRecordDisk is 0 has
// no piece in the set, which only an empty file may lack.
#pragma once

#include <cstdint>

#include "format/file_entry.h"
#include "format/volume_header.h"

namespace keepsake {

constexpr uint32_t CatalogueSize(uint16_t fileCount) {
  return static_cast<uint32_t>(fileCount) * kFileEntryStoredSize;
}

// Offset of entry `index` from the start of the volume file.
constexpr uint32_t CatalogueEntryOffset(int32_t catalogueOffset, uint16_t index) {
  return static_cast<uint32_t>(catalogueOffset) + CatalogueSize(index);
}

// True when fileCount entries at catalogueOffset lie behind the header and within a volume
// of volumeSize bytes.
constexpr bool CatalogueFits(int32_t catalogueOffset, uint16_t fileCount, uint32_t volumeSize) {
  return catalogueOffset >= kVolumeHeaderSize &&
         static_cast<uint64_t>(catalogueOffset) + CatalogueSize(fileCount) <= volumeSize;
}

// False for an entry that claims data (Size not 0) but has no piece in the set.
constexpr bool IsSoundCatalogueEntry(const FileEntry& entry) {
  return entry.FirstRecordDisk != 0 || entry.Size == 0;
}

static_assert(CatalogueFits(486, 2, 790) && !CatalogueFits(486, 3, 790));
static_assert(!CatalogueFits(0, 0, 790) && !CatalogueFits(-1, 0, 790));

}  // namespace keepsake
