// file_data.cpp: ExtractFileData, the data blocks of one piece of a file up to its marker.
#include <cstddef>

#include "codec/codec.h"
#include "run/drives.h"
#include "run/events.h"
#include "run/instance.h"
#include "run/paths.h"
#include "format/data_block.h"
#include "format/volume_reader.h"
#include "platform/platform.h"
#include "restore/restore.h"
#include "run/run_kit.h"

namespace keepsake {

// Bytes of the file restored so far and in all, as the unsigned sizes they are.
static uint32_t Restored(const ControlInstance* ci) { return static_cast<uint32_t>(ci->FileWritten); }
static uint32_t Expected(const ControlInstance* ci) { return static_cast<uint32_t>(ci->FileSize); }

// The end-of-file marker: the target gets its stored date and time and is closed. A file
// whose blocks gave other than its record's size is damaged, though every checksum passed
// (an end-of-file marker too early, a run length changed where the checksum cannot tell):
// it is refused as a block whose checksum fails.
static bool EndFile(host::ControlHandle control) {
  bool result = true;
  ControlInstance* ci = Instance(control);
  if (Restored(ci) != Expected(ci)) return ReportFailure(control, kErrorChecksumError);
  if (ci->WriteTarget == 1) {
    if (ci->IgnoreTimestamp == 0 &&
        platform::DosSetFileDateTime(ci->FileHandle, ci->EntryDate, ci->EntryTime) != 0) {
      result = ReportFailure(control, kErrorWriteFile);
    } else {
      if (!CloseFile(control)) result = false;
    }
  }
  ci = Instance(control);
  ci->WriteTarget = 0;
  ci->FileContinues = 0;
  return result;
}

// The end-of-volume marker: the file goes on in the next volume; the target stays open.
static bool EndVolume(host::ControlHandle control) {
  Instance(control)->FileContinues = 1;
  return CloseVolume(control);
}

// One DataBlock of length word `length`, its payload and checksum read into InputBuffer:
// decoded and checked, written or passed over, counted, then Progress.
static bool RestoreBlock(host::ControlHandle control, int16_t length) {
  ControlInstance* ci = Instance(control);
  uint16_t stored = static_cast<uint16_t>(PayloadSize(length) + kChecksumSize);
  uint8_t* input = static_cast<uint8_t*>(platform::FarAddress(ci->Buffers.InputBuffer));
  uint8_t* output = static_cast<uint8_t*>(platform::FarAddress(ci->Buffers.OutputBuffer));
  uint16_t decoded = DecodeBlock(input, length, output);
  // Every block but a file's last holds a whole 16384 bytes, and none passes the file's end.
  uint32_t left = Expected(ci) - Restored(ci);
  bool fits = Restored(ci) <= Expected(ci) && decoded <= left &&
              (decoded == kBlockSize || decoded == left);
  if (decoded == 0 || !fits) return ReportFailure(control, kErrorChecksumError);
  if (ci->WriteTarget == 1) {
    uint16_t written = 0;
    if (platform::DosWrite(ci->FileHandle, output, decoded, &written) != 0 || written != decoded) {
      return ReportFailure(control, kErrorWriteFile);
    }
  }
  ci->BackupWritten = Grown(ci->BackupWritten, decoded);
  ci->FileWritten = Grown(ci->FileWritten, decoded);
  ci->BackupRead = Grown(ci->BackupRead, stored);
  ci->FileRead = Grown(ci->FileRead, stored);

  return RaiseProgress(control);
}

bool ExtractFileData(host::ControlHandle control, RestoreRun* run) {
  for (;;) {
    // Room for any block on the target's drive before its length word is read.
    if (MeasureFreeSpace(control, offsetof(ControlInstance, FileDrive)) < kFreeSpaceMargin) {
      return ReportFailure(control, kErrorFileDriveFull);
    }
    VolumeItem item;
    ReadItem(&run->reader, &item,
             static_cast<uint8_t*>(platform::FarAddress(Instance(control)->Buffers.InputBuffer)));
    switch (item.kind) {
      case ItemKind::kEndOfFile:
        return EndFile(control);
      case ItemKind::kEndOfVolume:
        return EndVolume(control);
      case ItemKind::kBlock:
        if (!RestoreBlock(control, item.length)) return false;
        break;
      default:  // a length word cut off or out of bounds, a block cut off, bytes behind an
                // end-of-volume marker: nothing more decoded
        return ReportFailure(control, kErrorReadBackupFile);
    }
  }
}

}  // namespace keepsake
