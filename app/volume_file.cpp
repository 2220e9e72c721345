#include "app/volume_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace app {

VolumeFile::VolumeFile(const std::string& path) {
  fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat status {};
  if (fd_ >= 0 && (fstat(fd_, &status) != 0 || !S_ISREG(status.st_mode))) {
    close(fd_);
    fd_ = -1;
  }
  // A volume's offsets are 32-bit; anything beyond them cannot be part of one.
  if (fd_ >= 0) size_ = status.st_size > INT32_MAX ? INT32_MAX : static_cast<uint32_t>(status.st_size);
}

VolumeFile::~VolumeFile() {
  if (fd_ >= 0) close(fd_);
}

keepsake::ByteSource VolumeFile::Source() { return {this, Read, Seek, Size}; }

int32_t VolumeFile::Read(void* context, void* buffer, uint32_t n) {
  auto* file = static_cast<VolumeFile*>(context);
  if (file->offset_ >= file->size_) return 0;
  if (n > file->size_ - file->offset_) n = file->size_ - file->offset_;
  uint32_t done = 0;
  while (done < n) {
    ssize_t got = pread(file->fd_, static_cast<char*>(buffer) + done, n - done, file->offset_ + done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    if (got == 0) break;
    done += static_cast<uint32_t>(got);
  }
  file->offset_ += done;
  return static_cast<int32_t>(done);
}

bool VolumeFile::Seek(void* context, uint32_t offset) {
  auto* file = static_cast<VolumeFile*>(context);
  if (offset > file->size_) return false;
  file->offset_ = offset;
  return true;
}

uint32_t VolumeFile::Size(void* context) { return static_cast<VolumeFile*>(context)->size_; }

}  // namespace app
