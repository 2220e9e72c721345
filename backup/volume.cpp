// volume.cpp: creating a volume file and writing its header, after GetUser.
#include <cstddef>
#include <cstring>

#include "backup/backup.h"
#include "backup/volume_io.h"
#include "control/events.h"
#include "control/file_list.h"
#include "control/instance.h"
#include "control/paths.h"
#include "format/user_text.h"
#include "format/volume_header.h"
#include "platform/platform.h"

namespace keepsake {

static bool Fail(host::ControlHandle control, uint16_t message, uint16_t dosError = 0) {
  ReportError(control, dosError, message, platform::kMbOk);
  return false;
}

// Stores the bytes of the counted string in the slot into the header field at fieldOffset
// (of VolumeHeader), cut to its width, and frees the string. The field is reached after
// the host call.
static void TakeText(host::ControlHandle control, host::EventSlot slot, size_t fieldOffset,
                     uint16_t width) {
  auto string = static_cast<host::CountedString>(slot);
  uint16_t length = 0;
  const char* bytes = static_cast<const char*>(host::HostCountedStringData(string, &length));
  auto* field = reinterpret_cast<uint8_t*>(&Instance(control)->Header) + fieldOffset;
  StoreUserText(field, width, bytes != nullptr ? bytes : "", bytes != nullptr ? length : 0);
  host::HostFreeCountedString(string);
}

// Raises GetUser over the header's user fields; true unless the application cancelled.
static bool AskUser(host::ControlHandle control) {
  ControlInstance* instance = Instance(control);
  VolumeHeader& header = instance->Header;
  int16_t int1 = header.Int1;
  int16_t int2 = header.Int2;
  double double1 = header.Double1;
  double double2 = header.Double2;
  int16_t cancel = instance->CancelFlag;
  host::EventSlot slots[9];
  slots[0] = reinterpret_cast<host::EventSlot>(&cancel);
  slots[1] = host::HostCreateCountedString(Instance(control)->Header.Str4, 10);
  slots[2] = host::HostCreateCountedString(Instance(control)->Header.Str3, 10);
  slots[3] = host::HostCreateCountedString(Instance(control)->Header.Str2, 30);
  slots[4] = host::HostCreateCountedString(Instance(control)->Header.Str1, 30);
  slots[5] = reinterpret_cast<host::EventSlot>(&double2);
  slots[6] = reinterpret_cast<host::EventSlot>(&double1);
  slots[7] = reinterpret_cast<host::EventSlot>(&int2);
  slots[8] = reinterpret_cast<host::EventSlot>(&int1);
  host::HostFireEvent(control, kEventGetUser, slots);

  instance = Instance(control);
  instance->Header.Int1 = int1;
  instance->Header.Int2 = int2;
  instance->Header.Double1 = double1;
  instance->Header.Double2 = double2;
  TakeText(control, slots[4], offsetof(VolumeHeader, Str1), 30);
  TakeText(control, slots[3], offsetof(VolumeHeader, Str2), 30);
  TakeText(control, slots[2], offsetof(VolumeHeader, Str3), 10);
  TakeText(control, slots[1], offsetof(VolumeHeader, Str4), 10);
  Instance(control)->CancelFlag = cancel;
  return cancel == 0;
}

// Makes the empty volume file and opens it again for writing; VolumeHandle on success.
static bool MakeVolumeFile(host::ControlHandle control) {
  char path[kJoinedPathSize];
  CopyStringText(Instance(control)->BackupPath, path, sizeof path);
  int16_t handle = -1;
  uint16_t error = platform::DosCreate(path, &handle);
  if (error != 0) return Fail(control, kErrorCreateBackupFile, error);
  if (platform::DosClose(handle) != 0) return Fail(control, kErrorCloseBackupFile);
  error = platform::DosOpenWrite(path, &handle);
  if (error != 0) return Fail(control, kErrorOpenBackupFile, error);
  Instance(control)->VolumeHandle = handle;
  return true;
}

static void FillHeader(ControlInstance* instance) {
  VolumeHeader& header = instance->Header;
  header.Magic1 = kMagic1;
  header.Magic2 = kMagic2;
  header.SessionId = instance->SessionId;
  header.FormatVersion = kFormatVersion;
  header.FileCount = static_cast<uint16_t>(instance->FileListCount);
  header.TotalSize = instance->BackupSize;
  header.VolumeNumber = static_cast<uint16_t>(instance->WrongDiskNumber);
  header.CatalogueOffset = 0;
  header.Reserved1 = 1;
  header.Reserved2 = 0;
}

bool CreateVolume(host::ControlHandle control) {
  if (Instance(control)->VolumeHandle != -1) return Fail(control, kErrorBadBackupHandle);
  int32_t free = MeasureFreeSpace(control);
  if (free == -1) return Fail(control, kErrorBackupDriveError);
  if (free < kVolumeMargin) return Fail(control, kErrorBackupDiskFull);

  VolumeHeader& header = Instance(control)->Header;
  std::memset(header.Str1, 0, sizeof header.Str1);
  std::memset(header.Str2, 0, sizeof header.Str2);
  std::memset(header.Str3, 0, sizeof header.Str3);
  std::memset(header.Str4, 0, sizeof header.Str4);
  if (!AskUser(control)) return false;
  if (!MakeVolumeFile(control)) return false;

  ControlInstance* instance = Instance(control);
  FillHeader(instance);
  if (!WriteWhole(instance->VolumeHandle, &instance->Header, kVolumeHeaderSize)) {
    ReportError(control, 0, kErrorWriteBackupFile, platform::kMbOk);
    instance = Instance(control);
    platform::DosClose(instance->VolumeHandle);
    instance->VolumeHandle = -1;
    return false;
  }
  instance->BackupWritten += kVolumeHeaderSize;
  return true;
}

}  // namespace keepsake
