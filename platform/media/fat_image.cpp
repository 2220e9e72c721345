// fat_image.cpp: the image file: mounting it, and its bytes within the disk's bounds.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/media/fat.h"
#include "platform/platform.h"
#include "platform/state.h"

namespace platform::fat {

Volume::~Volume() {
  if (fd >= 0) close(fd);
}

// The disk ends where its boot sector says, or earlier where a dump was cut short.
static bool InsideDisk(const Volume& volume, uint64_t offset, size_t n) {
  uint64_t disk = uint64_t{volume.layout.totalSectors} * volume.layout.bytesPerSector;
  uint64_t end = std::min(disk, volume.imageBytes);
  // Comparing n with the room left avoids offset + n, which could wrap.
  return offset <= end && n <= end - offset;
}

uint16_t ReadBytes(const Volume& volume, uint64_t offset, void* bytes, size_t n) {
  if (!InsideDisk(volume, offset, n)) return kErrSectorNotFound;
  auto* out = static_cast<uint8_t*>(bytes);
  size_t got = 0;
  while (got < n) {
    ssize_t part = pread(volume.fd, out + got, n - got, static_cast<off_t>(offset + got));
    if (part < 0 && errno == EINTR) continue;
    // A read of 0 bytes means the image ended early; going on would loop forever.
    if (part <= 0) return kErrReadFault;
    got += static_cast<size_t>(part);
  }
  return 0;
}

// One write, whole or not at all as far as the rig goes.
static uint16_t WriteOnce(Volume& volume, uint64_t offset, const uint8_t* bytes, size_t n) {
  size_t put = 0;
  while (put < n) {
    // pwrite may take fewer bytes than asked, so the loop goes on from where it stopped.
    ssize_t part = pwrite(volume.fd, bytes + put, n - put, static_cast<off_t>(offset + put));
    if (part < 0 && errno == EINTR) continue;
    if (part <= 0) return kErrWriteFault;
    put += static_cast<size_t>(part);
  }
  ImageWritten();
  return 0;
}

uint16_t WriteBytes(Volume& volume, uint64_t offset, const void* bytes, size_t n) {
  if (!volume.writable) return kErrWriteProtected;
  if (!InsideDisk(volume, offset, n)) return kErrSectorNotFound;
  const auto* in = static_cast<const uint8_t*>(bytes);
  uint64_t sector = volume.layout.bytesPerSector;
  for (uint64_t at = offset, end = offset + n; at < end;) {
    // Each piece ends at a sector boundary. With sectors of 512, 600 bytes at offset 700 go out as
    // 324 up to 1024, then 276. After an error the sectors before it stay written.
    uint64_t piece = std::min(end, (at / sector + 1) * sector) - at;
    if (uint16_t error = WriteOnce(volume, at, in + (at - offset), static_cast<size_t>(piece)))
      return error;
    at += piece;
  }
  return 0;
}

// Does not split at sector boundaries as WriteBytes does; Flush uses it for a 12-bit entry that
// lies across two sectors.
uint16_t WriteTogether(Volume& volume, uint64_t offset, const void* bytes, size_t n) {
  if (!volume.writable) return kErrWriteProtected;
  if (!InsideDisk(volume, offset, n)) return kErrSectorNotFound;
  return WriteOnce(volume, offset, static_cast<const uint8_t*>(bytes), n);
}

uint64_t ClusterOffset(const Volume& volume, uint32_t cluster) {
  const Layout& l = volume.layout;
  // Data clusters are numbered from 2, so a smaller number would wrap. With the data at sector 33,
  // one sector to a cluster and 512 bytes to a sector, cluster 5 lies at (33 + 3) * 512 = 18432.
  return (uint64_t{l.dataSector} + uint64_t{cluster - 2} * l.sectorsPerCluster) * l.bytesPerSector;
}

// *mounted is set only on success. On an earlier return the volume is destroyed, and its
// destructor closes the image.
uint16_t Mount(const std::string& image, std::unique_ptr<Volume>* mounted) {
  auto volume = std::make_unique<Volume>();
  volume->image = image;
  volume->fd = open(image.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
  volume->writable = volume->fd >= 0;
  // An image that cannot be opened for writing is still mounted to read, and WriteBytes then
  // refuses. The errno tested below comes from this second try.
  if (volume->fd < 0) volume->fd = open(image.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (volume->fd < 0) return errno == ENOENT ? kErrNotReady : kErrAccessDenied;
  struct stat status;
  // A folder can be opened read-only too, so the kind of file is checked here.
  if (fstat(volume->fd, &status) != 0 || !S_ISREG(status.st_mode)) return kErrUnknownMedia;
  volume->imageBytes = static_cast<uint64_t>(status.st_size);

  uint8_t boot[512];
  if (volume->imageBytes < sizeof boot) return kErrUnknownMedia;
  // ReadBytes checks against the layout, which is not known until the boot sector is read. A disk
  // of one 512-byte sector stands in until ReadLayout fills in the real one.
  volume->layout.totalSectors = 1;
  volume->layout.bytesPerSector = sizeof boot;
  if (uint16_t error = ReadBytes(*volume, 0, boot, sizeof boot)) return error;
  if (uint16_t error = ReadLayout(boot, sizeof boot, &volume->layout)) return error;
  const Layout& l = volume->layout;
  // Without the whole of its FATs and root folder a disk cannot be used at all.
  if (uint64_t{l.dataSector} * l.bytesPerSector > volume->imageBytes) return kErrSectorNotFound;
  // Only the first copy of the FAT is kept in memory, and Flush writes the other copies from it.
  volume->fat.resize(size_t{l.sectorsPerFat} * l.bytesPerSector);
  if (uint16_t error = ReadBytes(*volume, uint64_t{l.reservedSectors} * l.bytesPerSector,
                                 volume->fat.data(), volume->fat.size()))
    return error;
  volume->crossLinked = FindCrossLinks(*volume);
  *mounted = std::move(volume);
  return 0;
}

}  // namespace platform::fat
