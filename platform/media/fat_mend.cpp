// fat_mend.cpp: what a write cut short leaves on a disk, found and mended as fsck.fat -a does,
// as long as no file loses a byte by it.
#include <algorithm>

#include "platform/media/fat.h"

namespace platform::fat {

namespace {

// A file whose chain runs on past its size: the entry, its chain, and how much of it to keep.
struct LongChain {
  Entry entry;
  std::vector<uint32_t> chain;
  size_t keep = 0;
};

struct Walk {
  std::vector<bool> owned;
  std::vector<LongChain> longChains;
};

// Every chain from the root: owned clusters marked, long file chains kept, broken, shared and
// short ones named as damage.
void WalkChains(const Volume& volume, ImageMending* mending, Walk* walk) {
  walk->owned.assign(size_t{volume.layout.clusters} + 2, false);
  uint64_t clusterBytes = volume.layout.ClusterBytes();
  std::vector<std::pair<uint32_t, std::string>> folders{{0, ""}};
  std::vector<Entry> entries;
  std::vector<uint32_t> chain;
  while (!folders.empty()) {
    auto [folder, path] = folders.back();
    folders.pop_back();
    if (ReadFolder(volume, folder, &entries) != 0) {
      mending->damaged.push_back(path.empty() ? "/" : path);
      continue;
    }
    for (const Entry& entry : entries) {
      if (entry.IsLabel() || entry.IsDots()) continue;
      std::string name = path + "/" + DisplayName(entry.name, false);
      uint64_t needed = entry.IsFolder() ? 1 : (uint64_t{entry.size} + clusterBytes - 1) / clusterBytes;
      bool sound = Chain(volume, entry.firstCluster, &chain) == 0;
      for (uint32_t cluster : chain) sound = sound && !walk->owned[cluster];
      if (!sound || chain.size() < needed) {
        mending->damaged.push_back(name);
        continue;
      }
      size_t keep = entry.IsFolder() ? chain.size() : static_cast<size_t>(needed);
      for (size_t i = 0; i < keep; ++i) walk->owned[chain[i]] = true;
      if (entry.IsFolder()) {
        folders.emplace_back(entry.firstCluster, name);
      } else if (keep < chain.size()) {
        // The tail is freed with the cut, not counted lost, as fsck.fat frees it.
        for (size_t i = keep; i < chain.size(); ++i) walk->owned[chain[i]] = true;
        mending->cut.push_back({name, entry.size, keep * clusterBytes});
        walk->longChains.push_back({entry, chain, keep});
      }
    }
  }
}

// The sectors of the FAT in which another copy holds other bytes than the first.
uint16_t DifferingSectors(const Volume& volume, std::vector<uint32_t>* sectors) {
  const Layout& l = volume.layout;
  std::vector<uint8_t> copy(volume.fat.size());
  for (uint32_t n = 1; n < l.fatCount; ++n) {
    uint64_t at = (uint64_t{l.reservedSectors} + uint64_t{n} * l.sectorsPerFat) * l.bytesPerSector;
    if (uint16_t error = ReadBytes(volume, at, copy.data(), copy.size())) return error;
    for (uint32_t s = 0; s < l.sectorsPerFat; ++s)
      if (!std::equal(copy.begin() + s * l.bytesPerSector, copy.begin() + (s + 1) * l.bytesPerSector,
                      volume.fat.begin() + s * l.bytesPerSector))
        sectors->push_back(s);
  }
  return 0;
}

uint16_t CutChain(Volume& volume, LongChain& file) {
  if (file.keep == 0) {
    file.entry.firstCluster = 0;
    if (uint16_t error = WriteEntry(volume, file.entry)) return error;
  } else {
    EndChainAt(volume, file.chain[file.keep - 1]);
    if (uint16_t error = Flush(volume)) return error;
  }
  FreeClusters(volume, std::vector<uint32_t>(file.chain.begin() + static_cast<ptrdiff_t>(file.keep),
                                             file.chain.end()));
  return Flush(volume);
}

}  // namespace

uint16_t Mend(Volume& volume, bool change, ImageMending* mending) {
  Walk walk;
  WalkChains(volume, mending, &walk);
  std::vector<uint32_t> differing;
  // A second copy that cannot be read is no part of the disk that DOS reads.
  mending->fatsDiffer = DifferingSectors(volume, &differing) == 0 && !differing.empty();
  std::vector<uint32_t> lost;
  for (uint32_t c = 2; c < volume.layout.clusters + 2; ++c)
    if (!walk.owned[c] && EntryIn(volume, volume.fat, c) != 0 && !IsBadMark(volume, c)) lost.push_back(c);
  mending->lostClusters = static_cast<uint32_t>(lost.size());
  mending->lostBytes = uint64_t{mending->lostClusters} * volume.layout.ClusterBytes();
  if (!change || !mending->damaged.empty() || !mending->Any()) return 0;

  for (LongChain& file : walk.longChains)
    if (uint16_t error = CutChain(volume, file)) return error;
  FreeClusters(volume, lost);
  volume.dirtySectors.insert(volume.dirtySectors.end(), differing.begin(), differing.end());
  return Flush(volume);
}

}  // namespace platform::fat
