// image_file_source.h: a volume file in the root of a floppy image as the format's byte
// source, read in place through the platform's DOS services with the image mounted in a
// machine of its own (image_look.h), so a damaged image gives what DOS can read of it. A file whose
// chain breaks after clusters that lie in a row goes on in the image's raw clusters behind
// them, as a volume written onto a fresh disk does. The size is taken once, when opened.
// One ImageFileSource, like one ImageLook, is open at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "driver/image_look.h"
#include "format/byte_stream.h"
#include "inspect/host_file_source.h"

namespace driver {

class ImageFileSource {
 public:
  // The file name in the root of the image at image.
  ImageFileSource(const std::string& image, const std::string& name);
  ~ImageFileSource();
  ImageFileSource(const ImageFileSource&) = delete;
  ImageFileSource& operator=(const ImageFileSource&) = delete;

  bool Open() const { return handle_ >= 0; }
  // The DOS error that kept the file from opening; 0 otherwise.
  uint16_t DosError() const { return dosError_; }
  // The chain breaks: what DOS gives is followed by raw clusters.
  bool ReadsPastDos() const { return handle_ >= 0 && raw_ && raw_->Open(); }
  keepsake::ByteSource Source();

 private:
  // Reads up to n bytes at offset_ through DOS: as many as DOS gives before a sector it
  // cannot read (0 when the first one fails).
  uint32_t ReadThroughDos(char* buffer, uint32_t n);
  static int32_t Read(void* context, void* buffer, uint32_t n);
  static bool Seek(void* context, uint32_t offset);
  static uint32_t Size(void* context);

  static constexpr uint32_t kSectorBytes = 512;

  ImageLook image_;  // first, so the file is closed before the image goes
  std::optional<keepsake::HostFileSource> raw_;  // the file's bytes as the raw clusters' row holds them
  int16_t handle_ = -1;
  uint16_t dosError_ = 0;
  uint32_t size_ = 0;
  uint32_t offset_ = 0;
};

}  // namespace driver
