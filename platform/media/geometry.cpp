// geometry.cpp: disk geometries of formatted FAT floppies and of disks of any size.
#include "platform/machine.h"

namespace platform {

DiskGeometry FloppyGeometry(Floppy kind) {
  // Data clusters left after the boot sector, two FATs and the root directory.
  switch (kind) {
#define PLATFORM_FLOPPY_GEOMETRY(kind, name, bytes, sector, cluster, clusters, ...) \
  case Floppy::kind:                                                                 \
    return {sector, cluster, clusters};
    PLATFORM_FLOPPIES(PLATFORM_FLOPPY_GEOMETRY)
#undef PLATFORM_FLOPPY_GEOMETRY
  }
  return {};
}

DiskGeometry GeometryOfSize(uint64_t bytes) {
  DiskGeometry geometry{512, 1, 0};
  while (geometry.sectorsPerCluster < 64 && bytes / geometry.ClusterBytes() > 65535)
    geometry.sectorsPerCluster = static_cast<uint16_t>(geometry.sectorsPerCluster * 2);
  uint64_t clusters = bytes / geometry.ClusterBytes();
  geometry.clusters = static_cast<uint32_t>(clusters > 65535 ? 65535 : clusters);
  return geometry;
}

Disk FloppyDisk(std::string folder, Floppy kind, std::string label) {
  return Disk{std::move(folder), FloppyGeometry(kind), std::move(label), false, {}, {}};
}

Disk DiskOfSize(std::string folder, uint64_t bytes, std::string label) {
  return Disk{std::move(folder), GeometryOfSize(bytes), std::move(label), false, {}, {}};
}

Disk MountedMedium(std::string mountPoint, std::string label) {
  return Disk{std::move(mountPoint), DiskGeometry{}, std::move(label), true, {}, {}};
}

}  // namespace platform
