// A look is one lstat; a change is told by size first, then by time.
#include "app/file_look.h"

#include <sys/stat.h>

#include <ctime>

#include "app/messages.h"
#include "app/progress.h"

namespace app {

// Takes a file's size and modification time, and puts the difference between two such looks into
// words. LookOf sets present, which WhatChanged tests first; a failed lstat, whatever its cause,
// gives a default FileLook instead.
FileLook LookAt(const std::string& path) {
  struct stat status;
  if (lstat(path.c_str(), &status) != 0) return FileLook{};
  return LookOf(status);
}

FileLook LookOf(const struct stat& status) {
  FileLook look;
  look.present = true;
  look.size = static_cast<uint64_t>(status.st_size);
  // Widened to 64 bits before multiplying, since the nanosecond count would overflow 32 bits.
  look.modified = int64_t{status.st_mtim.tv_sec} * 1000000000 + status.st_mtim.tv_nsec;
  return look;
}

std::string WhatChanged(const FileLook& before, const FileLook& after) {
  if (!after.present) return Text(Msg::ChangeGone);
  if (after.size != before.size) return Fill(Msg::ChangeSize, {Grouped(before.size), Grouped(after.size)});
  if (after.modified == before.modified) return "";
  std::time_t seconds = static_cast<std::time_t>(after.modified / 1000000000);
  char when[16] = "";
  std::tm local{};
  if (localtime_r(&seconds, &local) != nullptr) std::strftime(when, sizeof when, "%H:%M:%S", &local);
  return Fill(Msg::ChangeTime, {when});
}

}  // namespace app
