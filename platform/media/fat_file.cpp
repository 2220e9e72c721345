// fat_file.cpp: a file's bytes through its chain; growing it cluster by cluster.
#include <algorithm>

#include "platform/media/fat.h"

namespace platform::fat {

// Chain gives an empty list and no error for first cluster 0, so a file of no bytes loads cleanly.
// On an error the entry and part of the chain may already be in *file.
uint16_t LoadFile(const Volume& volume, const Entry& entry, File* file) {
  file->entry = entry;
  if (uint16_t error = Chain(volume, entry.firstCluster, &file->chain)) return error;
  uint64_t cluster = volume.layout.ClusterBytes();
  // Rounds the size up to whole clusters: 2049 bytes in clusters of 2048 need 2. A longer chain
  // passes, a shorter one fails, since reads index the chain by position. The sum is 64-bit
  // because a size near 4 GiB would wrap in 32.
  if (file->chain.size() < (uint64_t{entry.size} + cluster - 1) / cluster) return kErrGeneralFailure;
  return 0;
}

// Unlike LoadFile it keeps the clusters that come before a break and reports the reason through
// *broken, where 0 means the chain is whole.
void LoadFileAsFar(const Volume& volume, const Entry& entry, File* file, uint16_t* broken) {
  file->entry = entry;
  *broken = ChainBeforeBreak(volume, entry.firstCluster, &file->chain);
  uint64_t cluster = volume.layout.ClusterBytes();
  // A chain can end properly and still be too short for the size. An error already found by the
  // walk is kept.
  if (*broken == 0 && file->chain.size() < (uint64_t{entry.size} + cluster - 1) / cluster) *broken = kErrGeneralFailure;
}

// Reads or writes [from, to) of the file, which its chain holds, cluster by cluster.
template <typename Bytes, typename Step>
static uint16_t EachPiece(const Volume& volume, const File& file, uint64_t from, uint64_t to,
                          Bytes bytes, Step step) {
  uint64_t cluster = volume.layout.ClusterBytes();
  while (from < to) {
    // With clusters of 2048, the range 3000 to 5000 starts 952 bytes into chain[1] and takes 1096
    // bytes there, then 904 from the start of chain[2]. Neighbours in the chain may lie far apart
    // on the disk, so each piece gets its own offset.
    uint64_t within = from % cluster;
    uint64_t piece = std::min(cluster - within, to - from);
    uint64_t at = ClusterOffset(volume, file.chain[from / cluster]) + within;
    if (uint16_t error = step(at, bytes, static_cast<size_t>(piece))) return error;
    bytes += piece;
    from += piece;
  }
  return 0;
}

uint16_t ReadFile(const Volume& volume, const File& file, uint32_t position, void* bytes,
                  uint32_t n, uint32_t* done) {
  *done = 0;
  uint32_t size = file.entry.size;
  // Reading at or past the end is no error, it just gives no bytes. The check also keeps the
  // subtraction below from wrapping.
  if (position >= size) return 0;
  uint32_t count = std::min(n, size - position);
  uint16_t error = EachPiece(volume, file, position, uint64_t{position} + count,
                             static_cast<uint8_t*>(bytes),
                             [&](uint64_t at, uint8_t* out, size_t piece) {
                               return ReadBytes(volume, at, out, piece);
                             });
  // After an error the count stays 0, though earlier pieces may already be in the buffer.
  if (!error) *done = count;
  return error;
}

uint16_t WriteFile(Volume& volume, File& file, uint32_t position, const void* bytes, uint32_t n,
                   bool grow, uint32_t* done) {
  *done = 0;
  if (n == 0) return 0;
  uint64_t cluster = volume.layout.ClusterBytes();
  // The entry holds the size in 32 bits, so a write is cut at the largest size that fits.
  uint64_t end = std::min<uint64_t>(uint64_t{position} + n, 0xFFFFFFFFu);
  uint64_t needed = (end + cluster - 1) / cluster;
  while (grow && file.chain.size() < needed) {
    uint32_t next = 0;
    // A full disk is not an error here: the clusters gained so far stay in the chain and the write
    // is shortened to them. For an empty chain, 0 tells AppendCluster that there is nothing to
    // link from.
    if (!AppendCluster(volume, file.chain.empty() ? 0 : file.chain.back(), &next)) break;
    if (file.chain.empty()) file.entry.firstCluster = next;
    file.chain.push_back(next);
  }
  // Without grow, or on a full disk, the chain may end before the wanted end, and the write stops
  // with it.
  uint64_t stop = std::min<uint64_t>(end, file.chain.size() * cluster);
  uint64_t size = file.entry.size;
  uint16_t error = 0;
  auto write = [&](uint64_t at, const uint8_t* in, size_t piece) {
    return WriteBytes(volume, at, in, piece);
  };
  // Bytes between the old end and the position read as zeros, not as what lay there.
  if (position > size) {
    // One cluster of zeros serves the whole gap. With size 100, position 5000 and clusters of
    // 2048, it fills 100 to 2148, 2148 to 4196 and 4196 to 5000.
    std::vector<uint8_t> zeros(static_cast<size_t>(cluster), 0);
    for (uint64_t from = size, gapEnd = std::min<uint64_t>(position, stop); !error && from < gapEnd;
         from += cluster)
      error = EachPiece(volume, file, from, std::min(from + cluster, gapEnd), zeros.data(), write);
  }
  if (!error && position < stop)
    error = EachPiece(volume, file, position, stop, static_cast<const uint8_t*>(bytes), write);
  if (!error) {
    *done = position < stop ? static_cast<uint32_t>(stop - position) : 0;
    // Writing inside the file must not shrink it, hence the larger of the two. After an error the
    // old size stands.
    file.entry.size = static_cast<uint32_t>(std::max(size, stop));
  }
  // The table goes out before the entry, so the chain is there when the entry names it. Both are
  // tried even after a failed data write, because the chain may have grown; the earliest error is
  // returned.
  uint16_t flushed = Flush(volume);
  uint16_t written = WriteEntry(volume, file.entry);
  return error ? error : flushed ? flushed : written;
}

uint16_t TruncateFile(Volume& volume, File& file) {
  // The entry lets go first: cut short here, the disk holds lost clusters, never an entry
  // pointing at free ones.
  file.entry.firstCluster = 0;
  file.entry.size = 0;
  if (uint16_t error = WriteEntry(volume, file.entry)) return error;
  // This changes only the table in memory, and Flush below puts it on the disk. The chain is
  // cleared afterwards because it lists what to free.
  FreeClusters(volume, file.chain);
  file.chain.clear();
  return Flush(volume);
}

}  // namespace platform::fat
