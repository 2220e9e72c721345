// backup_paths.h: the PATH arguments of a backup as the files of one set.
//
// Folders are taken whole, recursively, each in the order of its sorted names; arguments
// keep their order; a file named twice is taken once. Stored paths are relative, as tar
// stores them: a relative argument as given, an absolute one without its leading "/", a
// leading "../" dropped; "/" becomes "\". All files must then lie under one root folder
// (the folder that the stored paths are relative to), which the control reads them from.
//
// Before anything is written every file is checked against what a set can hold (stored
// path of at most 127 characters, no \ : * ? in a name, names told apart without regard to
// case, files and the total below 4 GiB, at most 16,300 files) and for being readable (a
// folder that cannot be read, too); every problem is said, and the list is refused.
// Symbolic links and special files met inside folders are left out with a warning, and so
// are the files inside the folder that the disks are written to (the set's own volumes).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace app {

struct BackupFile {
  std::string stored;  // "src\main.cpp"
  uint64_t size = 0;
};

struct BackupList {
  std::string root;  // host folder the stored paths are relative to
  std::vector<BackupFile> files;
  uint64_t total = 0;
};

// Fills list from the arguments; false when they cannot make a set (every reason said).
// disks is the folder the volumes go to ("" for none).
bool CollectBackupFiles(const std::vector<std::string>& paths, const std::string& disks,
                        bool quiet, BackupList& list);

}  // namespace app
