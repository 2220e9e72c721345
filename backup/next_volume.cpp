// next_volume.cpp: naming the next volume and asking for its disk until it is created.
#include <cstddef>

#include "backup/backup.h"
#include "backup/volume_io.h"
#include "control/events.h"
#include "control/instance.h"
#include "control/dates.h"
#include "control/paths.h"
#include "format/volume_name.h"
#include "platform/platform.h"

namespace keepsake {

// The set's date and time, fixed once when its first volume is begun.
static void StampCreation(host::ControlHandle control) {
  platform::DosDate date{};
  platform::DosTime time{};
  platform::DosGetDate(&date);
  platform::DosGetTime(&time);
  ControlInstance* instance = Instance(control);
  instance->Header.CreationDate = {date.day, date.month, date.year, date.weekday};
  instance->Header.CreationTime = {time.hour, time.minute, time.second, time.hundredths};

  char text[kDateTextSize];
  FormatDate(control, ToDateParts(Instance(control)->Header.CreationDate), text);
  SetStringProperty(control, offsetof(ControlInstance, BackupDate), text);
  FormatTime(control, ToTimeParts(Instance(control)->Header.CreationTime), text);
  SetStringProperty(control, offsetof(ControlInstance, BackupTime), text);
}

// BackupPath and its parts name the volume of DiskNumber.
static void NameVolume(host::ControlHandle control) {
  char drive[kDrivePartSize];
  char dir[kPathPartSize];
  char name[kPathPartSize];
  CopyStringText(Instance(control)->BackupDrive, drive, sizeof drive);
  CopyStringText(Instance(control)->BackupDir, dir, sizeof dir);
  CopyStringText(Instance(control)->BackupName, name, sizeof name);
  char extension[kVolumeExtensionSize];
  FormatVolumeExtension(static_cast<uint16_t>(Instance(control)->DiskNumber), extension);
  char path[kJoinedPathSize];
  JoinPath(drive, dir, name, extension, path, sizeof path);
  SetBackupProperties(control, path);
}

bool BeginVolume(host::ControlHandle control) {
  Instance(control)->DiskNumber += 1;
  if (Instance(control)->DiskNumber == 1) StampCreation(control);
  NameVolume(control);
  for (;;) {
    if (!PromptForDisk(control, kPromptNextDisk)) {
      Instance(control)->CancelFlag = 1;
      return false;
    }
    if (AdmitDisk(control) && CreateVolume(control)) return true;
    // Cancel in GetUser ends the run; any other refusal asks for the same disk again.
    if (Instance(control)->CancelFlag != 0) return false;
  }
}

}  // namespace keepsake
