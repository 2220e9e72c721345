// restore_io.h: small helpers shared by the restore steps (not part of the control's
// interface).
#pragma once

#include <cstdint>

#include "format/file_entry.h"
#include "host/host.h"

namespace keepsake {

// Reports message (a plain box, dosError as the DOS error) and gives 0, the result of the
// step that failed.
int ReportFailure(host::ControlHandle control, uint16_t message, uint16_t dosError = 0);

// Appends an empty entry to the file list and gives its address, or nullptr when the list
// cannot grow (out of memory, or full). Nothing is reported: the run then ends without a
// message.
FileEntry* AppendFileEntry(host::ControlHandle control);

// Reads exactly n bytes. False when the read fails or delivers fewer: the volume is
// damaged or cut off.
bool ReadWhole(int16_t handle, void* buffer, uint16_t n);

// A 32-bit counter of the record grown by n, wrapping as the 16-bit control's counters did.
inline int32_t Grown(int32_t counter, uint32_t n) {
  return static_cast<int32_t>(static_cast<uint32_t>(counter) + n);
}

}  // namespace keepsake
