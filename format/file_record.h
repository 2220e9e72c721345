// file_record.h: the record that opens every piece of a file in a volume.
//
// Stored as 154 bytes: the 16-bit Continuation word and the entry's 152 stored bytes. In
// memory the entry keeps its Restore flag behind them (156 bytes), which is never stored:
// a record is written and read as its first kFileRecordSize bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "format/file_entry.h"

namespace keepsake {

inline constexpr uint16_t kFileRecordSize = 2 + kFileEntryStoredSize;

inline constexpr uint16_t kPieceBegins = 0;     // the file's data begins in this piece
inline constexpr uint16_t kPieceContinues = 1;  // continues the file from the previous volume

// A volume's first piece stands right behind its header; only there may a piece continue
// a file broken off on the previous volume.
inline constexpr uint16_t kFirstPieceOffset = kVolumeHeaderSize;

#pragma pack(push, 1)
struct FileRecord {
  uint16_t Continuation;
  FileEntry Entry;  // Entry.Restore lies beyond the stored bytes
};
#pragma pack(pop)

static_assert(offsetof(FileRecord, Entry) == 2);
static_assert(offsetof(FileRecord, Entry) + kFileEntryStoredSize == kFileRecordSize);
static_assert(kFileRecordSize == 154);
static_assert(sizeof(FileRecord) == kFileRecordSize + 2);

}  // namespace keepsake
