// platform_demo: a simulated 1.44M floppy in drive A:, a file written, its free space shown.
#include <stdlib.h>

#include <cstdio>
#include <string>

#include "platform/machine.h"
#include "platform/platform.h"

// Runs the platform's DOS calls from end to end, with a fresh temporary folder behind drive A:.
// The machine must be installed and the floppy inserted before the first call, and main then
// measures, writes, measures again, lists and cleans up.
static long FreeBytes(const platform::DiskFree& free) {
  return long{free.availableClusters} * free.sectorsPerCluster * free.bytesPerSector;
}

int main() {
  const char* base = getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/keepsake-demo-XXXXXX";
  // mkdtemp replaces the X's in place, so folder points into pattern, which has to live and stay
  // unchanged as long as folder is used.
  char* folder = mkdtemp(pattern.data());
  if (!folder) {
    std::perror("mkdtemp");
    return 1;
  }
  platform::Machine machine;
  platform::Install(machine);
  machine.MapRemovable('A');
  machine.Insert('A', platform::FloppyDisk(folder, platform::Floppy::k1440K, "DEMO"));

  platform::DiskFree free{};
  // Drive 1 is A: here; 0 would ask for the current drive.
  platform::DosGetDiskFree(1, &free);
  std::printf("A: 1.44M floppy in %s\n", folder);
  std::printf("  empty: %ld bytes free (%u clusters of %u bytes)\n", FreeBytes(free),
              free.availableClusters, free.sectorsPerCluster * free.bytesPerSector);

  const std::string text(10000, 'k');
  int16_t handle = -1;
  uint16_t done = 0;
  uint16_t error = platform::DosCreate("A:\\DEMO.TXT", &handle);
  if (!error) error = platform::DosWrite(handle, text.data(), static_cast<uint16_t>(text.size()), &done);
  if (handle >= 0 && !error) error = platform::DosClose(handle);
  if (error) {
    std::printf("  writing A:\\DEMO.TXT failed with DOS error %u\n", error);
    return 1;
  }
  platform::DosGetDiskFree(1, &free);
  std::printf("  wrote A:\\DEMO.TXT (%u bytes)\n", done);
  std::printf("  now:   %ld bytes free (%u clusters)\n", FreeBytes(free), free.availableClusters);

  platform::FindData find{};
  // The mask lets the volume label and read-only, hidden and system files appear beside ordinary
  // ones.
  if (platform::DosFindFirst("A:\\*.*", platform::kAttrVolumeLabel | 0x07, &find) == 0) {
    do {
      std::printf("  %-12s %8u bytes  attributes %02x\n", find.name, find.size, find.attributes);
    } while (platform::DosFindNext(&find) == 0);
  }
  // The file has to go first, because rmdir removes only an empty folder and its failure becomes
  // exit code 1.
  platform::DosDelete("A:\\DEMO.TXT");
  std::string remove = std::string("rmdir ") + folder;
  return std::system(remove.c_str()) == 0 ? 0 : 1;
}
