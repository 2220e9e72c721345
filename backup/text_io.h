// text_io.h: small helpers shared by the backup steps.
#pragma once

#include <cstddef>
#include <cstdint>

#include "control/instance.h"
#include "control/paths.h"
#include "host/host.h"

namespace keepsake {

// Copies the text of a string property (empty for handle 0) into buffer, cut to size - 1
// characters, so that it survives the next host call.
void CopyPropertyText(host::StringHandle string, char* buffer, size_t size);

// Empties the control-owned string property at offset (offsetof(ControlInstance, ...)).
void EmptyStringProperty(host::ControlHandle control, size_t offset);

// Writes n bytes in one write. False when the write fails or stores fewer bytes: a volume
// with a silently short record would be damaged.
bool WriteWhole(int16_t handle, const void* data, uint16_t n);

// The free bytes of the drive named by the text of BackupDrive, stored in FreeSpace; -1
// when they cannot be told.
int32_t MeasureFreeSpace(host::ControlHandle control);

}  // namespace keepsake
