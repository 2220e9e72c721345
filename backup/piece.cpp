// piece.cpp: one piece of a file in a volume: its record, then its blocks up to the end of
// the file or of the volume.
#include <cstddef>

#include "backup/backup.h"
#include "codec/codec.h"
#include "format/data_block.h"
#include "format/file_record.h"
#include "format/volume_writer.h"
#include "platform/platform.h"
#include "run/codec_buffers.h"
#include "run/events.h"
#include "run/file_list.h"
#include "run/instance.h"
#include "run/run_kit.h"

namespace keepsake {

static bool WriteFailed(host::ControlHandle control) {
  return ReportFailure(control, kErrorWriteBackupFile);
}

bool WriteFileRecord(host::ControlHandle control, BackupRun* run) {
  ControlInstance* instance = Instance(control);
  FileEntry* entry = FileListEntry(control, static_cast<uint16_t>(instance->FileListIndex));
  bool written = instance->FileContinues == 0
                     ? BeginFilePiece(&run->writer, entry,
                                      static_cast<uint16_t>(instance->WrongDiskNumber))
                     : ContinueFilePiece(&run->writer, *entry);
  if (!written) return WriteFailed(control);
  instance->FileWritten = Grown(instance->FileWritten, kFileRecordSize);
  instance->BackupWritten = Grown(instance->BackupWritten, kFileRecordSize);
  return true;
}

// The volume is full: end-of-volume marker, close; the file goes on on the next disk.
static bool EndPiece(host::ControlHandle control, BackupRun* run) {
  bool ended = false;
  if (!PutEndOfVolume(&run->writer)) {
    WriteFailed(control);
  } else if (CloseVolume(control)) {
    ControlInstance* instance = Instance(control);
    instance->BackupWritten = Grown(instance->BackupWritten, kMarkerSize);
    ended = true;
  }
  Instance(control)->FileContinues = 1;
  return ended;
}

// The file has no more data: end-of-file marker, close the source, fix its compressed size.
static bool EndSource(host::ControlHandle control, BackupRun* run) {
  bool ended = false;
  if (!PutEndOfFile(&run->writer)) {
    WriteFailed(control);
  } else if (CloseFile(control)) {
    ControlInstance* instance = Instance(control);
    instance->FileWritten = Grown(instance->FileWritten, kMarkerSize);
    instance->BackupWritten = Grown(instance->BackupWritten, kMarkerSize);
    FileEntry* entry = FileListEntry(control, static_cast<uint16_t>(instance->FileListIndex));
    entry->CompressedSize = instance->FileWritten;
    // A file that changed since it was looked up holds other bytes than its record says:
    // the set cannot be complete, even when the running total happens to match.
    if (run->changed < 0 &&
        static_cast<uint32_t>(instance->FileRead) != static_cast<uint32_t>(entry->Size)) {
      run->changed = instance->FileListIndex;
    }
    ended = true;
  }
  Instance(control)->FileContinues = 0;
  return ended;
}

// Expects the source's next blocks, peeked at behind those expected already.
static void ExpectAhead(CompressAhead& ahead, int16_t source, const uint32_t* table) {
  while (uint8_t* room = ahead.Room()) {
    uint16_t n = platform::PeekFile(source, ahead.ExpectedBytes(), room, kBlockSize);
    if (n == 0) return;
    ahead.Expect(n, table);
    if (n < kBlockSize) return;
  }
}

// Handing blocks to the pool costs more than it gains unless the file holds this many
// blocks beyond the one at hand; a text tree is mostly files of one or two.
static constexpr uint32_t kBlocksWorthAhead = 4;

// The block compressed on this thread, or taken from those compressed ahead; either way
// the same bytes and the same table. left: the bytes the file's entry gives beyond these.
static int16_t Compress(BackupRun* run, int16_t source, const uint8_t* input, uint16_t n,
                        uint8_t* output, uint32_t* table, uint32_t left) {
  if (!run->ahead || (run->ahead->ExpectedBytes() == 0 && left < kBlocksWorthAhead * kBlockSize))
    return CompressBlock(input, n, output, table, kHashEntries);
  int16_t length = run->ahead->Compress(input, n, output, table);
  ExpectAhead(*run->ahead, source, table);
  return length;
}

// Compresses the n bytes in InputBuffer and writes them as one DataBlock.
static bool WriteBlock(host::ControlHandle control, BackupRun* run, uint16_t n) {
  ControlInstance* instance = Instance(control);
  auto* input = static_cast<uint8_t*>(platform::FarAddress(instance->Buffers.InputBuffer));
  auto* output = static_cast<uint8_t*>(platform::FarAddress(instance->Buffers.OutputBuffer));
  auto* table = static_cast<uint32_t*>(platform::FarAddress(instance->Buffers.HashTable));
  const FileEntry* entry = FileListEntry(control, static_cast<uint16_t>(instance->FileListIndex));
  const uint32_t done = static_cast<uint32_t>(instance->FileRead) + n;
  const uint32_t whole = static_cast<uint32_t>(entry->Size);
  int16_t length = Compress(run, instance->FileHandle, input, n, output + kLengthWordSize, table,
                            whole > done ? whole - done : 0);
  uint16_t size = DataBlockSize(length);
  if (!PutBlock(&run->writer, output, length)) return WriteFailed(control);
  instance->FileRead = Grown(instance->FileRead, n);
  instance->BackupRead = Grown(instance->BackupRead, n);
  instance->FileWritten = Grown(instance->FileWritten, size);
  instance->BackupWritten = Grown(instance->BackupWritten, size);
  return true;
}

bool WriteFileData(host::ControlHandle control, BackupRun* run) {
  for (;;) {
    int32_t free = MeasureFreeSpace(control, offsetof(ControlInstance, BackupDrive));
    if (free == -1) return ReportFailure(control, kErrorBackupDriveError);
    if (free < kFreeSpaceMargin) return EndPiece(control, run);

    ControlInstance* instance = Instance(control);
    uint16_t n = 0;
    if (platform::DosRead(instance->FileHandle, platform::FarAddress(instance->Buffers.InputBuffer),
                          kBlockSize, &n) != 0) {
      return ReportFailure(control, kErrorReadFile);
    }
    if (n == 0) {
      if (run->ahead) run->ahead->Forget();
      return EndSource(control, run);
    }
    if (!WriteBlock(control, run, n) || !RaiseProgress(control)) return false;
  }
}

}  // namespace keepsake
