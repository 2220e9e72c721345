// file_list.h: the control's list of files, kept beside its instance record.
//
// Layout: FileListItems is a far pointer (platform::FarAddress) to an array of
// FileListCapacity far pointers, one per slot. Slots 0 to FileListCount - 1 each name a
// locked, fixed global block of 154 bytes (FileEntry: 152 stored bytes and the Restore
// flag); later slots hold 0. The array grows in steps of 100 slots (400 bytes) by one
// reallocation that keeps the existing pointers; entries never move, so a FileEntry address
// stays good until ClearFileList, even across events. At most 16,300 entries, so the array
// stays within 65,535 bytes.
//
// Every operation takes the control and fetches its record afresh. Nothing here reaches
// the application, so no event runs inside these calls.
#pragma once

#include <cstdint>

#include "format/file_entry.h"
#include "host/host.h"
#include "keepsake.h"

namespace keepsake {

inline constexpr uint16_t kFileListStep = 100;          // slots added per growth
inline constexpr uint16_t kFileListMaxEntries = kMaxFiles;  // the array stays below 64K

// Appends a zero-filled entry whose Path is text (an empty text for the restore runs, which
// then copy a stored FileEntry over it) and sets SelectedFiles to the new FileListCount.
// Returns 0, or:
// - 5 (host::kErrIllegalFunctionCall) when text has more than 127 characters: a cut path
//   would name another file. The list is unchanged.
// - 7 (host::kErrOutOfMemory) when the list already holds 16,300 entries (unchanged), or
//   when memory runs out: the list stays consistent, a grown array is kept and the count
//   is unchanged.
int32_t AddFileEntry(host::ControlHandle control, const char* text);

// Appends an empty entry and gives its address, or nullptr when the list cannot grow (out
// of memory, or full). Nothing is reported: a restore run then ends without a message.
FileEntry* AppendFileEntry(host::ControlHandle control);

// Frees every entry and the array; FileListItems 0, FileListCapacity 0, FileListCount 0.
// SelectedFiles and BackupSize are left as they are. Safe on an empty list.
void ClearFileList(host::ControlHandle control);

// Entry index of the list, or nullptr when index is outside it (index >= FileListCount,
// no array, or an empty slot).
FileEntry* FileListEntry(host::ControlHandle control, uint16_t index);

// Serves a read of array property 41 to 48 (kPropFileList...): the element is the low 16
// bits of block->index, unsigned. Stores the value in block->data: for 41 to 43 a new host
// string (Path; the date and time as text in the control's Language), handed over to the
// host; 44 Size; 45 Attributes and 47 FirstRecordDisk widened with zeros; 46 CompressedSize;
// 48 Restore widened with its sign. Returns 0, or 381 (host::kErrInvalidArrayIndex) when
// the element is outside the list, with nothing stored. Any other property index: 381.
int32_t GetFileListProperty(host::ControlHandle control, uint16_t property,
                            host::PropertyDataBlock* block);

// Serves a write of FileListRestore (48): v, the low 16 bits of block->data, becomes the
// entry's Restore flag. Turning a flag on adds the entry's Size to BackupSize and 1 to
// SelectedFiles, turning it off subtracts them; a write that keeps the flag on (or off)
// changes nothing, whatever non-zero value it brings, and so does one that would choose an
// entry the set holds no data of (FirstRecordDisk 0 with a Size). Returns 0, or 381 when the element
// is outside the list, with nothing changed. The caller admits the write only while
// Action is 3.
int32_t SetFileListRestore(host::ControlHandle control, uint16_t property,
                           host::PropertyDataBlock* block);

}  // namespace keepsake
