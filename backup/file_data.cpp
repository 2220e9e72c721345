// file_data.cpp: a file's data as compressed blocks, until the file or the volume ends.
#include <cstring>

#include "backup/backup.h"
#include "backup/volume_io.h"
#include "codec/buffers.h"
#include "codec/codec.h"
#include "control/events.h"
#include "control/file_list.h"
#include "control/instance.h"
#include "format/data_block.h"
#include "platform/platform.h"

namespace keepsake {

// The volume is full: end-of-volume marker, close; the file goes on on the next disk.
static bool EndVolume(host::ControlHandle control) {
  bool ended = false;
  if (!WriteWhole(Instance(control)->VolumeHandle, &kEndOfVolumeMarker, kMarkerSize)) {
    ReportError(control, 0, kErrorWriteBackupFile, platform::kMbOk);
  } else {
    ControlInstance* instance = Instance(control);
    uint16_t error = platform::DosClose(instance->VolumeHandle);
    instance->VolumeHandle = -1;
    if (error != 0) {
      ReportError(control, 0, kErrorCloseBackupFile, platform::kMbOk);
    } else {
      instance->BackupWritten += kMarkerSize;
      ended = true;
    }
  }
  Instance(control)->FileContinues = 1;
  return ended;
}

// The file has no more data: end-of-file marker, close the source, fix its compressed size.
static bool EndFile(host::ControlHandle control) {
  bool ended = false;
  if (!WriteWhole(Instance(control)->VolumeHandle, &kEndOfFileMarker, kMarkerSize)) {
    ReportError(control, 0, kErrorWriteBackupFile, platform::kMbOk);
  } else {
    ControlInstance* instance = Instance(control);
    uint16_t error = platform::DosClose(instance->FileHandle);
    instance->FileHandle = -1;
    if (error != 0) {
      ReportError(control, 0, kErrorCloseFile, platform::kMbOk);
    } else {
      instance->FileWritten += kMarkerSize;
      instance->BackupWritten += kMarkerSize;
      FileListEntry(control, static_cast<uint16_t>(instance->FileListIndex))->CompressedSize =
          instance->FileWritten;
      ended = true;
    }
  }
  Instance(control)->FileContinues = 0;
  return ended;
}

// Compresses the n bytes in InputBuffer and writes them as one DataBlock.
static bool WriteBlock(host::ControlHandle control, uint16_t n) {
  ControlInstance* instance = Instance(control);
  auto* input = static_cast<uint8_t*>(platform::FarAddress(instance->Buffers.InputBuffer));
  auto* output = static_cast<uint8_t*>(platform::FarAddress(instance->Buffers.OutputBuffer));
  auto* table = static_cast<uint32_t*>(platform::FarAddress(instance->Buffers.HashTable));
  int16_t length = CompressBlock(input, n, output + 2, table, kHashEntries);
  std::memcpy(output, &length, kLengthWordSize);
  uint16_t size = DataBlockSize(length);
  if (!WriteWhole(instance->VolumeHandle, output, size)) {
    ReportError(control, 0, kErrorWriteBackupFile, platform::kMbOk);
    return false;
  }
  instance->FileRead += n;
  instance->BackupRead += n;
  instance->FileWritten += size;
  instance->BackupWritten += size;
  return true;
}

// Progress after a block; true when the application let the run go on.
static bool ReportProgress(host::ControlHandle control) {
  int16_t cancel = 0;
  host::EventSlot slots[1] = {reinterpret_cast<host::EventSlot>(&cancel)};
  host::HostFireEvent(control, kEventProgress, slots);
  Instance(control)->CancelFlag = cancel;
  return cancel == 0;
}

bool WriteFileData(host::ControlHandle control) {
  for (;;) {
    int32_t free = MeasureFreeSpace(control);
    if (free == -1) {
      ReportError(control, 0, kErrorBackupDriveError, platform::kMbOk);
      return false;
    }
    if (free < kVolumeMargin) return EndVolume(control);

    ControlInstance* instance = Instance(control);
    uint16_t n = 0;
    if (platform::DosRead(instance->FileHandle, platform::FarAddress(instance->Buffers.InputBuffer),
                          kBlockSize, &n) != 0) {
      ReportError(control, 0, kErrorReadFile, platform::kMbOk);
      return false;
    }
    if (n == 0) return EndFile(control);
    if (!WriteBlock(control, n) || !ReportProgress(control)) return false;
  }
}

}  // namespace keepsake
