// A look is one lstat; a change is told by size first, then by time.
#include "driver/file_look.h"

#include <sys/stat.h>

namespace driver {

FileLook LookAt(const std::string& path) {
  struct stat status;
  if (lstat(path.c_str(), &status) != 0) return FileLook{};
  return LookOf(status);
}

FileLook LookOf(const struct stat& status) {
  FileLook look;
  look.present = true;
  look.size = static_cast<uint64_t>(status.st_size);
  look.modified = int64_t{status.st_mtim.tv_sec} * 1000000000 + status.st_mtim.tv_nsec;
  return look;
}

Change HowChanged(const FileLook& before, const FileLook& after) {
  if (!after.present) return Change::Gone;
  if (after.size != before.size) return Change::Size;
  return after.modified == before.modified ? Change::None : Change::Time;
}

}  // namespace driver
