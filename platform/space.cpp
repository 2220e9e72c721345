// space.cpp: used clusters of a simulated disk; host free space in DOS figures.
#include "platform/space.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include "platform/image_disk.h"
#include "platform/paths.h"

namespace platform {

// Measures a medium's total and free clusters in one of three ways: a disk image is left to
// MeasureImage, a host medium takes its figures from statvfs, and a simulated disk has its folder
// tree added up by UsedClusters and set against its geometry.
static uint64_t Clusters(uint64_t bytes, uint32_t clusterBytes) {
  // Rounds up to whole clusters: with 1024-byte clusters, 1025 bytes take 2 and an empty file
  // takes 0. clusterBytes must not be zero.
  return (bytes + clusterBytes - 1) / clusterBytes;
}

// Clusters taken by the entries of directory (not by the directory itself).
static uint64_t UsedClusters(const std::string& directory, uint32_t clusterBytes) {
  uint64_t used = 0;
  for (const std::string& name : ListDirectory(directory)) {
    std::string path = directory + "/" + name;
    struct stat status;
    // An entry that vanished since the listing is skipped. Links are not followed and take
    // nothing, so a link cycle cannot trap the recursion.
    if (lstat(path.c_str(), &status) != 0) continue;
    if (S_ISREG(status.st_mode)) {
      used += Clusters(static_cast<uint64_t>(status.st_size), clusterBytes);
    } else if (S_ISDIR(status.st_mode)) {
      uint64_t entries = ListDirectory(path).size() + 2;  // with "." and ".."
      // Each entry counts 32 bytes: 15 names make 17 entries or 544 bytes, which is 2 clusters of
      // 512.
      uint64_t own = Clusters(entries * 32, clusterBytes);
      used += own + UsedClusters(path, clusterBytes);
    }
  }
  return used;
}

bool MeasureSpace(const Medium& medium, Space* space) {
  const Disk& disk = medium.disk;
  if (!disk.image.empty()) return MeasureImage(medium, space);
  if (disk.hostMedium) {
    struct statvfs host;
    if (statvfs(disk.folder.c_str(), &host) != 0) return false;
    uint64_t total = uint64_t{host.f_blocks} * host.f_frsize;
    uint64_t available = uint64_t{host.f_bavail} * host.f_frsize;
    space->bytesPerSector = 512;
    space->sectorsPerCluster = 1;
    // Doubles the cluster until the total fits 16 bits: 100 MiB is 204800 clusters of one sector,
    // and 51200 of four. At 64 sectors it stops, even if the total is still larger.
    while (space->sectorsPerCluster < 64 && total / space->ClusterBytes() > 65535)
      space->sectorsPerCluster = static_cast<uint16_t>(space->sectorsPerCluster * 2);
    space->totalClusters = total / space->ClusterBytes();
    space->freeClusters = medium.filled ? 0 : available / space->ClusterBytes();
    space->counted = medium.filled;
    return true;
  }
  struct stat status;
  if (stat(disk.folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return false;
  space->bytesPerSector = disk.geometry.bytesPerSector;
  space->sectorsPerCluster = disk.geometry.sectorsPerCluster;
  space->totalClusters = disk.geometry.clusters;
  // Must come before UsedClusters, which divides by this size.
  if (space->ClusterBytes() == 0) return false;
  uint64_t used = UsedClusters(disk.folder, space->ClusterBytes());
  // The folder can hold more than the geometry allows; the unsigned subtraction would then wrap to
  // a huge free count.
  space->freeClusters =
      medium.filled || used >= space->totalClusters ? 0 : space->totalClusters - used;
  space->counted = true;
  return true;
}

}  // namespace platform
