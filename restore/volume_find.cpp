// volume_find.cpp: FindVolumeFile, the first file named BackupName with any extension.
#include <cstdint>

#include "control/instance.h"
#include "control/paths.h"
#include "platform/platform.h"
#include "restore/restore.h"
#include "restore/restore_io.h"

namespace keepsake {

// The decimal number at the start of an extension, after its dot; 0 without digits. Digits
// beyond what a disk number can hold are not read.
static int16_t DiskNumberOf(const char* ext) {
  if (*ext == '.') ++ext;
  int32_t number = 0;
  for (; *ext >= '0' && *ext <= '9'; ++ext) {
    int32_t next = number * 10 + (*ext - '0');
    if (next > INT16_MAX) break;
    number = next;
  }
  return static_cast<int16_t>(number);
}

int FindVolumeFile(host::ControlHandle control) {
  ControlInstance* ci = Instance(control);
  ci->WrongDiskNumber = 0;
  char drive[kPathPartSize];
  char dir[kPathPartSize];
  char name[kPathPartSize];
  if (!CopyRestoreText(ci->BackupDrive, drive, sizeof drive) ||
      !CopyRestoreText(ci->BackupDir, dir, sizeof dir) ||
      !CopyRestoreText(ci->BackupName, name, sizeof name)) {
    return 0;
  }
  char pattern[kJoinedPathSize];
  if (!JoinPath(drive, dir, name, "*", pattern, sizeof pattern)) return 0;

  // Mask 0: normal files only, no hidden, system or directory entries.
  platform::FindData find{};
  if (platform::DosFindFirst(pattern, 0, &find) != 0) return 0;

  PathParts found;
  SplitPath(find.name, &found);
  Instance(control)->WrongDiskNumber = DiskNumberOf(found.Ext);
  char path[kJoinedPathSize];
  if (!JoinPath(drive, dir, found.Name, found.Ext, path, sizeof path)) return 0;
  SetBackupProperties(control, path);
  return 1;
}

}  // namespace keepsake
