// The program's own location from /proc/self/exe: argv[0] may be a bare name found on PATH.
#include "app/install_paths.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace app {

std::string LibraryPath() {
  if (const char* path = std::getenv("KEEPSAKE_VBX"); path != nullptr && *path != '\0') return path;
  std::error_code error;
  fs::path folder = fs::read_symlink("/proc/self/exe", error).parent_path();
  fs::path beside = folder / "KEEPSAKE.VBX";
  if (fs::exists(beside, error)) return beside.string();
  // The library folder relative to the program folder, fixed by the build (KEEPSAKE_LIBDIR).
  return (folder / KEEPSAKE_LIBDIR / "KEEPSAKE.VBX").lexically_normal().string();
}

}  // namespace app
