// image_look.h: a floppy image seen through the platform's DOS services for a moment, in
// drive A: of a machine of its own; the machine installed before is put back when it goes.
//
// The image is mounted as a disk is when inserted; a damaged one gives the platform's DOS
// errors (machine.h), never a crash. Looks nest: only the latest is usable.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "platform/platform.h"

namespace driver {

class ImageLook {
 public:
  explicit ImageLook(const std::string& image);
  ~ImageLook();
  ImageLook(const ImageLook&) = delete;
  ImageLook& operator=(const ImageLook&) = delete;

  // The root's files under mask (no label, no folders) with their sizes; *error is 0, or the
  // DOS error of an image that cannot be read at all.
  std::vector<platform::FindData> Files(uint8_t mask, uint16_t* error = nullptr) const;
  // Names in the root under mask (no label).
  std::vector<std::string> Names(uint8_t mask) const;
  bool Delete(const std::string& name) const;
  // The first n bytes of the file name in the root into buffer; false when it has fewer or
  // they cannot be read.
  bool ReadHead(const std::string& name, void* buffer, uint16_t n) const;
  // "A:\NAME", the DOS path of a name in the root.
  static std::string PathOf(const std::string& name) { return "A:\\" + name; }

 private:
  platform::Machine* previous_;
  platform::Machine machine_;
};

}  // namespace driver
