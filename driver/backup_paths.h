// backup_paths.h: the PATH arguments of a backup as the files of one set.
//
// Folders are taken whole, recursively, each in the order of its sorted names; arguments
// keep their order; a file named twice is taken once; a path that the exclusions match is
// left out, a folder with everything in it. Stored paths are relative, as tar stores them:
// a relative argument as given, an absolute one without its leading "/", a leading "../"
// dropped; "/" becomes "\". All files must then lie under one root folder (the folder that
// the stored paths are relative to), which the control reads them from.
//
// A path that cannot go into a set is skipped, told as one PathSkipped warning that names
// it and why: a name with \ : * or ?, a case twin of an earlier stored path (the set does
// not tell them apart), a stored path over 127 bytes, a file of 4 GiB or more, a file or
// folder that cannot be read, a symbolic link, a special file, an argument that does not
// exist. With strict, each is told as a PathRefused error instead and the list is refused.
// The limits of the whole set (at most 16,300 files, less than 4 GiB in all) refuse the
// list always. Files inside the folder that the disks are written to (the set's own
// volumes) are left out with an InDisksFolder warning.
//
// After a run, ChangedFiles tells which of the files chosen are no longer as they were.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "driver/exclude.h"
#include "driver/file_look.h"
#include "driver/notes.h"

namespace driver {

struct BackupFile {
  std::string stored;  // "src\main.cpp"
  uint64_t size = 0;
  std::string host;  // its path on the host
  FileLook look;     // as it was when chosen
};

struct SkippedPath {
  std::string path;  // as met, with "/"
  SkipReason reason;
  std::string text{};  // Unreadable: the system's words; CaseTwin: the earlier path, as met
  uint64_t count = 0;  // PathTooLong: the stored path's bytes; TooBig: the file's size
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
  bool quiet = false;  // the leading "/" and "../" taken off are not told
};

// Fills list from the arguments, telling listener what it skips; false when they cannot
// make a set (every reason told).
bool CollectBackupFiles(const BackupChoice& choice, BackupList& list, Listener& listener);

// A file of the list that is not as it was when chosen.
struct ChangedFile {
  std::string path;  // its stored path, with "/"
  FileLook before;
  FileLook after;
  Change change;
};

// The files of list that changed since they were chosen, in the list's order.
std::vector<ChangedFile> ChangedFiles(const BackupList& list);

}  // namespace driver
