/*
 * Reads a stretch of a host file at absolute positions and lends it out as a sequential source.
 * The source carries this object's address as its context, so the object must outlive it, and
 * sources taken from one object share the cursor offset_. ReadAt neither uses nor moves that
 * cursor.
 */
#include "inspect/host_file_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace keepsake {

HostFileSource::HostFileSource(const std::string& path) : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
  struct stat status {};
  // A rejected descriptor is closed here, since the destructor skips fd_ once it is -1.
  if (fd_ >= 0 && (fstat(fd_, &status) != 0 || !S_ISREG(status.st_mode))) {
    close(fd_);
    fd_ = -1;
  }
  // A volume's offsets are 32-bit; anything beyond them cannot be part of one.
  if (fd_ >= 0) size_ = status.st_size > INT32_MAX ? INT32_MAX : static_cast<uint32_t>(status.st_size);
}

HostFileSource::HostFileSource(const std::string& path, uint64_t base, uint32_t size)
    : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)), base_(base), size_(size) {}

HostFileSource::~HostFileSource() {
  if (fd_ >= 0) close(fd_);
}

int32_t HostFileSource::ReadAt(uint32_t offset, void* buffer, uint32_t n) const {
  uint32_t done = 0;
  while (fd_ >= 0 && done < n) {
    ssize_t got =
        pread(fd_, static_cast<char*>(buffer) + done, n - done, static_cast<off_t>(base_ + offset + done));
    if (got < 0 && errno == EINTR) continue;
    // A failure gives up the whole call, even when earlier rounds filled part of buffer.
    if (got < 0) return -1;
    if (got == 0) break;
    done += static_cast<uint32_t>(got);
  }
  return static_cast<int32_t>(done);
}

ByteSource HostFileSource::Source() { return {this, Read, Seek, SizeOf}; }

int32_t HostFileSource::Read(void* context, void* buffer, uint32_t n) {
  auto* volume = static_cast<HostFileSource*>(context);
  if (volume->offset_ >= volume->size_) return 0;
  // The check above keeps this subtraction from wrapping: with size_ 100 and offset_ 90, an n of
  // 20 becomes 10.
  if (n > volume->size_ - volume->offset_) n = volume->size_ - volume->offset_;
  int32_t done = volume->ReadAt(volume->offset_, buffer, n);
  if (done > 0) volume->offset_ += static_cast<uint32_t>(done);
  return done;
}

bool HostFileSource::Seek(void* context, uint32_t offset) {
  auto* volume = static_cast<HostFileSource*>(context);
  // An offset equal to size_ is accepted; the next Read then returns 0.
  if (offset > volume->size_) return false;
  volume->offset_ = offset;
  return true;
}

uint32_t HostFileSource::SizeOf(void* context) { return static_cast<HostFileSource*>(context)->size_; }

}  // namespace keepsake
