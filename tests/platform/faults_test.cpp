// Fault switches: the n-th call, every call from the n-th, cut writes, hooks, counters.
#include "fixture.h"

namespace platform_test {
namespace {

using namespace platform;

class FaultsTest : public MachineTest {
 protected:
  // Opens, writes `writes` blocks of 100 bytes and closes; gives the first error.
  uint16_t WriteRun(int writes, uint16_t* stored) {
    int16_t handle = -1;
    *stored = 0;
    if (uint16_t error = DosCreate("A:\\RUN.001", &handle)) return error;
    std::string block(100, 'r');
    uint16_t result = 0;
    for (int i = 0; i < writes && !result; ++i) {
      uint16_t done = 0;
      result = DosWrite(handle, block.data(), 100, &done);
      *stored = static_cast<uint16_t>(*stored + done);
    }
    uint16_t closed = DosClose(handle);
    return result ? result : closed;
  }
};

TEST_F(FaultsTest, FailAtFiresAtThatCallOnly) {
  uint16_t stored = 0;
  for (uint64_t n = 1; n <= 4; ++n) {
    SCOPED_TRACE(n);
    machine.ClearFaults();
    machine.ResetCalls();
    machine.FailAt(Service::Write, n, kErrWriteFault);
    EXPECT_EQ(WriteRun(4, &stored), kErrWriteFault);
    EXPECT_EQ(stored, (n - 1) * 100);
    EXPECT_EQ(machine.Calls(Service::Write), n);
    EXPECT_EQ(machine.OpenFiles(), 0u);
  }
  machine.ResetCalls();
  EXPECT_EQ(WriteRun(3, &stored), 0);
  EXPECT_EQ(WriteRun(1, &stored), kErrWriteFault);  // the count runs on from run to run
}

TEST_F(FaultsTest, FailFromFiresAtEveryLaterCall) {
  machine.FailFrom(Service::OpenRead, 2, kErrSharingViolation);
  MakeFile("C:\\X", "x");
  int16_t handle = -1;
  ASSERT_EQ(DosOpenRead("C:\\X", &handle), 0);
  ASSERT_EQ(DosClose(handle), 0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(DosOpenRead("C:\\X", &handle), kErrSharingViolation);
  EXPECT_EQ(machine.Calls(Service::OpenRead), 4u);
  machine.ClearFaults();
  ASSERT_EQ(DosOpenRead("C:\\X", &handle), 0);
  EXPECT_EQ(DosClose(handle), 0);
}

TEST_F(FaultsTest, ServicesWithoutAnErrorGiveTheirFailureValue) {
  Service service;
  ASSERT_TRUE(ServiceByName("globalalloc", &service));
  EXPECT_EQ(service, Service::GlobalAlloc);
  EXPECT_STREQ(ServiceName(Service::FindNext), "FindNext");
  EXPECT_FALSE(ServiceByName("NoSuchService", &service));

  machine.FailAt(Service::GlobalAlloc, 1, kErrOutOfMemory);
  machine.FailAt(Service::FileExists, 1, kErrNotReady);
  machine.FailAt(Service::MessageBox, 1, 0);
  MakeFile("C:\\X", "x");
  EXPECT_EQ(GlobalAlloc(kGmemFixed, 10), 0);
  EXPECT_FALSE(DosFileExists("C:\\X"));
  EXPECT_EQ(MessageBox(0, "t", "c", kMbOk), 0);
  uint16_t memory = GlobalAlloc(kGmemFixed, 10);
  EXPECT_NE(memory, 0);
  EXPECT_TRUE(DosFileExists("C:\\X"));
  EXPECT_EQ(GlobalFree(memory), 0);
  EXPECT_EQ(machine.LiveMemoryBlocks(), 0u);
}

TEST_F(FaultsTest, CutWriteStoresOnlyPart) {
  machine.CutWrite(2, 30);
  uint16_t stored = 0;
  EXPECT_EQ(WriteRun(3, &stored), 0);
  EXPECT_EQ(stored, 230);
  EXPECT_EQ(ReadHostFile(floppy.path() + "/RUN.001").size(), 230u);
  machine.ResetCalls();
  machine.CutWrite(1, 7, kErrWriteFault);
  EXPECT_EQ(WriteRun(3, &stored), kErrWriteFault);
  EXPECT_EQ(stored, 7);
}

TEST_F(FaultsTest, DiskPulledBetweenTwoCalls) {
  machine.BeforeCall(Service::Write, 3, [&] { machine.Eject('A'); });
  uint16_t stored = 0;
  EXPECT_EQ(WriteRun(5, &stored), kErrNotReady);
  EXPECT_EQ(stored, 200);
  EXPECT_EQ(machine.OpenFiles(), 0u);  // the close gave the handle back all the same
  // A hook can put another disk in, as an application does from an event handler.
  TempFolder second;
  machine.BeforeCall(Service::Create, 2, [&] {
    machine.Insert('A', FloppyDisk(second.path(), Floppy::k720K));
  });
  EXPECT_EQ(WriteRun(1, &stored), 0);
  EXPECT_EQ(ReadHostFile(second.path() + "/RUN.001").size(), 100u);
}

TEST_F(FaultsTest, FillingTheDiskMidRun) {
  machine.BeforeCall(Service::Write, 2, [&] { machine.FillDisk('A'); });
  uint16_t stored = 0;
  EXPECT_EQ(WriteRun(7, &stored), 0);
  EXPECT_EQ(stored, 512);  // the cluster the file holds fills up, then nothing more
}

}  // namespace
}  // namespace platform_test
