// host_file_source.h: a volume in a host file as the format's byte source, read in place with
// pread: the whole file, or a stretch of it (a volume found in an image's raw sectors, the
// raw clusters behind a broken chain). Nothing is loaded whole; the size is taken once,
// when opened, and capped at what a volume's 32-bit offsets reach.
#pragma once

#include <cstdint>
#include <string>

#include "format/byte_stream.h"

namespace keepsake {

class HostFileSource {
 public:
  // The whole file at path, when it is a regular file.
  explicit HostFileSource(const std::string& path);
  // size bytes of the file at path from its byte base on, whatever the file holds there.
  HostFileSource(const std::string& path, uint64_t base, uint32_t size);
  ~HostFileSource();
  HostFileSource(const HostFileSource&) = delete;
  HostFileSource& operator=(const HostFileSource&) = delete;

  bool Open() const { return fd_ >= 0; }
  uint32_t Size() const { return size_; }
  // Up to n bytes from the volume's offset on into buffer, fewer at the end of the file;
  // -1 when a read fails. n must not reach beyond Size().
  int32_t ReadAt(uint32_t offset, void* buffer, uint32_t n) const;
  ByteSource Source();

 private:
  static int32_t Read(void* context, void* buffer, uint32_t n);
  static bool Seek(void* context, uint32_t offset);
  static uint32_t SizeOf(void* context);

  int fd_ = -1;
  uint64_t base_ = 0;  // where the volume's byte 0 lies in the file
  uint32_t size_ = 0;
  uint32_t offset_ = 0;
};

}  // namespace keepsake
