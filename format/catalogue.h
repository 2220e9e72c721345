// catalogue.h: the list of all files of a set, behind the set's data on the last volume.
//
// FileCount entries of kFileEntryStoredSize bytes, the stored part of each FileEntry in
// list order, at the header's CatalogueOffset; the Restore flag is not stored, and nothing
// follows the catalogue.
#pragma once

#include <cstdint>

#include "format/file_entry.h"

namespace keepsake {

constexpr uint32_t CatalogueSize(uint16_t fileCount) {
  return static_cast<uint32_t>(fileCount) * kFileEntryStoredSize;
}

// Offset of entry `index` from the start of the volume file.
constexpr uint32_t CatalogueEntryOffset(int32_t catalogueOffset, uint16_t index) {
  return static_cast<uint32_t>(catalogueOffset) + CatalogueSize(index);
}

}  // namespace keepsake
