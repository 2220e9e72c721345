// fat_table.cpp: the file allocation table: 12- and 16-bit entries, chains, free clusters.
#include <algorithm>
#include <utility>

#include "platform/media/fat.h"

namespace platform::fat {

// Byte offset of a cluster's entry in the FAT.
static size_t EntryOffset(const Volume& volume, uint32_t cluster) {
  // A 12-bit entry takes a byte and a half: cluster 5 starts at byte 5 + 2 = 7.
  return volume.layout.fat16 ? size_t{cluster} * 2 : size_t{cluster} + cluster / 2;
}

uint32_t EntryIn(const Volume& volume, const std::vector<uint8_t>& copy, uint32_t cluster) {
  size_t at = EntryOffset(volume, cluster);
  uint32_t pair = copy[at] | uint32_t{copy[at + 1]} << 8;
  if (volume.layout.fat16) return pair;
  // Two 12-bit entries share three bytes. If bytes 3 to 5 are 34 12 56 in hex, cluster 2 reads the
  // pair 1234 and keeps 234, and cluster 3 reads 5612 and keeps 561.
  return cluster % 2 ? pair >> 4 : pair & 0xFFF;
}

static uint32_t NextCluster(const Volume& volume, uint32_t cluster) {
  return EntryIn(volume, volume.fat, cluster);
}

// The FAT sectors that hold cluster's entry: one, or two when it is split between them.
static std::pair<uint32_t, uint32_t> EntrySectors(const Volume& volume, uint32_t cluster) {
  size_t at = EntryOffset(volume, cluster);
  uint32_t sectorBytes = volume.layout.bytesPerSector;
  // With sectors of 512, the 12-bit entry of cluster 341 starts at byte 511, so it lies in sectors
  // 0 and 1.
  return {static_cast<uint32_t>(at / sectorBytes), static_cast<uint32_t>((at + 1) / sectorBytes)};
}

// Changes the table in memory and notes the sectors touched; nothing reaches the disk until Flush.
static void SetNextCluster(Volume& volume, uint32_t cluster, uint32_t next) {
  size_t at = EntryOffset(volume, cluster);
  uint8_t& low = volume.fat[at];
  uint8_t& high = volume.fat[at + 1];
  if (volume.layout.fat16) {
    low = static_cast<uint8_t>(next);
    high = static_cast<uint8_t>(next >> 8);
  } else if (cluster % 2) {
    // The low four bits belong to the cluster before, and must survive. In the even case below it
    // is the high four bits of the second byte, which belong to the cluster after.
    low = static_cast<uint8_t>((low & 0x0F) | (next << 4 & 0xF0));
    high = static_cast<uint8_t>(next >> 4);
  } else {
    low = static_cast<uint8_t>(next);
    high = static_cast<uint8_t>((high & 0xF0) | (next >> 8 & 0x0F));
  }
  auto [first, second] = EntrySectors(volume, cluster);
  volume.dirtySectors.push_back(first);
  volume.dirtySectors.push_back(second);
}

static bool IsChainEnd(const Volume& volume, uint32_t value) {
  return value >= (volume.layout.fat16 ? 0xFFF8u : 0xFF8u);
}

static uint32_t EndMark(const Volume& volume) { return volume.layout.fat16 ? 0xFFFF : 0xFFF; }

static bool IsCluster(const Volume& volume, uint32_t value) {
  // Numbering starts at 2, so the last cluster is clusters + 1.
  return value >= 2 && value < volume.layout.clusters + 2;
}

uint16_t Chain(const Volume& volume, uint32_t first, std::vector<uint32_t>* clusters) {
  clusters->clear();
  if (first == 0) return 0;
  uint32_t cluster = first;
  for (;;) {
    // Checked before the table is indexed. A link to a free entry (0) or beyond the disk ends the
    // walk here, with the clusters so far left in the list.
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
  // Indexed by cluster number, hence the two extra places. Marking each cluster stops a loop at
  // its first repeat, so the list holds no cluster twice, where Chain would go round until its
  // count runs out.
  std::vector<bool> seen(volume.layout.clusters + 2, false);
  for (uint32_t cluster = first;; cluster = NextCluster(volume, cluster)) {
    if (!IsCluster(volume, cluster)) return kErrSectorNotFound;
    if (seen[cluster]) return kErrGeneralFailure;
    seen[cluster] = true;
    clusters->push_back(cluster);
    if (IsChainEnd(volume, NextCluster(volume, cluster))) return 0;
  }
}

bool AppendCluster(Volume& volume, uint32_t last, uint32_t* cluster) {
  uint32_t count = volume.layout.clusters;
  // nextFree is only a hint and may point past the last cluster, in which case the search starts
  // at 2.
  uint32_t start = IsCluster(volume, volume.nextFree) ? volume.nextFree : 2;
  for (uint32_t step = 0; step < count; ++step) {
    // Goes once round the disk. With 100 clusters and a start at 100 it tries 100, 101, 2, 3 and
    // so on.
    uint32_t c = 2 + (start - 2 + step) % count;
    if (NextCluster(volume, c) != 0) continue;
    // The new cluster is marked as an end before the old one links to it. That link is also noted
    // in links, so that Flush can write it after the rest.
    SetNextCluster(volume, c, EndMark(volume));
    if (last != 0) {
      SetNextCluster(volume, last, c);
      volume.links.push_back(last);
    }
    *cluster = c;
    volume.nextFree = c + 1;
    return true;
  }
  return false;
}

// The clusters after this one stay taken; the caller has to free them, as CutChain does.
void EndChainAt(Volume& volume, uint32_t cluster) {
  SetNextCluster(volume, cluster, EndMark(volume));
  volume.links.push_back(cluster);
}

void FreeClusters(Volume& volume, const std::vector<uint32_t>& clusters) {
  for (uint32_t c : clusters) {
    SetNextCluster(volume, c, 0);
    // Freed clusters are taken again first, so a rewritten volume lies where the old one did.
    if (c < volume.nextFree) volume.nextFree = c;
  }
}

// Bad clusters have a mark other than 0, so they are not counted as free.
uint32_t CountFreeClusters(const Volume& volume) {
  uint32_t free = 0;
  for (uint32_t c = 2; c < volume.layout.clusters + 2; ++c)
    if (NextCluster(volume, c) == 0) ++free;
  return free;
}

bool IsBadMark(const Volume& volume, uint32_t cluster) {
  return NextCluster(volume, cluster) == (volume.layout.fat16 ? 0xFFF7u : 0xFF7u);
}

// The runs of sectors that the links' entries lie in, in the order they are written: the
// last made first, each left out when later runs write all its sectors anyway.
static std::vector<std::pair<uint32_t, uint32_t>> LinkRuns(const Volume& volume) {
  // Walking back from the newest link matters when a chain grows by several clusters: the link to
  // the last one goes out before the links that lead up to it.
  std::vector<std::pair<uint32_t, uint32_t>> runs;
  for (auto link = volume.links.rbegin(); link != volume.links.rend(); ++link)
    runs.push_back(EntrySectors(volume, *link));
  std::vector<std::pair<uint32_t, uint32_t>> kept;
  for (size_t i = 0; i < runs.size(); ++i) {
    // A later run may itself be left out, but only if runs after it write both its sectors, so
    // checking against the full list is enough.
    auto later = [&](uint32_t sector) {
      for (size_t j = i + 1; j < runs.size(); ++j)
        if (sector == runs[j].first || sector == runs[j].second) return true;
      return false;
    };
    // A run (0, 0) before (0, 1) is dropped, but (0, 1) before (0, 0) stays, since nothing later
    // writes sector 1.
    if (!later(runs[i].first) || !later(runs[i].second)) kept.push_back(runs[i]);
  }
  return kept;
}

uint16_t Flush(Volume& volume) {
  const Layout& l = volume.layout;
  std::vector<std::pair<uint32_t, uint32_t>> links = LinkRuns(volume);
  std::vector<uint32_t> plain;
  for (uint32_t sector : volume.dirtySectors) {
    bool linked = false;
    for (const auto& [first, second] : links) linked = linked || sector == first || sector == second;
    // A sector with a link is held back, or the link could reach the disk before the entry of the
    // cluster it leads to.
    if (!linked) plain.push_back(sector);
  }
  std::sort(plain.begin(), plain.end());
  // unique drops only neighbours that are equal, so the sort must come first. SetNextCluster notes
  // a sector twice when an entry is not split.
  plain.erase(std::unique(plain.begin(), plain.end()), plain.end());
  uint16_t result = 0;
  auto put = [&](uint32_t copy, uint32_t first, uint32_t last) {
    // With 1 reserved sector and 9 to a FAT, sector 2 of copy 1 is disk sector 1 + 9 + 2 = 12.
    uint64_t at = (uint64_t{l.reservedSectors} + uint64_t{copy} * l.sectorsPerFat + first) * l.bytesPerSector;
    const uint8_t* bytes = volume.fat.data() + size_t{first} * l.bytesPerSector;
    size_t n = size_t{last - first + 1} * l.bytesPerSector;
    // A failed write does not stop the others; the last error is the one returned.
    if (uint16_t error = WriteTogether(volume, at, bytes, n)) result = error;
  };
  // One copy is finished before the next is begun, so a stop during the first leaves the later
  // copies as they were.
  for (uint32_t copy = 0; copy < l.fatCount; ++copy) {
    for (uint32_t sector : plain) put(copy, sector, sector);
    for (const auto& [first, second] : links) put(copy, first, second);
  }
  volume.dirtySectors.clear();
  volume.links.clear();
  return result;
}

}  // namespace platform::fat
