// file_look.h: a file as a backup saw it, to tell afterwards whether it changed meanwhile.
// The size and the modification time (to the nanosecond) of the path itself, not of what a
// link points to.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>

namespace driver {

struct FileLook {
  bool present = false;
  uint64_t size = 0;
  int64_t modified = 0;  // nanoseconds since the epoch
};

FileLook LookAt(const std::string& path);
// The look that an lstat of the path gave.
FileLook LookOf(const struct stat& status);

// What changed from before to after, the first of these that did: the file went, its size,
// its modification time.
enum class Change { None, Gone, Size, Time };
Change HowChanged(const FileLook& before, const FileLook& after);

}  // namespace driver
