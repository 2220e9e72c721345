#include "app/volume_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstdint>
#include <filesystem>

#include "driver/image_look.h"
#include "platform/media/image_disk.h"

namespace app {

std::string VolumePlace::Shown() const {
  if (raw) return path + ": sector " + std::to_string(rawOffset / 512);
  return entry.empty() ? path : path + ": " + entry;
}

std::string VolumePlace::Name() const {
  return entry.empty() ? std::filesystem::path(path).filename().string() : entry;
}

VolumeFile::VolumeFile(const VolumePlace& place) {
  if (!place.entry.empty()) {
    OpenInImage(place);
    return;
  }
  fd_ = open(place.path.c_str(), O_RDONLY | O_CLOEXEC);
  if (place.raw) {
    base_ = place.rawOffset;
    size_ = place.rawSize;
    return;
  }
  struct stat status {};
  if (fd_ >= 0 && (fstat(fd_, &status) != 0 || !S_ISREG(status.st_mode))) {
    close(fd_);
    fd_ = -1;
  }
  // A volume's offsets are 32-bit; anything beyond them cannot be part of one.
  if (fd_ >= 0) size_ = status.st_size > INT32_MAX ? INT32_MAX : static_cast<uint32_t>(status.st_size);
}

void VolumeFile::OpenInImage(const VolumePlace& place) {
  image_ = std::make_unique<driver::ImageLook>(place.path);
  std::string path = driver::ImageLook::PathOf(place.entry);
  platform::FindData find{};
  dosError_ = platform::DosFindFirst(path.c_str(), platform::kAttrHidden | platform::kAttrSystem, &find);
  if (dosError_ == 0) dosError_ = platform::DosOpenRead(path.c_str(), &handle_);
  if (dosError_ != 0) {
    handle_ = -1;
    return;
  }
  size_ = find.size > INT32_MAX ? INT32_MAX : find.size;
  base_ = platform::BrokenChainRow(handle_);
  if (base_ != 0) fd_ = open(place.path.c_str(), O_RDONLY | O_CLOEXEC);
}

VolumeFile::~VolumeFile() {
  if (fd_ >= 0) close(fd_);
  if (handle_ >= 0) platform::DosClose(handle_);
}

keepsake::ByteSource VolumeFile::Source() { return {this, Read, Seek, Size}; }

int32_t VolumeFile::Read(void* context, void* buffer, uint32_t n) {
  auto* file = static_cast<VolumeFile*>(context);
  if (file->offset_ >= file->size_) return 0;
  if (n > file->size_ - file->offset_) n = file->size_ - file->offset_;
  uint32_t done = file->handle_ >= 0 ? file->ReadThroughDos(static_cast<char*>(buffer), n) : 0;
  if (file->handle_ >= 0 && file->fd_ < 0 && done == 0 && n > 0) return -1;
  // Behind what DOS gives of a broken chain, the raw clusters that follow its row.
  while (file->fd_ >= 0 && done < n) {
    ssize_t got = pread(file->fd_, static_cast<char*>(buffer) + done, n - done,
                        static_cast<off_t>(file->base_ + file->offset_ + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    if (got == 0) break;
    done += static_cast<uint32_t>(got);
  }
  file->offset_ += done;
  return static_cast<int32_t>(done);
}

uint32_t VolumeFile::ReadThroughDos(char* buffer, uint32_t n) {
  uint32_t done = 0;
  // A read that meets a sector DOS cannot read fails whole; read again sector by sector,
  // the bytes before that sector are still the file's.
  bool bySector = false;
  while (done < n) {
    uint32_t at = offset_ + done;
    uint32_t ask = bySector ? std::min(n - done, kSectorBytes - at % kSectorBytes) : std::min(n - done, 0xFFFFu);
    uint16_t got = 0;
    if (platform::DosSeek(handle_, at) != 0) break;
    if (platform::DosRead(handle_, buffer + done, static_cast<uint16_t>(ask), &got) != 0) {
      if (bySector) break;
      bySector = true;
      continue;
    }
    if (got == 0) break;
    done += got;
  }
  return done;
}

bool VolumeFile::Seek(void* context, uint32_t offset) {
  auto* file = static_cast<VolumeFile*>(context);
  if (offset > file->size_) return false;
  file->offset_ = offset;
  return true;
}

uint32_t VolumeFile::Size(void* context) { return static_cast<VolumeFile*>(context)->size_; }

}  // namespace app
