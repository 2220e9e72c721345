// admission.cpp: may the disk in the backup drive receive the next volume?
#include <cctype>
#include <cstdio>
#include <cstring>

#include "backup/backup.h"
#include "run/events.h"
#include "run/instance.h"
#include "run/paths.h"
#include "run/run_kit.h"
#include "format/header_check.h"
#include "format/volume_header.h"
#include "platform/platform.h"

namespace keepsake {

// Read-only, hidden and system files and directories; the volume label does not match.
static constexpr uint8_t kAnyEntryMask = 0x17;
static constexpr uint8_t kOrdinaryFilesMask = 0x00;

static bool Accept(host::ControlHandle control) {
  ControlInstance* instance = Instance(control);
  instance->WrongDiskNumber = instance->DiskNumber;
  return true;
}

// The file named in the question is deleted only when the answer is Yes.
static bool OfferOverwrite(host::ControlHandle control, uint16_t question,
                           const char* path) {
  if (ReportError(control, 0, question) != platform::kIdYes) return false;
  uint16_t error = platform::DosDelete(path);
  if (error != 0) return ReportFailure(control, kErrorDeleteBackupFile, error);
  return Accept(control);
}

// Reads the first 140 bytes of the file at path; false with the reason reported.
static bool ReadOldHeader(host::ControlHandle control, const char* path, VolumeHeader* header) {
  int16_t handle = -1;
  uint16_t error = platform::DosOpenRead(path, &handle);
  if (error != 0) return ReportFailure(control, kErrorBackupDriveError, error);
  uint16_t done = 0;
  uint16_t readError = platform::DosRead(handle, header, kVolumeHeaderSize, &done);
  uint16_t closeError = platform::DosClose(handle);
  if (readError != 0 || closeError != 0 || done != kVolumeHeaderSize) {
    return ReportFailure(control, kErrorBackupDriveError);
  }
  return true;
}

// A removable disk must be empty or hold nothing but one volume of another set.
static bool AdmitRemovable(host::ControlHandle control, const char* drive) {
  char pattern[kJoinedPathSize];
  JoinPath(drive, "\\", "*", "*", pattern, sizeof pattern);
  platform::FindData found{};
  uint16_t error = platform::DosFindFirst(pattern, kAnyEntryMask, &found);
  if (error == platform::kErrNoMoreFiles) return Accept(control);
  if (error != 0) return ReportFailure(control, kErrorBackupDriveError, error);
  error = platform::DosFindNext(&found);
  if (error == 0) return ReportFailure(control, kErrorBackupDiskNotEmpty);
  if (error != platform::kErrNoMoreFiles) return ReportFailure(control, kErrorBackupDriveError, error);

  char name[kPathPartSize];
  CopyStringText(Instance(control)->BackupName, name, sizeof name);
  JoinPath(drive, "\\", name, "*", pattern, sizeof pattern);
  error = platform::DosFindFirst(pattern, kOrdinaryFilesMask, &found);
  if (error == platform::kErrNoMoreFiles) return ReportFailure(control, kErrorBackupDiskNotEmpty);
  if (error != 0) return ReportFailure(control, kErrorBackupDriveError, error);
  if (found.size < kVolumeHeaderSize) return ReportFailure(control, kErrorBackupDiskNotEmpty);

  char path[kJoinedPathSize];
  JoinPath(drive, "\\", "", "", path, sizeof path);
  size_t length = std::strlen(path);
  std::snprintf(path + length, sizeof path - length, "%s", found.name);
  VolumeHeader header{};
  if (!ReadOldHeader(control, path, &header)) return false;
  if (!HasVolumeMagic(header)) {
    return ReportFailure(control, kErrorBackupDiskNotEmpty);
  }
  if (header.SessionId == Instance(control)->SessionId) {
    Instance(control)->WrongDiskNumber = static_cast<int16_t>(header.VolumeNumber);
    return ReportFailure(control, kErrorDiskOfCurrentBackup);
  }
  return OfferOverwrite(control, kErrorDiskOfOtherBackup, path);
}

// Any other drive: only a file of the volume's own name matters.
static bool AdmitFixed(host::ControlHandle control) {
  char path[kJoinedPathSize];
  CopyStringText(Instance(control)->BackupPath, path, sizeof path);
  if (!platform::DosFileExists(path)) return Accept(control);
  return OfferOverwrite(control, kErrorBackupFileExists, path);
}

bool AdmitDisk(host::ControlHandle control) {
  Instance(control)->WrongDiskNumber = 0;
  char drive[kDrivePartSize];
  CopyStringText(Instance(control)->BackupDrive, drive, sizeof drive);
  int letter = std::toupper(static_cast<unsigned char>(drive[0]));
  if (letter >= 'A' && letter <= 'Z' &&
      platform::GetDriveType(letter - 'A') == platform::kDriveRemovable) {
    return AdmitRemovable(control, drive);
  }
  return AdmitFixed(control);
}

}  // namespace keepsake
