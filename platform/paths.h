// paths.h: DOS paths to host paths, inside the folder of their drive.
#pragma once

#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/state.h"

namespace platform {

struct ResolvedPath {
  uint16_t error = 0;  // 0, or the DOS error of a path that cannot be used
  char letter = 0;
  std::shared_ptr<Medium> medium;
  std::string directory;  // host directory that holds the last component
  std::string name;       // the last component as given ("" for a directory path)
  std::string host;       // host path of the entry (matched name, or name as given)
  bool exists = false;
  struct stat status {};  // of host, symbolic links followed, when exists
};

// Resolves a DOS path. With pattern, the last component is left unmatched (a search
// pattern) and host is the directory. Errors: kErrPathNotFound (no such drive or directory,
// ".." above the root), kErrNotReady (no disk), kErrAccessDenied (a link leading out).
ResolvedPath ResolvePath(const char* path, bool pattern);

// The drive's medium for letter, with the DOS error when it has none.
uint16_t MediumOf(char letter, std::shared_ptr<Medium>* medium);
// True while the drive of letter still holds medium (the same disk folder).
bool StillThere(char letter, const std::shared_ptr<Medium>& medium);

// The real host path of the medium's root folder ("" when it is gone).
std::string MediumRoot(const Medium& medium);
// True when hostPath, links followed, lies inside the medium's root folder.
bool InsideMedium(const Medium& medium, const std::string& hostPath);

// Names in a host directory, sorted, without "." and "..".
std::vector<std::string> ListDirectory(const std::string& directory);
bool SameNameIgnoringCase(const std::string& a, const std::string& b);
// True when name holds a DOS wildcard (* or ?).
bool HasWildcard(const std::string& name);

}  // namespace platform
