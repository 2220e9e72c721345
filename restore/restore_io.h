// restore_io.h: small helpers shared by the restore steps (not part of the control's
// interface).
#pragma once

#include <cstddef>
#include <cstdint>

#include "format/file_entry.h"
#include "host/host.h"

namespace keepsake {

// Appends an empty entry to the file list and gives its address, or nullptr after
// reporting error 34 when the list cannot grow (out of memory, or full).
FileEntry* AppendFileEntry(host::ControlHandle control);

// Copies the text of a string property (empty for handle 0) into buffer, so that it
// survives the next host call. False, with buffer empty, when it needs more than size - 1
// characters: a cut path would name another file.
bool CopyRestoreText(host::StringHandle string, char* buffer, size_t size);

// Copies the text of a counted string into buffer under the same rule.
bool CopyCountedText(host::CountedString string, char* buffer, size_t size);

// Reads exactly n bytes. False when the read fails or delivers fewer: the volume is
// damaged or cut off.
bool ReadWhole(int16_t handle, void* buffer, uint16_t n);

// A 32-bit counter of the record grown by n, wrapping as the 16-bit control's counters did.
inline int32_t Grown(int32_t counter, uint32_t n) {
  return static_cast<int32_t>(static_cast<uint32_t>(counter) + n);
}

// The form's part of the control handle, which host strings are made for.
inline uint16_t FormOf(host::ControlHandle control) { return static_cast<uint16_t>(control >> 16); }

}  // namespace keepsake
