// file_list_prep.cpp: looking up every file of the list before the first byte is written.
#include "backup/backup.h"
#include "run/events.h"
#include "run/file_list.h"
#include "run/instance.h"
#include "run/run_kit.h"
#include "platform/platform.h"

namespace keepsake {

// Read-only, hidden, system and archive files; directories and volume labels do not match.
static constexpr uint8_t kSourceMask = 0x27;

static bool Refuse(host::ControlHandle control, uint16_t dosError) {
  ReportFailure(control, kErrorInitFileList, dosError);
  Instance(control)->BackupSize = 0;
  return false;
}

bool PrepareFileList(host::ControlHandle control) {
  uint16_t count = static_cast<uint16_t>(Instance(control)->FileListCount);
  if (count == 0) return Refuse(control, 0);
  uint32_t total = 0;
  for (uint16_t index = 0; index < count; ++index) {
    Instance(control)->FileListIndex = static_cast<int16_t>(index);
    FileEntry* entry = FileListEntry(control, index);
    platform::FindData found{};
    uint16_t error = platform::DosFindFirst(entry->Path, kSourceMask, &found);
    if (error != 0) return Refuse(control, error);
    entry->Date = found.date;
    entry->Time = found.time;
    entry->Size = static_cast<int32_t>(found.size);
    entry->Attributes = static_cast<int8_t>(found.attributes);
    entry->FirstRecordOffset = 0;
    entry->FirstRecordDisk = 0;
    entry->CompressedSize = 0;
    entry->Reserved = 0;
    total += found.size;
  }
  Instance(control)->BackupSize = static_cast<int32_t>(total);
  return true;
}

}  // namespace keepsake
