// file_record.cpp: the record that opens each piece of a file in a volume.
#include <cstring>

#include "backup/backup.h"
#include "backup/volume_io.h"
#include "control/events.h"
#include "control/file_list.h"
#include "control/instance.h"
#include "format/file_record.h"
#include "platform/platform.h"

namespace keepsake {

// Writes the record in front of a piece of the current file. On the first piece it notes the
// volume position and disk number in the list entry; later pieces keep those values. Both written
// counters grow only after a whole write.
bool WriteFileRecord(host::ControlHandle control) {
  ControlInstance* instance = Instance(control);
  FileEntry* entry = FileListEntry(control, static_cast<uint16_t>(instance->FileListIndex));
  if (instance->FileContinues == 0) {
    uint32_t position = 0;
    if (platform::DosTell(instance->VolumeHandle, &position) != 0) {
      ReportError(control, 0, kErrorWriteBackupFile, platform::kMbOk);
      return false;
    }
    entry->FirstRecordOffset = static_cast<int32_t>(position);
    entry->FirstRecordDisk = static_cast<uint16_t>(instance->WrongDiskNumber);
  }
  FileRecord record{};
  record.Continuation = static_cast<uint16_t>(instance->FileContinues);
  // Copied after the position is set, so a first piece's record holds its own offset and disk.
  std::memcpy(&record.Entry, entry, kFileEntryStoredSize);
  if (!WriteWhole(instance->VolumeHandle, &record, kFileRecordSize)) {
    ReportError(control, 0, kErrorWriteBackupFile, platform::kMbOk);
    return false;
  }
  instance->FileWritten += kFileRecordSize;
  instance->BackupWritten += kFileRecordSize;
  return true;
}

}  // namespace keepsake
