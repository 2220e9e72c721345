// space.h: free and used space of a medium, in clusters as FAT counts them.
//
// A simulated disk's used clusters are a running count (SpaceCount in folder_disk.h): counted
// once from a listing of the disk, then kept by the platform's own creates, writes, cuts
// and deletes; an inotify watch on each of its folders tells of anyone else's changes,
// which make it be counted again. No service lists the disk while nobody else touches it.
#pragma once

#include <cstdint>

#include "platform/media/folder_disk.h"

namespace platform {

struct Space {
  uint16_t bytesPerSector = 512;
  uint16_t sectorsPerCluster = 1;
  uint64_t totalClusters = 0;
  uint64_t freeClusters = 0;
  bool counted = false;  // writes are held to freeClusters (a simulated or filled medium)

  uint32_t ClusterBytes() const { return uint32_t{bytesPerSector} * sectorsPerCluster; }
};

// The medium's space now, as its kind measures it; false when it cannot be measured.
inline bool MeasureSpace(Medium& medium, Space* space) { return medium.methods->measure(medium, space); }

// A folder disk's space (its table's measure); false when its folder cannot be measured.
bool MeasureFolderSpace(Medium& medium, Space* space);
// The same for a write: the count as it stands when the disk was measured since the
// platform's last change (once a block: the run measures, then writes), else measured.
bool MeasureFolderSpaceForWrite(FolderMedium& medium, Space* space);
// True when writes to the folder disk are held to its free clusters (MeasureSpace's
// counted), known without measuring.
bool SpaceIsCounted(const FolderMedium& medium);

// The platform's own changes to a simulated disk, for its running count:
//   SpaceSync before the change takes in what the watches tell of others' changes (those
//     of a file that this medium's handles hold open for writing count as the platform's,
//     and so do those of closing, a file written whose handle has just gone);
//   then one of: SpaceCreated, a new file of size 0 in the folder of that stat (which
//     gains an entry); SpaceResized, a file went from oldSize to newSize bytes (a write or
//     a cut); SpaceDeleted, a file of size bytes gone from that folder; SpaceForget, a
//     change the count cannot follow (it is taken again from a listing);
//   and after a create or a delete SpaceOwnChangesDone drops the events of that change.
void SpaceSync(FolderMedium& medium, const FolderFile* closing = nullptr);
void SpaceCreated(FolderMedium& medium, const struct stat& folder);
void SpaceResized(FolderMedium& medium, uint64_t oldSize, uint64_t newSize);
void SpaceDeleted(FolderMedium& medium, const struct stat& folder, uint64_t size);
void SpaceForget(FolderMedium& medium);
void SpaceOwnChangesDone(FolderMedium& medium);

}  // namespace platform
