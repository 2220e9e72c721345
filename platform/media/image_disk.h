// image_disk.h: a disk kept as an image file holding a FAT12/FAT16 file system, over fat.h:
// the image kind's table, its state, and what salvage may read of an image file's chain.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/media/fat.h"
#include "platform/media/medium.h"

namespace platform {

// An image disk, mounted when inserted; a failure is kept and given by every service.
struct ImageMedium : Medium {
  std::shared_ptr<fat::Volume> volume;
  uint16_t imageError = 0;  // why the image could not be mounted
};

extern const MediumMethods kImageMethods;

// The image's byte offset of the first byte of the file open on handle for reading, when its
// chain breaks and its clusters before the break lie in a row (a file written onto a fresh
// disk most likely goes on in the clusters behind them); 0 otherwise.
uint64_t BrokenChainRow(int16_t handle);

}  // namespace platform
