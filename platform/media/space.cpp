// space.cpp: used clusters of a simulated disk, as a running count; host free space in DOS
// figures.
#include "platform/media/space.h"

#include <errno.h>
#include <limits.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "platform/media/host_paths.h"
#include "platform/state.h"

namespace platform {

static constexpr uint32_t kWatched = IN_CREATE | IN_DELETE | IN_MODIFY | IN_MOVED_FROM |
                                     IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;

static uint64_t Clusters(uint64_t bytes, uint32_t clusterBytes) {
  return (bytes + clusterBytes - 1) / clusterBytes;
}

static uint32_t ClusterBytesOf(const FolderMedium& medium) {
  return medium.disk.geometry.ClusterBytes();
}

// Clusters of a subdirectory's own entries, "." and ".." with them.
static uint64_t FolderClusters(uint64_t entries, uint32_t clusterBytes) {
  return Clusters((entries + 2) * 32, clusterBytes);
}

static void Drop(SpaceCount& count) {
  if (count.notify >= 0) close(count.notify);
  count.notify = -1;
  count.valid = false;
  count.measured = false;
  count.watches.clear();
  count.folders.clear();
}

// Clusters taken by the entries of directory (not by the directory itself), and the
// number of its entries; each folder is watched before it is listed, so that no change
// after its listing goes unseen.
static uint64_t UsedClusters(SpaceCount& count, const std::string& directory, bool root,
                             uint32_t clusterBytes, bool* watched, uint64_t* entries) {
  struct stat own;
  bool known = stat(directory.c_str(), &own) == 0;
  if (known && count.notify >= 0) {
    int wd = inotify_add_watch(count.notify, directory.c_str(), kWatched);
    if (wd >= 0) count.watches[wd] = FolderKey{own.st_dev, own.st_ino};
    else *watched = false;
  } else {
    *watched = false;
  }
  std::vector<std::string> names = ListDirectory(directory);
  *entries = names.size();
  if (known) count.folders[FolderKey{own.st_dev, own.st_ino}] = SpaceCount::Folder{{own.st_dev, own.st_ino}, names.size(), root};
  uint64_t used = 0;
  for (const std::string& name : names) {
    std::string path = directory + "/" + name;
    struct stat status;
    if (lstat(path.c_str(), &status) != 0) continue;
    if (S_ISREG(status.st_mode)) {
      used += Clusters(static_cast<uint64_t>(status.st_size), clusterBytes);
    } else if (S_ISDIR(status.st_mode)) {
      uint64_t inside = 0;
      used += UsedClusters(count, path, false, clusterBytes, watched, &inside);
      used += FolderClusters(inside, clusterBytes);
    }
  }
  return used;
}

static void Recount(FolderMedium& medium) {
  SpaceCount& count = medium.space;
  Drop(count);
  count.notify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  bool watched = count.notify >= 0;
  uint64_t entries = 0;
  count.used = UsedClusters(count, medium.disk.folder, true, ClusterBytesOf(medium), &watched, &entries);
  // Without a watch on every folder the count cannot be kept: it is taken afresh each time.
  if (watched) {
    count.valid = true;
  } else {
    if (count.notify >= 0) close(count.notify);
    count.notify = -1;
    count.watches.clear();
    count.folders.clear();
  }
}

// True when an open file of this medium, held for writing, or the file closing, is the
// entry named in folder.
static bool OwnWrite(const FolderMedium& medium, const FolderKey& folder, const char* name,
                     const FolderFile* closing) {
  if (closing && closing->folder == folder && closing->entry == name) return true;
  for (const auto& [handle, file] : Current().files)
    if (file.canWrite && file.medium.get() == &medium && FolderFileOf(file).folder == folder &&
        FolderFileOf(file).entry == name)
      return true;
  return false;
}

// Reads what the watches queued; with own, every event is the platform's own. Else only
// the modifications of files that this medium's handles write are: anything else makes
// the count invalid.
static void TakeEvents(FolderMedium& medium, bool own, const FolderFile* closing) {
  SpaceCount& count = medium.space;
  if (count.notify < 0) return;
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    ssize_t got = read(count.notify, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return;  // EAGAIN: nothing more queued
    for (ssize_t at = 0; at < got && count.valid;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      if (own) continue;
      bool ours = false;
      if ((event->mask & IN_MODIFY) && !(event->mask & IN_ISDIR) && event->len > 0) {
        auto watch = count.watches.find(event->wd);
        ours = watch != count.watches.end() && OwnWrite(medium, watch->second, event->name, closing);
      }
      if (!ours) count.valid = false;
    }
    if (!count.valid) {
      Drop(count);
      return;
    }
    // A read that left room for another event of the longest name took all there was.
    if (static_cast<size_t>(got) + sizeof(inotify_event) + NAME_MAX + 1 <= sizeof buffer) return;
  }
}

void SpaceSync(FolderMedium& medium, const FolderFile* closing) {
  if (closing) medium.space.measured = false;
  if (medium.space.valid) TakeEvents(medium, false, closing);
}

void SpaceOwnChangesDone(FolderMedium& medium) {
  medium.space.measured = false;
  if (medium.space.valid) TakeEvents(medium, true, nullptr);
}

void SpaceForget(FolderMedium& medium) { Drop(medium.space); }

static void ChangeEntries(FolderMedium& medium, const struct stat& folder, int change) {
  SpaceCount& count = medium.space;
  auto found = count.folders.find(FolderKey{folder.st_dev, folder.st_ino});
  if (found == count.folders.end()) {
    Drop(count);
    return;
  }
  count.measured = false;
  SpaceCount::Folder& entry = found->second;
  if (entry.root) return;
  uint32_t clusterBytes = ClusterBytesOf(medium);
  uint64_t before = FolderClusters(entry.entries, clusterBytes);
  entry.entries = change > 0 ? entry.entries + 1 : (entry.entries > 0 ? entry.entries - 1 : 0);
  count.used = count.used - before + FolderClusters(entry.entries, clusterBytes);
}

void SpaceCreated(FolderMedium& medium, const struct stat& folder) {
  if (medium.space.valid) ChangeEntries(medium, folder, +1);
}

void SpaceResized(FolderMedium& medium, uint64_t oldSize, uint64_t newSize) {
  SpaceCount& count = medium.space;
  count.measured = false;
  if (!count.valid || oldSize == newSize) return;
  uint32_t clusterBytes = ClusterBytesOf(medium);
  count.used = count.used - Clusters(oldSize, clusterBytes) + Clusters(newSize, clusterBytes);
}

void SpaceDeleted(FolderMedium& medium, const struct stat& folder, uint64_t size) {
  if (!medium.space.valid) return;
  SpaceResized(medium, size, 0);
  ChangeEntries(medium, folder, -1);
}

// The host file system's total and available bytes. DOS figures stop at 65535 clusters of
// at most 32 KiB (just under 2 GiB): while the host had more than that and a GiB to spare
// at the last measure, a new measure within 50 ms could only give the same figures, unless
// a GiB went in those 50 ms; so the measure is kept that long, and a run that asks for the
// free space at every block (a restore does) makes no statvfs call per block.
static bool HostSpace(FolderMedium& medium, uint64_t* total, uint64_t* available) {
  constexpr uint64_t kReportable = 65535ull * 32768;
  constexpr uint64_t kSpare = 1ull << 30;
  constexpr int64_t kKept = 50'000'000;
  const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                          std::chrono::steady_clock::now().time_since_epoch())
                          .count();
  FolderMedium::HostFigures& kept = medium.host;
  if (kept.measuredAt != 0 && now - kept.measuredAt < kKept &&
      kept.available >= kReportable + kSpare && kept.total >= kReportable + kSpare) {
    *total = kept.total;
    *available = kept.available;
    return true;
  }
  struct statvfs host;
  if (statvfs(medium.disk.folder.c_str(), &host) != 0) {
    kept.measuredAt = 0;
    return false;
  }
  kept.total = uint64_t{host.f_blocks} * host.f_frsize;
  kept.available = uint64_t{host.f_bavail} * host.f_frsize;
  kept.measuredAt = now;
  *total = kept.total;
  *available = kept.available;
  return true;
}

bool SpaceIsCounted(const FolderMedium& medium) {
  return !medium.disk.hostMedium || medium.filled;
}

// A simulated disk's figures from its geometry and the running count.
static void CountedSpace(const FolderMedium& medium, Space* space) {
  const DiskGeometry& geometry = medium.disk.geometry;
  space->bytesPerSector = geometry.bytesPerSector;
  space->sectorsPerCluster = geometry.sectorsPerCluster;
  space->totalClusters = geometry.clusters;
  uint64_t used = medium.space.used;
  space->freeClusters =
      medium.filled || used >= space->totalClusters ? 0 : space->totalClusters - used;
  space->counted = true;
}

bool MeasureFolderSpace(Medium& any, Space* space) {
  FolderMedium& medium = FolderOf(any);
  const Disk& disk = medium.disk;
  if (disk.hostMedium) {
    uint64_t total = 0;
    uint64_t available = 0;
    if (!HostSpace(medium, &total, &available)) return false;
    space->bytesPerSector = 512;
    space->sectorsPerCluster = 1;
    while (space->sectorsPerCluster < 64 && total / space->ClusterBytes() > 65535)
      space->sectorsPerCluster = static_cast<uint16_t>(space->sectorsPerCluster * 2);
    space->totalClusters = total / space->ClusterBytes();
    space->freeClusters = medium.filled ? 0 : available / space->ClusterBytes();
    space->counted = medium.filled;
    return true;
  }
  // The disk's folder must still be there: the one kept open, or found afresh.
  if (MediumRootFd(medium) < 0 || disk.geometry.ClusterBytes() == 0) return false;
  SpaceSync(medium);
  if (!medium.space.valid) Recount(medium);
  medium.space.measured = medium.space.valid;
  CountedSpace(medium, space);
  return true;
}

bool MeasureFolderSpaceForWrite(FolderMedium& medium, Space* space) {
  if (medium.disk.hostMedium || !medium.space.measured) return MeasureFolderSpace(medium, space);
  CountedSpace(medium, space);
  return true;
}

}  // namespace platform
