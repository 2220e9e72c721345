// record_read.cpp: ReadFileRecord, the record that opens each piece of a file, and the
// target that the first piece's record prepares.
#include "format/file_record.h"
#include "format/volume_reader.h"

#include <cstring>

#include "format/entry_differences.h"
#include "run/events.h"
#include "run/file_list.h"
#include "run/instance.h"
#include "run/paths.h"
#include "platform/platform.h"
#include "restore/restore.h"
#include "run/run_kit.h"

namespace keepsake {

// The stored path as text; a damaged entry without a terminator gives its 127 first bytes.
static void StoredPath(const FileEntry& entry, char* path) {
  std::memcpy(path, entry.Path, kPathSize - 1);
  path[kPathSize - 1] = '\0';
}

// Appends the entry to the file list, for a full restore, which lists the files it meets.
// A list that cannot grow stops the run without a message.
static bool ListFile(host::ControlHandle control, const FileEntry& entry) {
  ControlInstance* ci = Instance(control);
  ci->FileListIndex = static_cast<int16_t>(ci->FileListIndex + 1);
  FileEntry* listed = AppendFileEntry(control);
  if (listed == nullptr) return false;
  std::memcpy(listed, &entry, kFileEntryStoredSize);
  return true;
}

// GetDestination: the application may change the path (FilePath follows it), skip the file
// (*skip) or cancel the run (CancelFlag). False when the path it left is too long to be a
// path; FilePath is then left as it was.
static bool AskDestination(host::ControlHandle control, const char* stored, int16_t* skip) {
  char path[kJoinedPathSize];
  bool fits = RaiseGetDestination(control, stored, skip, path, sizeof path);
  if (fits) SetFileProperties(control, path);
  return fits;
}

// 1 to write the file, 0 to pass over it, -1 to stop (an answer other than yes or no).
static int ChooseWriteTarget(host::ControlHandle control, int16_t skip, const char* path) {
  if (skip != 0) return 0;
  if (!platform::DosFileExists(path)) return 1;
  if (Instance(control)->QueryOverwrite == 0) return 1;
  int16_t answer = ReportError(control, 0, kErrorFileExists);
  if (answer == platform::kIdYes) return 1;
  if (answer == platform::kIdNo) return 0;
  return -1;
}

// Creates the target (cut to length 0), closes it and opens it again for writing only.
static bool CreateTarget(const char* path, int16_t* handle) {
  int16_t created = -1;
  if (platform::DosCreate(path, &created) != 0) return false;
  if (platform::DosClose(created) != 0) return false;
  return platform::DosOpenWrite(path, handle) == 0;
}

static bool BeginFile(host::ControlHandle control, RestoreRun* run, const FileEntry& entry) {
  char stored[kPathSize];
  StoredPath(entry, stored);
  SetFileProperties(control, stored);
  std::memcpy(&run->FirstEntry, &entry, kFileEntryStoredSize);
  run->FirstEntry.Restore = 0;

  ControlInstance* ci = Instance(control);
  ci->FileSize = entry.Size;
  ci->FileRead = kFileRecordSize;
  ci->BackupRead = Grown(ci->BackupRead, kFileRecordSize);
  ci->FileWritten = 0;
  if (ci->Action == kActionRestoreAll && !ListFile(control, entry)) return false;
  ci = Instance(control);
  ci->EntryDate = entry.Date;
  ci->EntryTime = entry.Time;

  int16_t skip = 0;
  bool fits = AskDestination(control, stored, &skip);
  if (Instance(control)->CancelFlag != 0) return false;
  if (!fits) return ReportFailure(control, kErrorCreateFile);

  char path[kJoinedPathSize];
  CopyStringText(Instance(control)->FilePath, path, sizeof path);
  int target = ChooseWriteTarget(control, skip, path);
  if (target < 0) return false;
  Instance(control)->WriteTarget = static_cast<int16_t>(target);
  if (target == 1) {
    int16_t handle = -1;
    if (!CreateTarget(path, &handle)) {
      Instance(control)->FileHandle = -1;
      return ReportFailure(control, kErrorCreateFile);
    }
    Instance(control)->FileHandle = handle;
  }
  return true;
}

// The record where a catalogue entry points is that entry's file only when it names it as
// the catalogue does: another file's record, or a path changed in either, is damage.
static bool IsSameFile(const FileEntry& stored, const FileEntry& listed) {
  return (EntryDifferences(stored, listed) & kEntryIdentity) == 0;
}

bool ReadFileRecord(host::ControlHandle control, RestoreRun* run) {
  VolumeItem item;
  ReadItem(&run->reader, &item,
           static_cast<uint8_t*>(platform::FarAddress(Instance(control)->Buffers.InputBuffer)));
  if (item.kind == ItemKind::kDamage && item.damage == VolumeDamage::kContinuation) {
    return ReportFailure(control, kErrorFileInfoDiffers);
  }
  if (item.kind != ItemKind::kFileRecord) return ReportFailure(control, kErrorReadBackupFile);
  const FileRecord& record = item.record;
  ControlInstance* ci = Instance(control);
  if (record.Continuation != static_cast<uint16_t>(ci->FileContinues)) {
    return ReportFailure(control, kErrorFileInfoDiffers);
  }
  if (record.Continuation == 0) {
    if (run->Chosen != nullptr && !IsSameFile(record.Entry, *run->Chosen)) {
      return ReportFailure(control, kErrorFileInfoDiffers);
    }
    return BeginFile(control, run, record.Entry);
  }
  if (std::memcmp(&record.Entry, &run->FirstEntry, kFileEntryStoredSize) != 0) {
    return ReportFailure(control, kErrorFileInfoDiffers);
  }
  ci->BackupRead = Grown(ci->BackupRead, kFileRecordSize);
  ci->FileRead = Grown(ci->FileRead, kFileRecordSize);
  return true;
}

}  // namespace keepsake
