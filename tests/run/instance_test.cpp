// What a control holds, and what its destruction gives back.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "run/file_list.h"
#include "run/paths.h"
#include "platform/platform.h"
#include "tests/run/core_fixture.h"

namespace keepsake {
namespace {

using InstanceTest = CoreTest;

// Nothing but the file list is set up here, so there are no strings to free. 150 entries and their
// array make 151 blocks, since the growth from 100 to 200 slots resizes the array instead of
// adding a second one.
TEST_F(InstanceTest, DestroyingAControlThatNeverRanFreesOnlyItsEntries) {
  for (int i = 0; i < 150; ++i) ASSERT_EQ(AddFileEntry(Handle(), "C:\\A.TXT"), 0);
  EXPECT_EQ(machine_.LiveMemoryBlocks(), 151u);
  EXPECT_EQ(LiveStrings(), 0u);
  CloseForm();
  EXPECT_EQ(machine_.LiveMemoryBlocks(), 0u);
  EXPECT_EQ(LeakedAtClose(), 0u);
  EXPECT_TRUE(faults_.empty());
}

TEST_F(InstanceTest, DestroyingFreesEveryOwnedHandleOnce) {
  ASSERT_EQ(AddFileEntry(Handle(), "C:\\A.TXT"), 0);
  // Five strings for the backup path and five for the file path; with the two dates and two times
  // below that makes 14. The second SetFileProperties must not raise the number.
  SetBackupProperties(Handle(), "A:\\SET.001");
  SetFileProperties(Handle(), "C:\\A.TXT");
  SetFileProperties(Handle(), "C:\\B.TXT");  // replaced handles are freed on the way
  // The properties are addressed by their offset in the control's record.
  for (size_t field : {offsetof(ControlInstance, BackupDate), offsetof(ControlInstance, BackupTime),
                       offsetof(ControlInstance, FileDate), offsetof(ControlInstance, FileTime)}) {
    SetStringProperty(Handle(), field, "01/02/1994");
  }
  EXPECT_EQ(LiveStrings(), 14u);
  CloseForm();
  EXPECT_EQ(LeakedAtClose(), 0u);
  EXPECT_EQ(machine_.LiveMemoryBlocks(), 0u);
  EXPECT_TRUE(faults_.empty());
}

TEST_F(InstanceTest, FreeStringPropertyZeroesTheFieldAndLeavesZeroAlone) {
  // A null text is stored as an empty string.
  SetStringProperty(Handle(), offsetof(ControlInstance, FileExt), nullptr);
  EXPECT_EQ(Text(Record()->FileExt), "");
  FreeStringProperty(&Record()->FileExt);
  EXPECT_EQ(Copy(Record()->FileExt), 0u);
  // The field is zero by now, so this second call must do nothing; freeing the old handle twice
  // would show up in faults_.
  FreeStringProperty(&Record()->FileExt);
  EXPECT_EQ(LiveStrings(), 0u);
  EXPECT_TRUE(faults_.empty());
}

// A copy that does not fit is refused whole: a cut path would name another file.
TEST_F(InstanceTest, TextCopiesFitOrAreRefused) {
  const host::StringHandle string =
      host::HostCreateString(static_cast<uint16_t>(Handle() >> 16), "C:\\A.TXT");
  const host::CountedString counted = host::HostCreateCountedString("C:\\A.TXT", 8);
  // Both kinds of string must follow the same rules.
  for (bool isCounted : {false, true}) {
    auto copy = [&](char* buffer, size_t size) {
      return isCounted ? CopyCountedStringText(counted, buffer, size)
                       : CopyStringText(string, buffer, size);
    };
    char buffer[9] = "untouchd";
    // Eight characters and the terminator need exactly 9 bytes.
    EXPECT_TRUE(copy(buffer, 9)) << isCounted;
    EXPECT_STREQ(buffer, "C:\\A.TXT");
    // One byte short: the copy is refused and the buffer left as an empty string, not as a cut
    // path.
    EXPECT_FALSE(copy(buffer, 8)) << isCounted;
    EXPECT_STREQ(buffer, "");
    buffer[0] = 'x';
    EXPECT_FALSE(copy(buffer, 0)) << isCounted;  // no room even for the terminator
    EXPECT_EQ(buffer[0], 'x');
  }
  char buffer[4] = "abc";
  // Handle 0 counts as an empty text, and the copy succeeds.
  EXPECT_TRUE(CopyStringText(0, buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "");
  host::HostFreeString(string);
  host::HostFreeCountedString(counted);
  EXPECT_TRUE(faults_.empty());
}

}  // namespace
}  // namespace keepsake
