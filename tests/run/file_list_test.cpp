// The file list: growth, refusals, bookkeeping and the array properties.
#include <gtest/gtest.h>

#include <string>

#include "run/file_list.h"
#include "platform/platform.h"
#include "tests/run/core_fixture.h"

namespace keepsake {
namespace {

// Exercises a control's file list by adding entries, clearing it and using its array properties.
// The list is one memory block for the array plus one block for each entry, so the tests compare
// the machine's live blocks with the entry count plus one. Adding, clearing and setting restore
// flags also maintain counters in the control's record, among them SelectedFiles and BackupSize,
// which the tests set and read directly. The helpers wrap the calls and pass on their error codes,
// 0 meaning success.
class FileListTest : public CoreTest {
 protected:
  int32_t Add(const std::string& text) { return AddFileEntry(Handle(), text.c_str()); }
  // A failed assertion leaves only this helper, not the test that called it.
  void AddMany(int count) {
    for (int i = 0; i < count; ++i) ASSERT_EQ(Add("C:\\F" + std::to_string(i)), 0);
  }
  uint16_t Count() const { return static_cast<uint16_t>(Record()->FileListCount); }

  // Reads array property of element through the block, as the host hands it over.
  int32_t Get(uint16_t property, int32_t element, int32_t* value) {
    // -12345 marks the data field, so a test can tell a call that stored nothing from one that
    // stored 0.
    host::PropertyDataBlock block{-12345, 1, 0, element};
    const int32_t error = GetFileListProperty(Handle(), property, &block);
    *value = block.data;
    return error;
  }
  std::string GetText(uint16_t property, int32_t element) {
    int32_t value = 0;
    EXPECT_EQ(Get(property, element, &value), 0);
    // For text properties the value handed back is a string handle, which the caller has to free.
    const auto handle = static_cast<host::StringHandle>(value);
    std::string text = Text(handle);
    host::HostFreeString(handle);  // the host's, once handed over
    return text;
  }
  int32_t SetRestore(int32_t element, int32_t value) {
    host::PropertyDataBlock block{value, 1, 0, element};
    return SetFileListRestore(Handle(), kPropFileListRestore, &block);
  }
};

TEST_F(FileListTest, GrowsInStepsOfHundredAndEntriesNeverMove) {
  AddMany(1);
  EXPECT_EQ(Copy(Record()->FileListCapacity), 100);
  // Kept to show later that growth moves only the array: each entry has a block of its own, so a
  // pointer to it stays valid.
  const FileEntry* first = FileListEntry(Handle(), 0);
  EXPECT_STREQ(first->Path, "C:\\F0");
  AddMany(99);
  EXPECT_EQ(Copy(Record()->FileListCapacity), 100);
  EXPECT_EQ(Count(), 100);
  // The 101st entry no longer fits and brings the second step, to 200.
  ASSERT_EQ(Add("C:\\LAST"), 0);
  EXPECT_EQ(Copy(Record()->FileListCapacity), 200);
  EXPECT_EQ(Count(), 101);
  EXPECT_EQ(Copy(Record()->SelectedFiles), 101);
  EXPECT_EQ(FileListEntry(Handle(), 0), first);
  EXPECT_STREQ(FileListEntry(Handle(), 100)->Path, "C:\\LAST");
  EXPECT_EQ(FileListEntry(Handle(), 101), nullptr);
  EXPECT_EQ(machine_.LiveMemoryBlocks(), 102u);  // the array and 101 entries
}

TEST_F(FileListTest, EveryAddSetsSelectedFilesAndClearKeepsItAndBackupSize) {
  ClearFileList(Handle());  // nothing there: nothing happens
  EXPECT_EQ(Copy(Record()->FileListItems), 0u);
  AddMany(3);
  EXPECT_EQ(Copy(Record()->SelectedFiles), 3);
  // A wrong count on purpose. The next add gives 4, not 2, so it stores the number of entries
  // instead of adding one to the old value.
  Record()->SelectedFiles = 1;
  Record()->BackupSize = 777;
  AddMany(1);
  EXPECT_EQ(Copy(Record()->SelectedFiles), 4);
  ClearFileList(Handle());
  EXPECT_EQ(Copy(Record()->FileListItems), 0u);
  EXPECT_EQ(Copy(Record()->FileListCapacity), 0);
  EXPECT_EQ(Count(), 0);
  EXPECT_EQ(Copy(Record()->SelectedFiles), 4);
  EXPECT_EQ(Copy(Record()->BackupSize), 777);
  EXPECT_EQ(machine_.LiveMemoryBlocks(), 0u);
}

TEST_F(FileListTest, RefusesATextLongerThanThePathField) {
  AddMany(1);
  // 127 characters and the terminator fill the path field; one more is refused with the list left
  // as it was.
  const std::string longest(127, 'p');
  EXPECT_EQ(Add(std::string(128, 'p')), host::kErrIllegalFunctionCall);
  EXPECT_EQ(Count(), 1);
  EXPECT_EQ(machine_.LiveMemoryBlocks(), 2u);
  ASSERT_EQ(Add(longest), 0);
  EXPECT_EQ(std::string(FileListEntry(Handle(), 1)->Path), longest);
  EXPECT_EQ(Add(""), 0);  // the restore runs add empty entries
  const FileEntry* empty = FileListEntry(Handle(), 2);
  // An entry added with empty text must be zero in all its bytes, not just in its path.
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(empty);
  for (size_t i = 0; i < kFileEntrySize; ++i) ASSERT_EQ(bytes[i], 0) << i;
}

TEST_F(FileListTest, RefusesThe16301stEntry) {
  // Fills the list through all its steps of 100 up to the limit of 16300.
  AddMany(kFileListMaxEntries);
  EXPECT_EQ(Copy(Record()->FileListCapacity), kFileListMaxEntries);
  // The array's handle must be the same after the refusal, so the array was neither replaced nor
  // enlarged.
  const uint32_t items = Record()->FileListItems;
  EXPECT_EQ(Add("C:\\ONE.MORE"), host::kErrOutOfMemory);
  EXPECT_EQ(Count(), kFileListMaxEntries);
  EXPECT_EQ(Copy(Record()->FileListCapacity), kFileListMaxEntries);
  EXPECT_EQ(Copy(Record()->FileListItems), items);
  EXPECT_EQ(machine_.LiveMemoryBlocks(), kFileListMaxEntries + 1u);
}

TEST_F(FileListTest, OutOfMemoryLeavesAUsableList) {
  AddMany(100);
  // The array cannot grow: nothing changes.
  machine_.FailAt(platform::Service::GlobalReAlloc, 1, platform::kErrOutOfMemory);
  EXPECT_EQ(Add("C:\\X"), host::kErrOutOfMemory);
  EXPECT_EQ(Copy(Record()->FileListCapacity), 100);
  EXPECT_EQ(Count(), 100);
  // The entry cannot be had: the larger array is kept, its slot stays empty.
  machine_.ClearFaults();
  // Starts the call count again, so that call 1 is the allocation of the next entry.
  machine_.ResetCalls();
  machine_.FailAt(platform::Service::GlobalAlloc, 1, platform::kErrOutOfMemory);
  EXPECT_EQ(Add("C:\\X"), host::kErrOutOfMemory);
  EXPECT_EQ(Copy(Record()->FileListCapacity), 200);
  EXPECT_EQ(Count(), 100);
  int32_t value = 0;
  // Slot 100 lies within the capacity of 200 but not within the count of 100. The index check must
  // go by the count, or it would reach an empty slot.
  EXPECT_EQ(Get(kPropFileListSize, 100, &value), host::kErrInvalidArrayIndex);
  // The retry finds room in the array that has already grown and needs only the entry's block.
  ASSERT_EQ(Add("C:\\X"), 0);
  EXPECT_EQ(Count(), 101);
  CloseForm();
  EXPECT_EQ(machine_.LiveMemoryBlocks(), 0u);
}

TEST_F(FileListTest, ArrayPropertiesOfAnEntry) {
  AddMany(2);
  FileEntry* entry = FileListEntry(Handle(), 1);
  // A fresh entry: the date and time of DOS's zero, and zeros.
  EXPECT_EQ(GetText(kPropFileListDate, 1), "00/00/1980");
  // The language sets the form of the date: month/day/year in English, day.month.year in German.
  Record()->Language = 1;
  EXPECT_EQ(GetText(kPropFileListDate, 1), "00.00.1980");
  EXPECT_EQ(GetText(kPropFileListTime, 1), "00:00:00");
  // Relies on the ids from size to restore being consecutive.
  for (uint16_t property = kPropFileListSize; property <= kPropFileListRestore; ++property) {
    int32_t value = -1;
    EXPECT_EQ(Get(property, 1, &value), 0);
    EXPECT_EQ(value, 0) << property;
  }

  // DOS packs the year since 1980, the month and the day into 7, 4 and 5 bits; 14 stands for 1994.
  entry->Date = (14 << 9) | (7 << 5) | 5;  // 5 July 1994
  // DOS time counts seconds in twos, so 10 reads back as 20.
  entry->Time = (13 << 11) | (4 << 5) | 10;
  entry->Size = 123456;
  entry->Attributes = static_cast<int16_t>(0xFFA1);  // a sign-extended attribute byte
  entry->CompressedSize = 654;
  entry->FirstRecordDisk = 40000;
  entry->Restore = -1;
  EXPECT_EQ(GetText(kPropFileListPath, 1), "C:\\F1");
  EXPECT_EQ(GetText(kPropFileListDate, 1), "05.07.1994");
  EXPECT_EQ(GetText(kPropFileListTime, 1), "13:04:20");
  const struct {
    uint16_t property;
    int32_t value;
  } numbers[] = {
      {kPropFileListSize, 123456},         {kPropFileListAttribut, 0xFFA1},
      {kPropFileListCompressedSize, 654},  {kPropFileListDiskNumber, 40000},
      {kPropFileListRestore, -1},
  };
  // Attributes and disk numbers come back unsigned: 0xFFA1 as 65441 and 40000 as itself, although
  // both exceed 32767. The restore flag keeps its sign and gives -1.
  for (const auto& n : numbers) {
    int32_t value = 0;
    EXPECT_EQ(Get(n.property, 1, &value), 0);
    EXPECT_EQ(value, n.value) << n.property;
  }
  entry->Attributes = 0x20;
  int32_t value = 0;
  EXPECT_EQ(Get(kPropFileListAttribut, 1, &value), 0);
  EXPECT_EQ(value, 32);
  EXPECT_EQ(LiveStrings(), 0u);
}

TEST_F(FileListTest, IndexOutsideTheListIs381AndStoresNothing) {
  int32_t value = 0;
  EXPECT_EQ(Get(kPropFileListPath, 0, &value), host::kErrInvalidArrayIndex);  // no array
  AddMany(2);
  // 2 is the first index past the end, -1 becomes 65535 in its low 16 bits, and 0x7FFF0002 becomes
  // 2.
  for (int32_t element : {2, -1, 0x7FFF0002}) {
    EXPECT_EQ(Get(kPropFileListSize, element, &value), host::kErrInvalidArrayIndex);
    EXPECT_EQ(value, -12345);
    EXPECT_EQ(SetRestore(element, 1), host::kErrInvalidArrayIndex);
  }
  // Only the low 16 bits of the index count.
  EXPECT_EQ(Get(kPropFileListSize, 0x10001, &value), 0);
  EXPECT_EQ(LiveStrings(), 0u);
}

TEST_F(FileListTest, RestoreFlagsKeepSelectedFilesAndBackupSize) {
  AddMany(3);
  // Sizes 100, 200 and 300, each with a disk number, so that all three count as present in the
  // set.
  for (uint16_t i = 0; i < 3; ++i) {
    FileListEntry(Handle(), i)->Size = 100 * (i + 1);
    FileListEntry(Handle(), i)->FirstRecordDisk = 1;
  }
  // Adding has already set SelectedFiles to 3; start from nothing chosen.
  Record()->SelectedFiles = 0;
  Record()->BackupSize = 0;
  EXPECT_EQ(SetRestore(0, 1), 0);
  EXPECT_EQ(SetRestore(2, -1), 0);
  EXPECT_EQ(Copy(Record()->SelectedFiles), 2);
  // 100 for entry 0 and 300 for entry 2.
  EXPECT_EQ(Copy(Record()->BackupSize), 400);
  // On again with another non-zero value: nothing changes, the flag keeps its value.
  EXPECT_EQ(SetRestore(0, -1), 0);
  EXPECT_EQ(FileListEntry(Handle(), 0)->Restore, 1);
  EXPECT_EQ(Copy(Record()->SelectedFiles), 2);
  // Off twice counts once; only the low 16 bits of the value count.
  EXPECT_EQ(SetRestore(2, 0), 0);
  // The low half of 0x10000 is 0, so this is a second "off" and must not subtract 300 again.
  EXPECT_EQ(SetRestore(2, 0x10000), 0);
  EXPECT_EQ(Copy(Record()->SelectedFiles), 1);
  EXPECT_EQ(Copy(Record()->BackupSize), 100);
  int32_t value = 0;
  EXPECT_EQ(Get(kPropFileListRestore, 2, &value), 0);
  EXPECT_EQ(value, 0);
  // A file the set holds no data of (no disk, but a size) stays unchosen.
  FileListEntry(Handle(), 1)->FirstRecordDisk = 0;
  // The refusal is silent: the call reports success, but flag, count and size stay as they were.
  EXPECT_EQ(SetRestore(1, 1), 0);
  EXPECT_EQ(FileListEntry(Handle(), 1)->Restore, 0);
  EXPECT_EQ(Copy(Record()->SelectedFiles), 1);
  EXPECT_EQ(Copy(Record()->BackupSize), 100);
}

}  // namespace
}  // namespace keepsake
