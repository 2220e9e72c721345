// instance.cpp: freeing the control's string properties and what the destroy message
// releases.
#include "run/instance.h"

#include <cstring>

#include "run/file_list.h"

namespace keepsake {

// The field sits in the packed record, so it may be unaligned: it is read and written
// bytewise. It is zeroed before the handle is freed, so nothing of the record is touched
// after the host call.
void FreeStringProperty(host::StringHandle* field) {
  host::StringHandle handle;
  std::memcpy(&handle, field, sizeof handle);
  if (handle == 0) return;
  const host::StringHandle none = 0;
  std::memcpy(field, &none, sizeof none);
  host::HostFreeString(handle);
}

static host::StringHandle* FieldAt(host::ControlHandle control, size_t offset) {
  auto* record = reinterpret_cast<unsigned char*>(Instance(control));
  return reinterpret_cast<host::StringHandle*>(record + offset);
}

// The copy is made before the old handle goes, so text may even be that handle's text.
void SetStringProperty(host::ControlHandle control, size_t fieldOffset, const char* text) {
  const host::StringHandle handle =
      host::HostCreateString(static_cast<uint16_t>(control >> 16), text ? text : "");
  FreeStringProperty(FieldAt(control, fieldOffset));
  std::memcpy(FieldAt(control, fieldOffset), &handle, sizeof handle);
}

// The fourteen control-owned string fields, in record order.
static constexpr size_t kOwnedStrings[] = {
    offsetof(ControlInstance, BackupPath), offsetof(ControlInstance, BackupDrive),
    offsetof(ControlInstance, BackupDir),  offsetof(ControlInstance, BackupName),
    offsetof(ControlInstance, BackupExt),  offsetof(ControlInstance, BackupDate),
    offsetof(ControlInstance, BackupTime), offsetof(ControlInstance, FilePath),
    offsetof(ControlInstance, FileDrive),  offsetof(ControlInstance, FileDir),
    offsetof(ControlInstance, FileName),   offsetof(ControlInstance, FileExt),
    offsetof(ControlInstance, FileDate),   offsetof(ControlInstance, FileTime),
};

// A buffer of no bytes has no room even for the terminator: refused, left untouched.
static bool CopyText(const char* text, char* buffer, size_t size) {
  if (size == 0) return false;
  const size_t length = std::strlen(text);
  if (length > size - 1) {
    buffer[0] = '\0';
    return false;
  }
  std::memcpy(buffer, text, length + 1);
  return true;
}

bool CopyStringText(host::StringHandle string, char* buffer, size_t size) {
  return CopyText(string != 0 ? host::HostStringText(string) : "", buffer, size);
}

bool CopyCountedStringText(host::CountedString string, char* buffer, size_t size) {
  return CopyText(string != 0 ? host::HostCountedStringText(string) : "", buffer, size);
}

void FreeOwnedStringProperties(host::ControlHandle control) {
  for (size_t offset : kOwnedStrings) FreeStringProperty(FieldAt(control, offset));
}

void ReleaseControlInstance(host::ControlHandle control) {
  ClearFileList(control);
  FreeOwnedStringProperties(control);
}

}  // namespace keepsake
