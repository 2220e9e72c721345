// restore_io.cpp: texts and whole reads for the restore steps.
#include "restore/restore_io.h"

#include <cstring>

#include "control/events.h"
#include "control/file_list.h"
#include "control/instance.h"
#include "platform/platform.h"

namespace keepsake {

static bool CopyText(const char* text, char* buffer, size_t size) {
  size_t length = std::strlen(text);
  if (length > size - 1) {
    buffer[0] = '\0';
    return false;
  }
  std::memcpy(buffer, text, length + 1);
  return true;
}

bool CopyRestoreText(host::StringHandle string, char* buffer, size_t size) {
  return CopyText(string != 0 ? host::HostStringText(string) : "", buffer, size);
}

bool CopyCountedText(host::CountedString string, char* buffer, size_t size) {
  return CopyText(string != 0 ? host::HostCountedStringText(string) : "", buffer, size);
}

FileEntry* AppendFileEntry(host::ControlHandle control) {
  FileEntry* entry = nullptr;
  if (AddFileEntry(control, "") == 0) {
    entry = FileListEntry(control, static_cast<uint16_t>(Instance(control)->FileListCount - 1));
  }
  if (entry == nullptr) ReportError(control, 0, kErrorInitFileList, platform::kMbOk);
  return entry;
}

bool ReadWhole(int16_t handle, void* buffer, uint16_t n) {
  uint16_t done = 0;
  return platform::DosRead(handle, buffer, n, &done) == 0 && done == n;
}

}  // namespace keepsake
