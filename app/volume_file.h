// volume_file.h: a volume file as the format's byte source, read in place.
//
// Salvage and the set check read volumes below the host: a host file of any name, or a
// volume found in an image's raw sectors (its header at a sector's start), read with pread
// (inspect/host_file_source.h); or a file in the root of a floppy image, read through the
// platform's DOS services (driver/image_file_source.h). One VolumeFile over an image is open at
// a time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "driver/image_file_source.h"
#include "format/byte_stream.h"
#include "inspect/host_file_source.h"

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

  bool Open() const { return image_ ? image_->Open() : host_->Open(); }
  // The DOS error that kept a file in an image from opening; 0 otherwise.
  uint16_t DosError() const { return image_ ? image_->DosError() : 0; }
  // A file in an image whose chain breaks: what DOS gives is followed by raw clusters.
  bool ReadsPastDos() const { return image_ && image_->ReadsPastDos(); }
  keepsake::ByteSource Source() { return image_ ? image_->Source() : host_->Source(); }

 private:
  std::optional<keepsake::HostFileSource> host_;
  std::optional<driver::ImageFileSource> image_;
};

}  // namespace app
