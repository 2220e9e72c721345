// run_kit.h: what both engines do to the record the same way: the start and the end of a
// run, one way to fail, counters and the free space of a drive. Volumes are read and
// written through run/volume_stream.h.
//
// Every function takes the control whose run it is and fetches its record afresh after
// each host call; none keeps state of its own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/host.h"
#include "keepsake.h"

namespace keepsake {

// Zeroes the working fields and counters that every run starts from: no volume or file
// open (handles -1), FileContinues, WriteTarget, CancelFlag and DoneFlag 0, DiskNumber and
// WrongDiskNumber 0, Result 0, FileListIndex -1, the file and set counters 0. Makes no
// host call.
void ResetRunFields(host::ControlHandle control);

// Obtains the CodecBuffers, all or nothing. False after reporting error 30.
bool ObtainRunBuffers(host::ControlHandle control);

// Which of the two open files the run end closes first: the backup closes its source,
// the restore its volume.
enum class CloseFirst { File, Volume };

// The end of a run that obtained its buffers: closes the open file (error 22 when that
// fails) and the open volume (error 5), in the given order, each failure clearing
// DoneFlag; releases the buffers; Result = -1 when DoneFlag is still set, else 0.
void EndRun(host::ControlHandle control, CloseFirst first);

// Closes the open volume, if any; VolumeHandle is -1 whatever the close gives. False
// after reporting error 5 when the close failed.
bool CloseVolume(host::ControlHandle control);
// The same for the open source or target file (error 22).
bool CloseFile(host::ControlHandle control);

// Reports message as a plain box with dosError and gives false: the result of the step
// that failed.
bool ReportFailure(host::ControlHandle control, uint16_t message, uint16_t dosError = 0);

// A 32-bit counter of the record grown by n, wrapping as the 16-bit control's counters
// did (never the undefined signed overflow).
inline int32_t Grown(int32_t counter, uint32_t n) {
  return static_cast<int32_t>(static_cast<uint32_t>(counter) + n);
}

// The free bytes of the drive named by the string field at driveField (offsetof
// ControlInstance: BackupDrive or FileDrive), stored in FreeSpace; -1 when they cannot be
// told. Runs go on only while at least kFreeSpaceMargin bytes are free.
int32_t MeasureFreeSpace(host::ControlHandle control, size_t driveField);

}  // namespace keepsake
