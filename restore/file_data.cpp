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

// Expects the piece's next blocks, peeked at in the volume behind those expected already;
// a marker, a length word that is no block, or a block cut short ends the look.
static void ExpectAhead(DecodeAhead& ahead, const VolumeInput& volume, int16_t handle) {
  while (uint8_t* room = ahead.Room()) {
    const uint32_t at = ahead.ExpectedSpan();
    int16_t length = kNothingReadMarker;
    if (PeekVolume(volume, handle, at, reinterpret_cast<uint8_t*>(&length), kLengthWordSize) !=
            kLengthWordSize ||
        !IsBlockLength(length)) {
      return;
    }
    const uint16_t stored = static_cast<uint16_t>(PayloadSize(length) + kChecksumSize);
    if (PeekVolume(volume, handle, at + kLengthWordSize, room, stored) != stored) return;
    ahead.Expect(length, DataBlockSize(length));
  }
}

// Handing blocks to the pool costs more than it gains unless the file holds this many
// blocks beyond the one at hand; a text tree is mostly files of one or two.
static constexpr uint32_t kBlocksWorthAhead = 4;

// The block decoded on this thread, or taken from those decoded ahead; either way what
// DecodeBlock gives. left: the file's bytes not yet restored, this block's among them.
static uint16_t Decode(RestoreRun* run, int16_t volume, const uint8_t* input, int16_t length,
                       uint8_t* output, uint32_t left) {
  if (!run->ahead || (run->ahead->ExpectedSpan() == 0 && left <= kBlocksWorthAhead * kBlockSize))
    return DecodeBlock(input, length, output);
  uint16_t decoded = run->ahead->Decode(input, length, output);
  if (decoded != 0) ExpectAhead(*run->ahead, run->volume, volume);
  return decoded;
}

// One DataBlock of length word `length`, its payload and checksum read into InputBuffer:
// decoded and checked, written or passed over, counted, then Progress.
static bool RestoreBlock(host::ControlHandle control, RestoreRun* run, int16_t length) {
  ControlInstance* ci = Instance(control);
  uint16_t stored = static_cast<uint16_t>(PayloadSize(length) + kChecksumSize);
  uint8_t* input = static_cast<uint8_t*>(platform::FarAddress(ci->Buffers.InputBuffer));
  uint8_t* output = static_cast<uint8_t*>(platform::FarAddress(ci->Buffers.OutputBuffer));
  uint16_t decoded = Decode(run, ci->VolumeHandle, input, length, output,
                            Restored(ci) <= Expected(ci) ? Expected(ci) - Restored(ci) : 0);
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

// The piece's blocks, until its marker or a failure; nothing expected outlives it.
static bool ExtractBlocks(host::ControlHandle control, RestoreRun* run) {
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
        if (!RestoreBlock(control, run, item.length)) return false;
        break;
      default:  // a length word cut off or out of bounds, a block cut off, bytes behind an
                // end-of-volume marker: nothing more decoded
        return ReportFailure(control, kErrorReadBackupFile);
    }
  }
}

bool ExtractFileData(host::ControlHandle control, RestoreRun* run) {
  bool extracted = ExtractBlocks(control, run);
  if (run->ahead) run->ahead->Forget();
  return extracted;
}

}  // namespace keepsake
