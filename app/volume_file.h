// volume_file.h: a volume file as the format's byte source, read in place.
//
// Salvage reads volumes below the host: a host file of any name, opened read-only and read
// with pread; or a file in the root of a floppy image, read through the platform's DOS
// services with the image mounted in a machine of its own (image_look.h), so a damaged
// image gives what DOS can read of it. A file whose chain breaks after clusters that lie in
// a row goes on in the image's raw clusters behind them, as a volume written onto a fresh
// disk does; and a volume found in an image's raw sectors (its header at a sector's start)
// is read from there with pread. Each is read at the source's offset, its size taken once
// when opened. Nothing is loaded whole. One VolumeFile over an image is open at a time.
#pragma once

#include <memory>
#include <string>

#include "format/byte_stream.h"

namespace driver {
class ImageLook;
}  // namespace driver

namespace app {

// Where a volume file lies.
struct VolumePlace {
  std::string path;   // the host file, or the image
  std::string entry;  // the file's name in the image's root; empty for a host file
  // A volume in the image's raw sectors (no entry): its first byte there and its length.
  bool raw = false;
  uint64_t rawOffset = 0;
  uint32_t rawSize = 0;

  // For reports: the path, "IMAGE: NAME", or "IMAGE: sector N" for a raw volume.
  std::string Shown() const;
  // The file's own name (the image's for a raw volume).
  std::string Name() const;
};

class VolumeFile {
 public:
  explicit VolumeFile(const VolumePlace& place);
  ~VolumeFile();
  VolumeFile(const VolumeFile&) = delete;
  VolumeFile& operator=(const VolumeFile&) = delete;

  bool Open() const { return fd_ >= 0 || handle_ >= 0; }
  // The DOS error that kept a file in an image from opening; 0 otherwise.
  uint16_t DosError() const { return dosError_; }
  // A file in an image whose chain breaks: what DOS gives is followed by raw clusters.
  bool ReadsPastDos() const { return handle_ >= 0 && fd_ >= 0; }
  keepsake::ByteSource Source();

 private:
  void OpenInImage(const VolumePlace& place);
  // Reads up to n bytes at offset_ through DOS: as many as DOS gives before a sector it
  // cannot read (0 when the first one fails).
  uint32_t ReadThroughDos(char* buffer, uint32_t n);
  static int32_t Read(void* context, void* buffer, uint32_t n);
  static bool Seek(void* context, uint32_t offset);
  static uint32_t Size(void* context);

  static constexpr uint32_t kSectorBytes = 512;

  int fd_ = -1;
  uint64_t base_ = 0;  // where the volume's byte 0 lies in fd_'s file
  std::unique_ptr<driver::ImageLook> image_;
  int16_t handle_ = -1;
  uint16_t dosError_ = 0;
  uint32_t size_ = 0;
  uint32_t offset_ = 0;
};

}  // namespace app
