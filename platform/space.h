// space.h: free and used space of a medium, in clusters as FAT counts them.
#pragma once

#include <cstdint>

#include "platform/state.h"

namespace platform {

struct Space {
  uint16_t bytesPerSector = 512;
  uint16_t sectorsPerCluster = 1;
  uint64_t totalClusters = 0;
  uint64_t freeClusters = 0;
  bool counted = false;  // writes are held to freeClusters (a simulated or filled medium)

  uint32_t ClusterBytes() const { return uint32_t{bytesPerSector} * sectorsPerCluster; }
};

// The medium's space now; false when its folder cannot be measured.
bool MeasureSpace(const Medium& medium, Space* space);

}  // namespace platform
