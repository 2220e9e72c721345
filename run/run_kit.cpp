// run_kit.cpp: the start and end of a run, failures, free space.
#include "run/run_kit.h"

#include <cstring>

#include "platform/platform.h"
#include "run/codec_buffers.h"
#include "run/drives.h"
#include "run/events.h"
#include "run/instance.h"
#include "run/paths.h"

namespace keepsake {

// Carries a run's record from a clean start to its final result. ResetRunFields comes first,
// because the -1 handles it sets are what later tells the closing code that nothing is open.
// ObtainRunBuffers follows, and EndRun closes, releases and settles Result from DoneFlag. Failures
// pass through ReportFailure, whose false a step can hand straight on to its caller.
void ResetRunFields(host::ControlHandle control) {
  ControlInstance* ci = Instance(control);
  ci->FileHandle = -1;
  ci->VolumeHandle = -1;
  ci->FileContinues = 0;
  ci->WriteTarget = 0;
  ci->CancelFlag = 0;
  ci->DoneFlag = 0;
  ci->DiskNumber = 0;
  ci->WrongDiskNumber = 0;
  ci->Result = kResultNotDone;
  ci->FileListIndex = -1;
  ci->FileAttr = 0;
  ci->FileSize = 0;
  ci->FileRead = 0;
  ci->FileWritten = 0;
  ci->BackupSize = 0;
  ci->BackupRead = 0;
  ci->BackupWritten = 0;
}

bool ObtainRunBuffers(host::ControlHandle control) {
  if (AllocateCodecBuffers(&Instance(control)->Buffers)) return true;
  // Whatever part was obtained goes back before the error is reported, so no half-filled set stays
  // in the record meanwhile.
  ReleaseCodecBuffers(&Instance(control)->Buffers);
  ReportError(control, 0, kErrorNoBuffers);
  return false;
}

// Closes the handle in the record's field at offset (set to -1 first); false after
// reporting message when the close failed.
static bool CloseHandleField(host::ControlHandle control, size_t offset, uint16_t message) {
  auto* field = reinterpret_cast<uint8_t*>(Instance(control)) + offset;
  int16_t handle = -1;
  std::memcpy(&handle, field, sizeof handle);
  if (handle == -1) return true;
  // Marking the field first means a handle is closed at most once: after a failed close, a second
  // call finds -1 and returns true. The failure is thus told only by the first call's false.
  const int16_t closed = -1;
  std::memcpy(field, &closed, sizeof closed);
  if (platform::DosClose(handle) == 0) return true;
  ReportFailure(control, message);
  return false;
}

bool CloseVolume(host::ControlHandle control) {
  return CloseHandleField(control, offsetof(ControlInstance, VolumeHandle), kErrorCloseBackupFile);
}

bool CloseFile(host::ControlHandle control) {
  return CloseHandleField(control, offsetof(ControlInstance, FileHandle), kErrorCloseFile);
}

void EndRun(host::ControlHandle control, CloseFirst first) {
  bool (*const closes[2])(host::ControlHandle) = {
      first == CloseFirst::File ? CloseFile : CloseVolume,
      first == CloseFirst::File ? CloseVolume : CloseFile};
  // Both closes run even when the first fails. DoneFlag is cleared through a freshly fetched
  // record, since the close may have reported an error.
  for (auto close : closes) {
    if (!close(control)) Instance(control)->DoneFlag = 0;
  }
  ControlInstance* ci = Instance(control);
  ReleaseCodecBuffers(&ci->Buffers);
  // Result is settled last, so a failed close turns a finished run into one not done.
  ci->Result = ci->DoneFlag != 0 ? kResultDone : kResultNotDone;
}

bool ReportFailure(host::ControlHandle control, uint16_t message, uint16_t dosError) {
  ReportError(control, dosError, message);
  return false;
}

int32_t MeasureFreeSpace(host::ControlHandle control, size_t driveField) {
  host::StringHandle handle = 0;
  std::memcpy(&handle, reinterpret_cast<uint8_t*>(Instance(control)) + driveField, sizeof handle);
  char drive[kPathPartSize];
  // Text too long for the buffer leaves drive empty, and the lookup then runs on an empty name.
  CopyStringText(handle, drive, sizeof drive);
  int32_t free = DriveFreeBytes(drive);
  Instance(control)->FreeSpace = free;
  return free;
}

}  // namespace keepsake
