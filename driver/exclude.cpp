// fnmatch does the matching: no FNM_PATHNAME (wildcards cross "/"), FNM_LEADING_DIR (a match
// of a leading folder counts), and the tails tried one by one.
#include "driver/exclude.h"

#include <fnmatch.h>

namespace driver {

bool Exclusions::Excludes(const std::string& path) const {
  for (const std::string& pattern : patterns_) {
    if (fnmatch(pattern.c_str(), path.c_str(), FNM_LEADING_DIR) == 0) return true;
    for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1))
      if (path[slash + 1] != '/' && fnmatch(pattern.c_str(), path.c_str() + slash + 1, FNM_LEADING_DIR) == 0)
        return true;
  }
  return false;
}

}  // namespace driver
