// An image disk of any bytes, through the DOS services: its free space, a walk of its
// folders reading every file, then a file created, grown past a gap and deleted, and one
// file of the disk deleted. Every call must return, with an answer or a DOS error.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "platform/platform.h"

namespace {

// One image file under $TMPDIR, written again for every input, removed at the end.
struct ImageFile {
  std::string path;
  ImageFile() {
    const char* base = getenv("TMPDIR");
    path = std::string(base && *base ? base : "/tmp") + "/fat_image_fuzz-XXXXXX";
    int fd = mkstemp(path.data());
    if (fd >= 0) close(fd);
  }
  ~ImageFile() { unlink(path.c_str()); }
};

const std::string& ImagePath() {
  static ImageFile image;
  return image.path;
}

void ReadAll(const std::string& path) {
  int16_t handle = -1;
  if (platform::DosOpenRead(path.c_str(), &handle) != 0) return;
  char buffer[4096];
  uint16_t done = 0;
  while (platform::DosRead(handle, buffer, sizeof buffer, &done) == 0 && done > 0) {
  }
  platform::DosClose(handle);
}

// Reads every file below folder (a path ending in a backslash), three folders deep at most.
void Walk(const std::string& folder, int depth, std::string* someFile) {
  platform::FindData find{};
  std::vector<std::string> folders;
  for (uint16_t e = platform::DosFindFirst((folder + "*.*").c_str(), 0x1F, &find); e == 0;
       e = platform::DosFindNext(&find)) {
    std::string path = folder + find.name;
    if (find.attributes & platform::kAttrVolumeLabel) continue;
    if (find.attributes & platform::kAttrDirectory) {
      folders.push_back(path + "\\");
    } else {
      ReadAll(path);
      if (someFile->empty()) *someFile = path;
    }
  }
  if (depth < 3)
    for (const std::string& sub : folders) Walk(sub, depth + 1, someFile);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::ofstream(ImagePath(), std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  platform::Machine machine;
  machine.MapRemovable('A');
  machine.Insert('A', platform::ImageDisk(ImagePath()));
  platform::Install(machine);

  platform::DiskFree free{};
  platform::DosGetDiskFree(1, &free);
  std::string someFile;
  Walk("A:\\", 0, &someFile);

  int16_t handle = -1;
  if (platform::DosCreate("A:\\FUZZ.BIN", &handle) == 0) {
    std::vector<char> bytes(3000, 'f');
    uint16_t done = 0;
    platform::DosWrite(handle, bytes.data(), static_cast<uint16_t>(bytes.size()), &done);
    platform::DosSeek(handle, 9000);
    platform::DosWrite(handle, bytes.data(), static_cast<uint16_t>(bytes.size()), &done);
    platform::DosClose(handle);
    ReadAll("A:\\FUZZ.BIN");
    platform::DosDelete("A:\\FUZZ.BIN");
  }
  if (!someFile.empty()) platform::DosDelete(someFile.c_str());
  platform::DosGetDiskFree(1, &free);
  platform::Uninstall();
  return 0;
}
