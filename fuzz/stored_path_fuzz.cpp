// Stored-path placement over any stored path: whatever a set holds, a path placed inside
// the folder restored into lies under it on the host, past no link and no file, never in
// the folder the disks are read from, and is no link itself. The folder holds a link out
// of it ("out" to /), a file ("afile") and the disks' folder ("disks"); the folders that
// placement makes are cleared now and then.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "driver/stored_paths.h"

namespace fs = std::filesystem;

namespace {

void Check(bool holds) {
  if (!holds) std::abort();
}

const fs::path& Root() {
  static const fs::path root = [] {
    const char* tmp = std::getenv("TMPDIR");
    fs::path made = fs::path(tmp && *tmp ? tmp : "/tmp") / ("stored_path_fuzz." + std::to_string(getpid()));
    fs::remove_all(made);
    fs::create_directories(made / "disks");
    fs::create_symlink("/", made / "out");
    FILE* file = std::fopen((made / "afile").c_str(), "w");
    std::fclose(file);
    return fs::canonical(made);
  }();
  return root;
}

bool Within(const fs::path& path, const fs::path& folder) {
  auto [end, at] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
  return end == folder.end();
}

// Everything placement made, so that the folder does not grow without end.
void ClearMade(const fs::path& root) {
  for (const fs::directory_entry& entry : fs::directory_iterator(root)) {
    const std::string name = entry.path().filename().string();
    if (name != "disks" && name != "out" && name != "afile") fs::remove_all(entry.path());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fs::path& root = Root();
  static unsigned inputs = 0;
  if (++inputs % 4096 == 0) ClearMade(root);
  std::string stored(reinterpret_cast<const char*>(data), size);
  stored = stored.substr(0, stored.find('\0'));
  driver::FolderNames names;
  driver::Placement placed = driver::PlaceStored(root.string(), stored, true, {(root / "disks").string()}, names);
  if (placed.landing != driver::Landing::Inside) return 0;
  const fs::path host(placed.host);
  Check(Within(host.lexically_normal(), root) && host.lexically_normal() != root);
  std::error_code error;
  const fs::path folder = fs::canonical(host.parent_path(), error);
  Check(!error && Within(folder, root) && !Within(folder, root / "disks"));
  struct stat status;
  Check(lstat(placed.host.c_str(), &status) != 0 || !S_ISLNK(status.st_mode));
  return 0;
}
