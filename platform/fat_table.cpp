// fat_table.cpp: the file allocation table: 12- and 16-bit entries, chains, free clusters.
#include "platform/fat.h"

namespace platform::fat {

// Byte offset of a cluster's entry in the FAT.
static size_t EntryOffset(const Volume& volume, uint32_t cluster) {
  // A 12-bit entry takes one and a half bytes: cluster 4 starts at byte 6 and cluster 5 at byte 7,
  // sharing that byte.
  return volume.layout.fat16 ? size_t{cluster} * 2 : size_t{cluster} + cluster / 2;
}

static uint32_t NextCluster(const Volume& volume, uint32_t cluster) {
  size_t at = EntryOffset(volume, cluster);
  uint32_t pair = volume.fat[at] | uint32_t{volume.fat[at + 1]} << 8;
  if (volume.layout.fat16) return pair;
  // The pair also holds four bits of a neighbour. An even cluster takes the low twelve bits, so
  // 0x1234 gives 0x234; an odd one takes the high twelve, so 0xAB12 gives 0xAB1.
  return cluster % 2 ? pair >> 4 : pair & 0xFFF;
}

static void SetNextCluster(Volume& volume, uint32_t cluster, uint32_t next) {
  size_t at = EntryOffset(volume, cluster);
  uint8_t& low = volume.fat[at];
  uint8_t& high = volume.fat[at + 1];
  if (volume.layout.fat16) {
    low = static_cast<uint8_t>(next);
    high = static_cast<uint8_t>(next >> 8);
  } else if (cluster % 2) {
    // The lower half of this byte belongs to the even cluster before and must survive. Storing
    // 0xABC puts 0xC in the upper half and 0xAB in the next byte.
    low = static_cast<uint8_t>((low & 0x0F) | (next << 4 & 0xF0));
    high = static_cast<uint8_t>(next >> 4);
  } else {
    low = static_cast<uint8_t>(next);
    high = static_cast<uint8_t>((high & 0xF0) | (next >> 8 & 0x0F));
  }
  uint32_t sectorBytes = volume.layout.bytesPerSector;
  // An entry can straddle two sectors: with 512-byte sectors, 12-bit cluster 341 lies in bytes 511
  // and 512. Both are noted, so the list often holds a sector twice.
  volume.dirtySectors.push_back(static_cast<uint32_t>(at / sectorBytes));
  volume.dirtySectors.push_back(static_cast<uint32_t>((at + 1) / sectorBytes));
}

static bool IsChainEnd(const Volume& volume, uint32_t value) {
  // Any of the top eight values ends a chain; EndMark gives the one written here.
  return value >= (volume.layout.fat16 ? 0xFFF8u : 0xFF8u);
}

static uint32_t EndMark(const Volume& volume) { return volume.layout.fat16 ? 0xFFFF : 0xFFF; }

static bool IsCluster(const Volume& volume, uint32_t value) {
  // Data clusters are numbered from 2, so a disk of 2847 has 2 to 2848.
  return value >= 2 && value < volume.layout.clusters + 2;
}

uint16_t Chain(const Volume& volume, uint32_t first, std::vector<uint32_t>* clusters) {
  clusters->clear();
  if (first == 0) return 0;
  uint32_t cluster = first;
  for (;;) {
    // Checked before the FAT is read, as NextCluster does not check its index. A free entry (0)
    // inside a chain fails here too.
    if (!IsCluster(volume, cluster)) return kErrSectorNotFound;
    // Longer than the disk has clusters: it comes round to itself.
    if (clusters->size() >= volume.layout.clusters) return kErrGeneralFailure;
    clusters->push_back(cluster);
    uint32_t next = NextCluster(volume, cluster);
    if (IsChainEnd(volume, next)) return 0;
    cluster = next;
  }
}

uint16_t ChainBeforeBreak(const Volume& volume, uint32_t first, std::vector<uint32_t>* clusters) {
  clusters->clear();
  if (first == 0) return 0;
  std::vector<bool> seen(volume.layout.clusters + 2, false);
  for (uint32_t cluster = first;; cluster = NextCluster(volume, cluster)) {
    if (!IsCluster(volume, cluster)) return kErrSectorNotFound;
    // Stops at the first cluster met twice, so the list holds none double: 2, 3, 4 and back to 3
    // gives 2, 3, 4 and the error, where Chain would go on round the loop.
    if (seen[cluster]) return kErrGeneralFailure;
    seen[cluster] = true;
    clusters->push_back(cluster);
    if (IsChainEnd(volume, NextCluster(volume, cluster))) return 0;
  }
}

bool AppendCluster(Volume& volume, uint32_t last, uint32_t* cluster) {
  uint32_t count = volume.layout.clusters;
  uint32_t start = IsCluster(volume, volume.nextFree) ? volume.nextFree : 2;
  for (uint32_t step = 0; step < count; ++step) {
    // Walks each cluster once from start and wraps: with 5 clusters and start 5, the order is 5,
    // 6, 2, 3, 4.
    uint32_t c = 2 + (start - 2 + step) % count;
    if (NextCluster(volume, c) != 0) continue;
    SetNextCluster(volume, c, EndMark(volume));
    // The new cluster already carries its end mark, so the chain never leads into a free entry.
    // With last 0 a new chain begins, and the caller must keep its first cluster.
    if (last != 0) SetNextCluster(volume, last, c);
    *cluster = c;
    // May point one past the last cluster; the next search then starts at 2 again.
    volume.nextFree = c + 1;
    return true;
  }
  return false;
}

void FreeClusters(Volume& volume, const std::vector<uint32_t>& clusters) {
  for (uint32_t c : clusters) {
    SetNextCluster(volume, c, 0);
    // Freed clusters are taken again first, so a rewritten volume lies where the old one did.
    if (c < volume.nextFree) volume.nextFree = c;
  }
}

// Goes by the entries alone: a cluster marked taken is not free, even if no file's chain holds it.
uint32_t CountFreeClusters(const Volume& volume) {
  uint32_t free = 0;
  for (uint32_t c = 2; c < volume.layout.clusters + 2; ++c)
    if (NextCluster(volume, c) == 0) ++free;
  return free;
}

}  // namespace platform::fat
