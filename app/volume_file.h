// volume_file.h: a volume file on the host as the format's byte source, read in place.
//
// Salvage reads volumes below the host: a file of any name, opened read-only, read with
// pread at the source's offset, its size taken once when opened. Nothing is loaded whole.
#pragma once

#include <string>

#include "format/byte_stream.h"

namespace app {

class VolumeFile {
 public:
  explicit VolumeFile(const std::string& path);
  ~VolumeFile();
  VolumeFile(const VolumeFile&) = delete;
  VolumeFile& operator=(const VolumeFile&) = delete;

  bool Open() const { return fd_ >= 0; }
  keepsake::ByteSource Source();

 private:
  static int32_t Read(void* context, void* buffer, uint32_t n);
  static bool Seek(void* context, uint32_t offset);
  static uint32_t Size(void* context);

  int fd_ = -1;
  uint32_t size_ = 0;
  uint32_t offset_ = 0;
};

}  // namespace app
