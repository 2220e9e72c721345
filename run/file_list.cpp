// file_list.cpp: the file list, an array of far pointers to fixed 154-byte entries.
#include "run/file_list.h"

#include "format/catalogue.h"

#include <cstring>

#include "run/dates.h"
#include "run/instance.h"
#include "platform/platform.h"

namespace keepsake {

// Keeps each file entry in its own fixed memory block and reaches it through a growing array of
// far pointers held by the instance record. AddFileEntry makes room in the array, fills a zeroed
// entry and then counts it; the property functions look entries up by index and read them or
// change their Restore mark. ClearFileList releases the entries and the array together.
// FileListItems, FileListCapacity and FileListCount have to stay in step, because lookups trust
// the count to cover only filled slots. At 4 bytes a slot, the limit checked here allows at most
// 16383 entries.
static_assert(kFileListMaxEntries * 4u <= 65535u, "the pointer array fits one segment");

// A fixed block's far pointer is its handle as selector with offset 0, so the handle is
// found again from the far pointer that the record keeps.
static uint16_t HandleOf(uint32_t farPointer) { return static_cast<uint16_t>(farPointer >> 16); }

static uint32_t* Slots(const ControlInstance* record) {
  return static_cast<uint32_t*>(platform::FarAddress(record->FileListItems));
}

// Makes room for one more slot; false when memory runs out (the list unchanged).
static bool GrowSlots(ControlInstance* record) {
  const uint32_t capacity = record->FileListCapacity;
  // Capacity counts slots, while the allocator wants bytes, 4 for each far pointer.
  const uint32_t bytes = (capacity + kFileListStep) * 4;
  if (record->FileListItems == 0) {
    const uint16_t memory = platform::GlobalAlloc(platform::kGmemFixed, bytes);
    if (memory == 0) return false;
    const uint32_t items = platform::GlobalLock(memory);
    if (items == 0) {
      platform::GlobalFree(memory);
      return false;
    }
    record->FileListItems = items;
  } else if (platform::GlobalReAlloc(HandleOf(record->FileListItems), bytes,
                                     platform::kGmemFixed) == 0) {
    return false;
  }
  // Neither allocation asks for zeroed memory, so the added slots are cleared here; those below
  // the old capacity keep their entries.
  std::memset(Slots(record) + capacity, 0, kFileListStep * 4);
  // Raised last, so a failure above leaves the record describing the array it had.
  record->FileListCapacity = static_cast<uint16_t>(capacity + kFileListStep);
  return true;
}

int32_t AddFileEntry(host::ControlHandle control, const char* text) {
  if (text == nullptr) text = "";
  const size_t length = std::strlen(text);
  // The terminator must fit as well, so the longest text accepted is kPathSize - 1 bytes.
  if (length >= kPathSize) return host::kErrIllegalFunctionCall;

  ControlInstance* record = Instance(control);
  const uint16_t n = static_cast<uint16_t>(record->FileListCount);
  if (n >= kFileListMaxEntries) return host::kErrOutOfMemory;
  // The array grows before the entry is allocated, so a failure here has no entry to release. If
  // the entry fails later, the larger array simply stays for the next call.
  if (n >= record->FileListCapacity && !GrowSlots(record)) return host::kErrOutOfMemory;

  const uint16_t memory = platform::GlobalAlloc(platform::kGmemFixed, kFileEntrySize);
  if (memory == 0) return host::kErrOutOfMemory;
  const uint32_t entry = platform::GlobalLock(memory);
  if (entry == 0) {
    platform::GlobalFree(memory);
    return host::kErrOutOfMemory;
  }
  auto* bytes = static_cast<unsigned char*>(platform::FarAddress(entry));
  // The fixed block is not zeroed by its allocation; clearing it makes every field after the path
  // start at 0.
  std::memset(bytes, 0, kFileEntrySize);
  std::memcpy(bytes, text, length + 1);

  // The slot is filled before the count goes up, so a counted slot holds an entry.
  Slots(record)[n] = entry;
  record->FileListCount = static_cast<int16_t>(n + 1);
  record->SelectedFiles = record->FileListCount;
  return 0;
}

static void FreeBlock(uint32_t farPointer) {
  const uint16_t memory = HandleOf(farPointer);
  // Balances the one GlobalLock made when the block was created.
  platform::GlobalUnlock(memory);
  platform::GlobalFree(memory);
}

void ClearFileList(host::ControlHandle control) {
  ControlInstance* record = Instance(control);
  if (record->FileListItems != 0) {
    const uint32_t* slots = Slots(record);
    const uint16_t count = static_cast<uint16_t>(record->FileListCount);
    // Entries go before the array, since the array holds the pointers needed to free them.
    for (uint16_t i = 0; i < count; ++i) {
      if (slots[i] != 0) FreeBlock(slots[i]);
    }
    FreeBlock(record->FileListItems);
    // Zero makes the next GrowSlots allocate a new array instead of resizing a freed one.
    record->FileListItems = 0;
  }
  record->FileListCapacity = 0;
  record->FileListCount = 0;
}

static FileEntry* EntryAt(const ControlInstance* record, uint16_t index) {
  // With a count of 0 every index fails, so an empty list gives null.
  if (index >= static_cast<uint16_t>(record->FileListCount) || record->FileListItems == 0) {
    return nullptr;
  }
  return static_cast<FileEntry*>(platform::FarAddress(Slots(record)[index]));
}

FileEntry* FileListEntry(host::ControlHandle control, uint16_t index) {
  return EntryAt(Instance(control), index);
}

static uint16_t ElementOf(const host::PropertyDataBlock* block) {
  // Only the low 16 bits of the index count: 0x00010002 selects entry 2.
  return static_cast<uint16_t>(block->index & 0xFFFF);
}

static host::StringHandle NewString(host::ControlHandle control, const char* text) {
  return host::HostCreateString(static_cast<uint16_t>(control >> 16), text);
}

int32_t GetFileListProperty(host::ControlHandle control, uint16_t property,
                            host::PropertyDataBlock* block) {
  const FileEntry* entry = FileListEntry(control, ElementOf(block));
  if (entry == nullptr) return host::kErrInvalidArrayIndex;
  char text[kDateTextSize];
  int32_t value;
  switch (property) {
    case kPropFileListPath:
      value = static_cast<int32_t>(NewString(control, entry->Path));
      break;
    case kPropFileListDate:
      FormatDate(control, UnpackDosDate(entry->Date), text);
      value = static_cast<int32_t>(NewString(control, text));
      break;
    case kPropFileListTime:
      FormatTime(control, UnpackDosTime(entry->Time), text);
      value = static_cast<int32_t>(NewString(control, text));
      break;
    case kPropFileListSize:
      value = entry->Size;
      break;
    case kPropFileListAttribut:
      // Passing through an unsigned 16-bit type keeps the 32-bit result from being negative.
      value = static_cast<uint16_t>(entry->Attributes);
      break;
    case kPropFileListCompressedSize:
      value = entry->CompressedSize;
      break;
    case kPropFileListDiskNumber:
      value = entry->FirstRecordDisk;
      break;
    case kPropFileListRestore:
      value = entry->Restore;
      break;
    default:
      return host::kErrInvalidArrayIndex;
  }
  // Reached only on success; an error return leaves the block's data as it was.
  block->data = value;
  return 0;
}

int32_t SetFileListRestore(host::ControlHandle control, uint16_t property,
                           host::PropertyDataBlock* block) {
  if (property != kPropFileListRestore) return host::kErrInvalidArrayIndex;
  ControlInstance* record = Instance(control);
  FileEntry* entry = EntryAt(record, ElementOf(block));
  if (entry == nullptr) return host::kErrInvalidArrayIndex;
  const int16_t v = static_cast<int16_t>(block->data & 0xFFFF);
  // Compares chosen with not chosen, not the values. Writing -1 over 1 changes nothing, so a file
  // is not counted twice.
  if ((v != 0) == (entry->Restore != 0)) return 0;
  // A file the set does not hold (data, but no piece) cannot be chosen.
  if (v != 0 && !IsSoundCatalogueEntry(*entry)) return 0;
  // Counters wrap as the 16- and 32-bit fields do.
  const int32_t size = entry->Size;
  if (v != 0) {
    // Size is added as unsigned, where wrapping is defined; 0x7FFFFFFF plus 1 becomes the most
    // negative value.
    record->BackupSize = static_cast<int32_t>(static_cast<uint32_t>(record->BackupSize) + size);
    record->SelectedFiles = static_cast<int16_t>(record->SelectedFiles + 1);
  } else {
    // Takes off the same Size that choosing added, so choosing a file and clearing it again
    // restores both counters.
    record->BackupSize = static_cast<int32_t>(static_cast<uint32_t>(record->BackupSize) - size);
    record->SelectedFiles = static_cast<int16_t>(record->SelectedFiles - 1);
  }
  entry->Restore = v;
  return 0;
}

FileEntry* AppendFileEntry(host::ControlHandle control) {
  // The empty path passes the length check and gives an all-zero entry for the caller to fill. The
  // count has gone up by then, so the new entry is at count - 1.
  if (AddFileEntry(control, "") != 0) return nullptr;
  return FileListEntry(control, static_cast<uint16_t>(Instance(control)->FileListCount - 1));
}

}  // namespace keepsake
