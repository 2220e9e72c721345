// procedure_test.cpp: the control procedure through the host: the Action dispatch and its
// busy rule, the list methods, FileListRestore, the array properties and destroy.
#include <gtest/gtest.h>

#include "tests/rig/rig.h"

namespace {

// A control with two small files in its list, the backup set on A:, disks inserted on
// request: a backup of four data blocks, so Progress is raised four times.
struct Small : rig::Rig {
  // Leaves a control that is ready for Action 1 without having run anything, so each test can
  // still attach its handlers first.
  Small() {
    WriteFile("C:\\WORK\\A.TXT", rig::Bytes(20000, 1));
    WriteFile("C:\\WORK\\B.TXT", rig::Bytes(30000, 2));
    AddItem("C:\\WORK\\A.TXT");
    AddItem("C:\\WORK\\B.TXT");
    Set("BackupStartPath", std::string("A:\\SMALL.001"));
    InsertOnPrompts();
  }
};

TEST(Procedure, ActionOutsideOneToFourIsRefusedAndRunsNothing) {
  Small rig;
  // 0 and 5 are the nearest values on either side of the valid range; the others lie further out.
  for (int32_t value : {0, 5, -1, 9, 32767}) {
    EXPECT_EQ(rig.Action(value), 380) << value;
    EXPECT_EQ(rig.Number("Action"), 0);
  }
  EXPECT_TRUE(rig.Events().empty());
  // No disk is in the drive, so the refused actions did not get as far as asking for one.
  EXPECT_EQ(rig.DiskInDrive(), 0);
  EXPECT_EQ(rig.Number("FileListCount"), 2);
}

TEST(Procedure, ActionWrittenFromAHandlerDuringARunIsRefusedAndTheRunGoesOn) {
  Small rig;
  std::vector<int32_t> seen;
  rig.On("Progress", [&](host::EventArgs&, int nth) {
    // Progress is raised four times; acting on the first alone keeps the recorded list to one set
    // of results.
    if (nth != 1) return;
    seen.push_back(rig.Number("Action"));
    seen.push_back(rig.Action(1));
    seen.push_back(rig.Action(9));
    seen.push_back(rig.Number("Action"));
    seen.push_back(rig.Action(2));
    seen.push_back(rig.Number("Action"));
  });
  EXPECT_EQ(rig.Action(1), 0);
  // Action reads 1 while the run is on. Valid values 1 and 2 meet the busy rule and give 5, but 9
  // gives 380, so the range is checked first. After each refusal Action still reads 1.
  EXPECT_EQ(seen, (std::vector<int32_t>{1, 5, 380, 1, 5, 1}));
  EXPECT_EQ(rig.Count("Progress"), 4);
  // Here -1 marks a run that succeeded; a cancelled one ends with 0.
  EXPECT_EQ(rig.Number("Result"), -1);
  EXPECT_EQ(rig.Number("Action"), 0);
  EXPECT_TRUE(rig.Exists("A:\\SMALL.001"));
}

TEST(Procedure, ListMethodsDuringARunAreRefusedBeforeTheirArgumentsAreLookedAt) {
  Small rig;
  std::vector<int32_t> seen;
  rig.On("Progress", [&](host::EventArgs&, int nth) {
    if (nth != 1) return;
    seen.push_back(rig.Add("C:\\WORK\\C.TXT"));
    // With an index the same call on an idle control gives 421. Getting 5 here shows that the busy
    // check comes before the arguments are counted.
    seen.push_back(rig.Try([&] { rig.Control().AddItem("C:\\WORK\\C.TXT", 0); }));
    seen.push_back(rig.Try([&] { rig.Clear(); }));
    seen.push_back(rig.Try([&] { rig.Control().Set("FileListRestore", 0, false); }));
    seen.push_back(rig.Number("FileListCount"));
  });
  EXPECT_EQ(rig.Action(1), 0);
  EXPECT_EQ(seen, (std::vector<int32_t>{5, 5, 5, 5, 2}));
  EXPECT_EQ(rig.Number("Result"), -1);
  // None of the refused calls changed the list, which the run was still using.
  EXPECT_EQ(rig.Number("FileListCount"), 2);
}

TEST(Procedure, IdleListMethodsAndArrayProperties) {
  rig::Rig rig;
  rig.WriteFile("C:\\A.TXT", "a");
  EXPECT_EQ(rig.Add("C:\\A.TXT"), 0);
  // An index argument makes three slots: the control leaves that call to the host.
  EXPECT_EQ(rig.Try([&] { rig.Control().AddItem("C:\\B.TXT", 0); }), 421);
  EXPECT_EQ(rig.Number("FileListCount"), 1);
  EXPECT_EQ(rig.Text("FileListPath", 0), "C:\\A.TXT");
  EXPECT_EQ(rig.Try([&] { rig.Text("FileListPath", 1); }), 381);
  EXPECT_EQ(rig.Try([&] { rig.Number("FileListSize", -1); }), 381);
  // The 128 characters are one more than the path field of an entry can hold.
  EXPECT_EQ(rig.Add(std::string(128, 'X')), 5);
  // FileListRestore is accepted only during Action 3.
  int32_t selected = rig.Number("SelectedFiles");
  EXPECT_EQ(rig.Try([&] { rig.Control().Set("FileListRestore", 0, true); }), 5);
  // The refused write must leave both the flag and the selected count as they were.
  EXPECT_FALSE(rig.Control().GetBool("FileListRestore", 0));
  EXPECT_EQ(rig.Number("SelectedFiles"), selected);
  EXPECT_EQ(rig.Try([&] { rig.Clear(); }), 0);
  EXPECT_EQ(rig.Number("FileListCount"), 0);
  EXPECT_EQ(rig.LiveMemoryBlocks(), 0u);
}

TEST(Procedure, AFailedFirstDiskStillEndsTheWriteWithZero) {
  Small rig;
  rig.On("GetNextDisk", rig::CancelAt(1));
  // A cancelled run does not make the write to Action fail. The handler's cancel shows up in
  // Result, which a caller has to look at.
  EXPECT_EQ(rig.Action(1), 0);
  EXPECT_EQ(rig.Number("Action"), 0);
  EXPECT_EQ(rig.Number("Result"), 0);
  // The run gave up after the first request and did not ask again.
  EXPECT_EQ(rig.Count("GetNextDisk"), 1);
  EXPECT_EQ(rig.OpenFiles(), 0u);
}

TEST(Procedure, DestroyFreesEveryHandleOnce) {
  Small rig;
  ASSERT_EQ(rig.Action(1), 0);
  ASSERT_EQ(rig.Number("Result"), -1);
  const keepsake::ControlInstance* record = rig.Record();
  // A sample from both groups of strings: a run has to have filled them, or the close below would
  // have little to free.
  for (host::StringHandle handle :
       {record->BackupPath, record->BackupDate, record->FilePath, record->FileTime}) {
    EXPECT_NE(handle, 0u);
  }
  // The 14 are five backup path strings, five file path strings and four dates and times. Other
  // strings, such as BackupStartPath, may be alive too, so this is a lower bound.
  EXPECT_GE(rig.LiveStrings(), 14u);
  EXPECT_GT(rig.LiveMemoryBlocks(), 0u);
  rig.CloseForm();
  EXPECT_EQ(rig.LiveStrings(), 0u);
  EXPECT_EQ(rig.Form().LeakedAtClose(), 0u);
  EXPECT_TRUE(rig.Faults().empty());
  EXPECT_EQ(rig.LiveMemoryBlocks(), 0u);
}

TEST(Procedure, DestroyOfAControlThatNeverRanFreesOnlyItsList) {
  rig::Rig rig;
  rig.AddItem("C:\\A.TXT");
  rig.AddItem("C:\\B.TXT");
  // The start path is a string that exists without any run, so the close has to leave neither it
  // nor the list entries behind.
  rig.Set("BackupStartPath", std::string("A:\\X.001"));
  rig.CloseForm();
  EXPECT_EQ(rig.Form().LeakedAtClose(), 0u);
  EXPECT_TRUE(rig.Faults().empty());
  EXPECT_EQ(rig.LiveMemoryBlocks(), 0u);
}

}  // namespace
