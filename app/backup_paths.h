// backup_paths.h: the PATH arguments of a backup as the files of one set.
//
// Folders are taken whole, recursively, each in the order of its sorted names; arguments
// keep their order; a file named twice is taken once; a path that the exclusions match is
// left out, a folder with everything in it. Stored paths are relative, as tar stores them:
// a relative argument as given, an absolute one without its leading "/", a leading "../"
// dropped; "/" becomes "\". All files must then lie under one root folder (the folder that
// the stored paths are relative to), which the control reads them from.
//
// A path that cannot go into a set is skipped with one warning that names it and why: a
// name with \ : * or ?, a case twin of an earlier stored path (the set does not tell them
// apart), a stored path over 127 bytes, a file of 4 GiB or more, a file or folder
// that cannot be read, a symbolic link, a special file, an argument that does not exist.
// With strict, each is said as an error instead and the list is refused. The limits of
// the whole set (at most 16,300 files, less than 4 GiB in all) refuse the list always.
// Files inside the folder that the disks are written to (the set's own volumes) are left
// out with a warning.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/exclude.h"
#include "driver/file_look.h"

namespace app {

struct BackupFile {
  std::string stored;  // "src\main.cpp"
  uint64_t size = 0;
  std::string host;  // its path on the host
  driver::FileLook look;  // as it was when chosen
};

enum class SkipReason { Missing, BadCharacter, CaseTwin, PathTooLong, TooBig, Unreadable, Link, Special };

struct SkippedPath {
  std::string path;  // as met, with "/"
  SkipReason reason;
  std::string why;  // the reason in words, in the chosen language
};

struct BackupList {
  std::string root;  // host folder the stored paths are relative to
  std::vector<BackupFile> files;
  uint64_t total = 0;
  std::vector<SkippedPath> skipped;
};

struct BackupChoice {
  std::vector<std::string> paths;
  Exclusions exclusions{{}};
  std::string disks;  // the folder the volumes go to ("" for none)
  bool strict = false;
  bool quiet = false;
};

// Fills list from the arguments; false when they cannot make a set (every reason said).
bool CollectBackupFiles(const BackupChoice& choice, BackupList& list);

// The reason as a word for scripts: "bad-character", "case-twin", ...
const char* ReasonCode(SkipReason reason);

}  // namespace app
