// settings.h: what an application tells the driver, as typed values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace driver {

// Where disks come from: a pile of simulated disks in a folder, floppy images, or a real
// drive.
struct DiskSettings {
  std::string pile;        // a folder of DIR/diskN folders (or of volume files); empty otherwise
  std::string images;      // a folder of floppy images DIR/disk1.img, ...
  std::vector<std::string> imageFiles;  // images named one by one (reading)
  char driveLetter = 'A';  // the letter of the removable drive
  std::string medium;      // a real drive: the mount point of its medium
  uint64_t diskBytes = 0;  // the size of each disk; 0 = the 1.44M floppy (or the medium)
  int floppy = -1;         // index of a floppy preset (platform::Floppy), -1 for a size
};

}  // namespace driver
