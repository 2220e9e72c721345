// files.h: the table of open DOS file handles.
#pragma once

#include "platform/state.h"

namespace platform {

// Handles below this are the standard devices, as in DOS.
inline constexpr int16_t kFirstFileHandle = 5;

// The lowest free handle, or -1 when the table is full.
int16_t FreeHandle();
// The open file of handle, or nullptr with *error set (invalid handle, disk gone).
OpenFile* FindOpenFile(int16_t handle, uint16_t* error);
// True when a handle of this machine has the file open.
bool HeldByAHandle(const FileIdentity& identity);

}  // namespace platform
