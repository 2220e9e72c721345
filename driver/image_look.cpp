/*
 * Makes the platform's global DOS calls reach an image by installing a private machine for the
 * object's lifetime. The methods name no machine, so they work on whichever is installed last;
 * looks must therefore end in the reverse order of their making.
 */
#include "driver/image_look.h"

namespace driver {

ImageLook::ImageLook(const std::string& image) : previous_(platform::Installed()) {
  machine_.MapRemovable('A');
  machine_.Insert('A', platform::ImageDisk(image));
  platform::Install(machine_);
}

ImageLook::~ImageLook() {
  platform::Uninstall();
  // previous_ is a bare pointer: the machine it names must still exist when the look ends.
  if (previous_ != nullptr) platform::Install(*previous_);
}

std::vector<platform::FindData> ImageLook::Files(uint8_t mask, uint16_t* error) const {
  std::vector<platform::FindData> files;
  platform::FindData find{};
  uint16_t e = platform::DosFindFirst(PathOf("*.*").c_str(), mask, &find);
  for (; e == 0; e = platform::DosFindNext(&find))
    if ((find.attributes & platform::kAttrDirectory) == 0) files.push_back(find);
  // A search ends by running out of entries, and an empty root finds none at all; neither is an
  // error of the image.
  if (error != nullptr) *error = e == platform::kErrNoMoreFiles || e == platform::kErrFileNotFound ? 0 : e;
  return files;
}

std::vector<std::string> ImageLook::Names(uint8_t mask) const {
  std::vector<std::string> names;
  platform::FindData find{};
  for (uint16_t e = platform::DosFindFirst(PathOf("*.*").c_str(), mask, &find); e == 0;
       e = platform::DosFindNext(&find))
    names.push_back(find.name);
  return names;
}

bool ImageLook::Delete(const std::string& name) const { return platform::DosDelete(PathOf(name).c_str()) == 0; }

bool ImageLook::ReadHead(const std::string& name, void* buffer, uint16_t n) const {
  int16_t handle = -1;
  if (platform::DosOpenRead(PathOf(name).c_str(), &handle) != 0) return false;
  uint16_t done = 0;
  bool read = platform::DosRead(handle, buffer, n, &done) == 0 && done == n;
  platform::DosClose(handle);
  return read;
}

}  // namespace driver
