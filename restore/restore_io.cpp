// restore_io.cpp: failure reports, list entries and whole reads for the restore steps.
#include "restore/restore_io.h"

#include "control/events.h"
#include "control/file_list.h"
#include "control/instance.h"
#include "platform/platform.h"

namespace keepsake {

int ReportFailure(host::ControlHandle control, uint16_t message, uint16_t dosError) {
  ReportError(control, dosError, message, platform::kMbOk);
  return 0;
}

FileEntry* AppendFileEntry(host::ControlHandle control) {
  if (AddFileEntry(control, "") != 0) return nullptr;
  // The new entry is the last one: with FileListCount at 5 after the add, its index is 4.
  return FileListEntry(control, static_cast<uint16_t>(Instance(control)->FileListCount - 1));
}

bool ReadWhole(int16_t handle, void* buffer, uint16_t n) {
  uint16_t done = 0;
  // DOS gives no error for a read that meets the end of the file, only a smaller count, so done is
  // compared too.
  return platform::DosRead(handle, buffer, n, &done) == 0 && done == n;
}

}  // namespace keepsake
