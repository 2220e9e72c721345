// volume.cpp: the next volume: named, its disk asked for until the disk is admitted and the
// volume file created with its header.
#include <cstddef>
#include <cstring>

#include "backup/backup.h"
#include "run/events.h"
#include "run/file_list.h"
#include "run/instance.h"
#include "run/dates.h"
#include "run/paths.h"
#include "run/run_kit.h"
#include "format/volume_header.h"
#include "format/volume_writer.h"
#include "format/volume_name.h"
#include "platform/platform.h"

namespace keepsake {

// Makes the empty volume file and opens it again for writing; VolumeHandle on success.
static bool MakeVolumeFile(host::ControlHandle control) {
  char path[kJoinedPathSize];
  CopyStringText(Instance(control)->BackupPath, path, sizeof path);
  int16_t handle = -1;
  uint16_t error = platform::DosCreate(path, &handle);
  if (error != 0) return ReportFailure(control, kErrorCreateBackupFile, error);
  if (platform::DosClose(handle) != 0) return ReportFailure(control, kErrorCloseBackupFile);
  error = platform::DosOpenWrite(path, &handle);
  if (error != 0) return ReportFailure(control, kErrorOpenBackupFile, error);
  Instance(control)->VolumeHandle = handle;
  return true;
}

// The set's fields of the header; the format stamps its own (magic, version, markers of
// the last volume) when the header is written.
static void FillHeader(ControlInstance* instance) {
  VolumeHeader& header = instance->Header;
  header.SessionId = instance->SessionId;
  header.FileCount = static_cast<uint16_t>(instance->FileListCount);
  header.TotalSize = instance->BackupSize;
  header.VolumeNumber = static_cast<uint16_t>(instance->WrongDiskNumber);
}

bool CreateVolume(host::ControlHandle control, BackupRun* run) {
  if (Instance(control)->VolumeHandle != -1) return ReportFailure(control, kErrorBadBackupHandle);
  int32_t free = MeasureFreeSpace(control, offsetof(ControlInstance, BackupDrive));
  if (free == -1) return ReportFailure(control, kErrorBackupDriveError);
  if (free < kFreeSpaceMargin) return ReportFailure(control, kErrorBackupDiskFull);

  VolumeHeader& header = Instance(control)->Header;
  std::memset(header.Str1, 0, sizeof header.Str1);
  std::memset(header.Str2, 0, sizeof header.Str2);
  std::memset(header.Str3, 0, sizeof header.Str3);
  std::memset(header.Str4, 0, sizeof header.Str4);
  if (!RaiseGetUser(control)) return false;
  if (!MakeVolumeFile(control)) return false;

  ControlInstance* instance = Instance(control);
  FillHeader(instance);
  if (!PutVolumeHeader(&run->writer, VolumeSink(&run->file), &instance->Header)) {
    ReportFailure(control, kErrorWriteBackupFile);
    instance = Instance(control);
    platform::DosClose(instance->VolumeHandle);
    instance->VolumeHandle = -1;
    return false;
  }
  instance->BackupWritten = Grown(instance->BackupWritten, kVolumeHeaderSize);
  return true;
}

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

bool BeginVolume(host::ControlHandle control, BackupRun* run) {
  // A volume's extension holds three digits: a thousandth volume could not be named.
  if (Instance(control)->DiskNumber >= kMaxVolumes) {
    Instance(control)->CancelFlag = 1;
    return ReportFailure(control, kErrorCreateBackupFile);
  }
  Instance(control)->DiskNumber += 1;
  if (Instance(control)->DiskNumber == 1) StampCreation(control);
  NameVolume(control);
  for (;;) {
    if (!PromptForDisk(control, kPromptNextDisk)) {
      Instance(control)->CancelFlag = 1;
      return false;
    }
    if (AdmitDisk(control) && CreateVolume(control, run)) return true;
    // Cancel in GetUser ends the run; any other refusal asks for the same disk again.
    if (Instance(control)->CancelFlag != 0) return false;
  }
}

}  // namespace keepsake
