// handles.cpp: files by handle: read, write (held to the disk's free clusters), close,
// seek, position, date and time.
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/dos/files.h"
#include "platform/media/image_disk.h"
#include "platform/media/host_paths.h"
#include "platform/media/space.h"

namespace platform {

static constexpr uint64_t kLargestDosFile = 0xFFFFFFFFull;

OpenFile* FindOpenFile(int16_t handle, uint16_t* error) {
  auto found = Current().files.find(handle);
  if (found == Current().files.end()) {
    *error = kErrInvalidHandle;
    return nullptr;
  }
  if (!StillThere(found->second.letter, found->second.medium)) {
    *error = kErrNotReady;
    return nullptr;
  }
  return &found->second;
}

uint16_t DosRead(int16_t handle, void* buffer, uint16_t n, uint16_t* done) {
  *done = 0;
  if (auto error = Enter(Service::Read)) return *error;
  uint16_t error = 0;
  OpenFile* file = FindOpenFile(handle, &error);
  if (!file) return error;
  if (!file->canRead) return kErrAccessDenied;
  if (file->image) return ImageRead(*file, buffer, n, done);
  auto* bytes = static_cast<unsigned char*>(buffer);
  size_t got = 0;
  while (got < n) {
    ssize_t part = read(file->fd, bytes + got, n - got);
    if (part < 0 && errno == EINTR) continue;
    if (part < 0) return kErrReadFault;
    if (part == 0) break;
    got += static_cast<size_t>(part);
  }
  file->position += got;
  *done = static_cast<uint16_t>(got);
  return 0;
}

// How many of n bytes at position fit: below 4 GiB, and in the disk's free clusters. The
// file's size and position are the handle's own, so neither a seek nor a stat is needed;
// a fixed drive that is not filled holds writes to nothing, so it is not measured.
static uint64_t BytesThatFit(OpenFile& file, uint64_t n) {
  uint64_t limit = kLargestDosFile;
  Space space;
  if (SpaceIsCounted(*file.medium) && MeasureSpace(*file.medium, &space) && space.counted) {
    uint64_t cluster = space.ClusterBytes();
    uint64_t held = (file.size + cluster - 1) / cluster;
    limit = std::min(limit, (held + space.freeClusters) * cluster);
  }
  if (file.position >= limit) return 0;
  return std::min(n, limit - file.position);
}

uint16_t DosWrite(int16_t handle, const void* buffer, uint16_t n, uint16_t* done) {
  *done = 0;
  if (auto error = Enter(Service::Write)) return *error;
  MachineState& state = Current();
  uint64_t call = state.services[static_cast<size_t>(Service::Write)].calls;
  uint16_t error = 0;
  OpenFile* file = FindOpenFile(handle, &error);
  if (!file) return error;
  if (!file->canWrite) return kErrAccessDenied;
  uint64_t allowed = n;
  uint16_t result = 0;
  auto cut = state.writeCuts.find(call);
  if (cut != state.writeCuts.end()) {
    allowed = std::min<uint64_t>(allowed, cut->second.bytes);
    result = cut->second.error;
    state.writeCuts.erase(cut);
  }
  if (file->image) {
    if (n > 0) file->written = true;
    uint16_t error = ImageWrite(*file, buffer, static_cast<uint16_t>(allowed), done);
    return error ? error : result;
  }
  allowed = std::min(allowed, BytesThatFit(*file, n));
  const auto* bytes = static_cast<const unsigned char*>(buffer);
  size_t stored = 0;
  while (stored < allowed) {
    ssize_t part = write(file->fd, bytes + stored, allowed - stored);
    if (part < 0 && errno == EINTR) continue;
    if (part < 0 && errno == ENOSPC) break;
    if (part < 0) {
      result = kErrWriteFault;
      break;
    }
    stored += static_cast<size_t>(part);
  }
  file->position += stored;
  if (file->position > file->size) {
    if (SpaceIsCounted(*file->medium)) SpaceResized(*file->medium, file->size, file->position);
    file->size = file->position;
  }
  if (n > 0) file->written = true;
  *done = static_cast<uint16_t>(stored);
  return result;
}

// Stamps the file's time and closes it; the handle goes in any case.
static uint16_t Release(int16_t handle, bool stamp) {
  MachineState& state = Current();
  auto found = state.files.find(handle);
  // What the watches hold of this file's own writes is taken in while it is still open.
  if (found->second.canWrite && SpaceIsCounted(*found->second.medium)) SpaceSync(*found->second.medium);
  OpenFile file = std::move(found->second);
  state.files.erase(found);
  bool there = StillThere(file.letter, file.medium);
  uint16_t result = there ? 0 : kErrNotReady;
  if (file.image) return there ? ImageClose(file, stamp) : result;
  if (there && stamp && (file.dateSet || file.written)) {
    int64_t seconds =
        file.dateSet ? UnpackDosDateTime(file.date, file.time) : NowMilliseconds() / 1000;
    timespec times[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
    if (futimens(file.fd, times) != 0) result = kErrWriteFault;
  }
  if (close(file.fd) != 0 && result == 0) result = kErrWriteFault;
  return result;
}

uint16_t DosClose(int16_t handle) {
  std::optional<uint16_t> error = Enter(Service::Close);
  if (!Current().files.count(handle)) return error ? *error : kErrInvalidHandle;
  if (error) {
    Release(handle, false);
    return *error;
  }
  return Release(handle, true);
}

uint16_t DosSeek(int16_t handle, uint32_t offset) {
  if (auto error = Enter(Service::Seek)) return *error;
  uint16_t error = 0;
  OpenFile* file = FindOpenFile(handle, &error);
  if (!file) return error;
  if (file->image) {
    file->image->position = offset;
    return 0;
  }
  if (lseek(file->fd, static_cast<off_t>(offset), SEEK_SET) < 0) return kErrAccessDenied;
  file->position = offset;
  return 0;
}

uint16_t DosTell(int16_t handle, uint32_t* position) {
  if (auto error = Enter(Service::Tell)) return *error;
  uint16_t error = 0;
  OpenFile* file = FindOpenFile(handle, &error);
  if (!file) return error;
  uint64_t now = file->image ? static_cast<uint64_t>(file->image->position) : file->position;
  if (now > kLargestDosFile) return kErrAccessDenied;
  *position = static_cast<uint32_t>(now);
  return 0;
}

uint16_t DosSetFileDateTime(int16_t handle, uint16_t date, uint16_t time) {
  if (auto error = Enter(Service::SetFileDateTime)) return *error;
  uint16_t error = 0;
  OpenFile* file = FindOpenFile(handle, &error);
  if (!file) return error;
  file->dateSet = true;
  file->date = date;
  file->time = time;
  return 0;
}

}  // namespace platform
