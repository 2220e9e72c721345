// volume.cpp: the volume of the disk in the drive: found by its name, opened and checked,
// and the disk prompt shown until one is taken.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "format/header_check.h"
#include "format/volume_header.h"
#include "format/volume_reader.h"
#include "format/volume_name.h"
#include "platform/platform.h"
#include "restore/restore.h"
#include "run/dates.h"
#include "run/events.h"
#include "run/instance.h"
#include "run/paths.h"
#include "run/run_kit.h"

namespace keepsake {

bool FindVolumeFile(host::ControlHandle control, RestoreRun* run) {
  Instance(control)->WrongDiskNumber = 0;
  char drive[kPathPartSize];
  char dir[kPathPartSize];
  char name[kPathPartSize];
  if (!CopyStringText(Instance(control)->BackupDrive, drive, sizeof drive) ||
      !CopyStringText(Instance(control)->BackupDir, dir, sizeof dir) ||
      !CopyStringText(Instance(control)->BackupName, name, sizeof name)) {
    return false;
  }
  char pattern[kJoinedPathSize];
  if (!JoinPath(drive, dir, name, "*", pattern, sizeof pattern)) return false;

  // Mask 0: normal files only, no hidden, system or directory entries.
  platform::FindData find{};
  if (platform::DosFindFirst(pattern, 0, &find) != 0) return false;

  PathParts found;
  SplitPath(find.name, &found);
  Instance(control)->WrongDiskNumber = static_cast<int16_t>(DiskNumberFromExtension(found.Ext));
  char path[kJoinedPathSize];
  if (!JoinPath(drive, dir, found.Name, found.Ext, path, sizeof path)) return false;
  SetBackupProperties(control, path);
  run->volume.file = {control, find.size};
  return true;
}

// Refuses the volume that OpenVolume opened. A set whose data was just taken from it is
// forgotten again, so that the next disk offered for the last one is judged afresh.
static bool Reject(host::ControlHandle control, uint16_t message, bool dataTaken) {
  if (message != 0) ReportFailure(control, message);
  CloseVolume(control);
  if (dataTaken) {
    ControlInstance* ci = Instance(control);
    ci->DiskNumber = 0;
    ci->SessionId = 0;
  }
  return false;
}

// The volume a run starts from: disk 1 of a full restore, or the last volume (the one
// with a catalogue) while a restore from the catalogue looks for it.
static bool IsStartingVolume(const ControlInstance* ci) {
  if (ci->Action == kActionRestoreAll) return ci->WrongDiskNumber == 1;
  return (ci->Action == kActionRestoreSelected || ci->Action == kActionReadCatalogue) && ci->DiskNumber == 0 &&
         ci->Header.CatalogueOffset != 0;
}

static void TakeSetData(host::ControlHandle control, RestoreRun* run) {
  ControlInstance* ci = Instance(control);
  run->SetDate = ci->Header.CreationDate;
  run->SetTime = ci->Header.CreationTime;
  run->SetFileCount = ci->Header.FileCount;
  run->SetTotalSize = ci->Header.TotalSize;
  ci->SessionId = ci->Header.SessionId;
  ci->FileNums = static_cast<int16_t>(ci->Header.FileCount);
  ci->BackupSize = ci->Header.TotalSize;
  ci->DiskNumber = ci->WrongDiskNumber;
  char date[kDateTextSize];
  char time[kTimeTextSize];
  FormatDate(control, ToDateParts(ci->Header.CreationDate), date);
  FormatTime(control, ToTimeParts(Instance(control)->Header.CreationTime), time);
  SetStringProperty(control, offsetof(ControlInstance, BackupDate), date);
  SetStringProperty(control, offsetof(ControlInstance, BackupTime), time);
}

// Sets share a SessionId when they are begun in the same second, or 65,536 seconds apart:
// the rest of the identity tells them apart.
static bool IsOfTheSet(const ControlInstance* ci, const RestoreRun* run) {
  const VolumeHeader& header = ci->Header;
  return header.FileCount == run->SetFileCount && header.TotalSize == run->SetTotalSize &&
         std::memcmp(&header.CreationDate, &run->SetDate, sizeof run->SetDate) == 0 &&
         std::memcmp(&header.CreationTime, &run->SetTime, sizeof run->SetTime) == 0;
}

// The message of the first check that the header fails, or 0: magic, volume number,
// version and session, in that order.
static uint16_t HeaderFault(const ControlInstance* ci, const RestoreRun* run) {
  WantedVolume wanted{static_cast<uint16_t>(ci->DiskNumber), ci->SessionId};
  switch (JudgeVolumeHeader(ci->Header, wanted)) {
    case HeaderVerdict::kSound: return IsOfTheSet(ci, run) ? 0 : kErrorDiskOfOtherSession;
    case HeaderVerdict::kNotAVolume: return kErrorNoBackupFile;
    case HeaderVerdict::kWrongVolume: return kErrorWrongDiskNumber;
    case HeaderVerdict::kOlderVersion: return kErrorOlderVersion;
    case HeaderVerdict::kNewerVersion: return kErrorNewerVersion;
    case HeaderVerdict::kOtherSet: return kErrorDiskOfOtherSession;
    default: return kErrorReadBackupFile;
  }
}

bool OpenVolume(host::ControlHandle control, RestoreRun* run) {
  if (Instance(control)->VolumeHandle != -1) return ReportFailure(control, kErrorBadBackupHandle);
  if (!FindVolumeFile(control, run)) return ReportFailure(control, kErrorNoBackupFile);
  ControlInstance* ci = Instance(control);
  if (ci->DiskNumber != 0 && ci->WrongDiskNumber != ci->DiskNumber) {
    return ReportFailure(control, kErrorWrongDiskNumber);
  }

  char path[kJoinedPathSize];
  CopyStringText(ci->BackupPath, path, sizeof path);
  int16_t handle = -1;
  uint16_t error = platform::DosOpenRead(path, &handle);
  if (error != 0) {
    uint16_t message =
        error == platform::kErrFileNotFound ? kErrorNoBackupFile : kErrorOpenBackupFile;
    return ReportFailure(control, message, error);
  }
  ci = Instance(control);
  ci->VolumeHandle = handle;
  HeaderVerdict read = ReadVolumeHeader(&run->reader, VolumeSource(&run->volume), &ci->Header);
  if (read == HeaderVerdict::kReadFailed || read == HeaderVerdict::kCut) {
    return Reject(control, kErrorReadBackupFile, false);
  }

  bool dataTaken = IsStartingVolume(ci);
  if (dataTaken) TakeSetData(control, run);
  uint16_t fault = HeaderFault(Instance(control), run);
  if (fault != 0) return Reject(control, fault, dataTaken && Instance(control)->Action != kActionRestoreAll);

  if (!RaiseCheckUser(control)) return Reject(control, 0, false);
  ci = Instance(control);
  ci->BackupRead = Grown(ci->BackupRead, kVolumeHeaderSize);
  return true;
}

bool AskForVolume(host::ControlHandle control, RestoreRun* run, uint16_t prompt) {
  for (;;) {
    if (!PromptForDisk(control, prompt)) {
      Instance(control)->CancelFlag = 1;
      return false;
    }
    if (OpenVolume(control, run)) return true;
    if (Instance(control)->CancelFlag != 0) return false;
  }
}

bool ChangeDisk(host::ControlHandle control, RestoreRun* run, int16_t disk) {
  if (!CloseVolume(control)) return false;
  Instance(control)->DiskNumber = disk;
  return AskForVolume(control, run, kPromptNextDisk);
}

}  // namespace keepsake
