// volume_find.cpp: FindVolumeFile, the first file named BackupName with any extension.
#include <cstdint>

#include "run/instance.h"
#include "run/paths.h"
#include "format/volume_name.h"
#include "platform/platform.h"
#include "restore/restore.h"

namespace keepsake {

// Searches the backup folder for the set's name with a wildcard extension and takes the first
// match. That file's extension gives WrongDiskNumber, and its rebuilt path goes to
// SetBackupProperties. WrongDiskNumber is cleared at the start, so it stays 0 when nothing is
// found.
int FindVolumeFile(host::ControlHandle control) {
  Instance(control)->WrongDiskNumber = 0;
  char drive[kPathPartSize];
  char dir[kPathPartSize];
  char name[kPathPartSize];
  if (!CopyStringText(Instance(control)->BackupDrive, drive, sizeof drive) ||
      !CopyStringText(Instance(control)->BackupDir, dir, sizeof dir) ||
      !CopyStringText(Instance(control)->BackupName, name, sizeof name)) {
    return 0;
  }
  char pattern[kJoinedPathSize];
  if (!JoinPath(drive, dir, name, "*", pattern, sizeof pattern)) return 0;

  // Mask 0: normal files only, no hidden, system or directory entries.
  platform::FindData find{};
  if (platform::DosFindFirst(pattern, 0, &find) != 0) return 0;

  PathParts found;
  SplitPath(find.name, &found);
  Instance(control)->WrongDiskNumber = static_cast<int16_t>(DiskNumberFromExtension(found.Ext));
  char path[kJoinedPathSize];
  // The search result supplies just a file name, so the drive and directory used in the pattern
  // are joined on again.
  if (!JoinPath(drive, dir, found.Name, found.Ext, path, sizeof path)) return 0;
  SetBackupProperties(control, path);
  return 1;
}

}  // namespace keepsake
