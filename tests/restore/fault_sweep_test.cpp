// Every DOS and memory service that a restore calls, failing at each of its calls in turn,
// over a two-disk set restored whole (Action 2) and with every file chosen (Action 3).
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/platform.h"
#include "tests/restore/restore_sets.h"

namespace restore_test {
namespace {

using platform::Service;
using rig::Content;

// The services swept: every DOS and memory service but GlobalFree, whose refusal leaves
// its block alive whatever the caller does.
const Service kSwept[] = {Service::OpenRead,    Service::OpenWrite,       Service::Create,
                          Service::Delete,      Service::FileExists,      Service::Read,
                          Service::Write,       Service::Close,           Service::Seek,
                          Service::Tell,        Service::SetFileDateTime, Service::FindFirst,
                          Service::FindNext,    Service::GetDriveType,    Service::GetCurrentDrive,
                          Service::SelectDrive, Service::GetDiskFree,     Service::GlobalAlloc,
                          Service::GlobalLock,  Service::GlobalUnlock,    Service::GlobalReAlloc};

class FaultSweep : public ::testing::TestWithParam<int> {
 protected:
  FaultSweep() : rig_(Options()) {
    for (int n = 1; n <= 2; ++n) {
      rig_.AddDisk(platform::DiskOfSize(rig_.Root() + "/disk" + std::to_string(n), 49152));
    }
    files_ = {Source("A.TXT", 3000, Content::Text, 71), Source("EMPTY.DAT", 0, Content::Text, 72),
              Source("B.BIN", 20000, Content::Random, 73),
              Source("C.TXT", 8000, Content::Text, 74)};
    BackUp(rig_, files_);
    // A disk asked for again after a refusal is not offered again: the run ends there.
    rig_.On("GetNextDisk", [this](host::EventArgs& args, int) {
      int n = args.Integer("DiskNumber");
      if (n == lastAsked_) {
        args.SetInteger("Cancel", -1);
        repeatCancelled_ = true;
        return;
      }
      lastAsked_ = n;
      rig_.Insert(n);
    });
    rig_.On("GetLastDisk", [this](host::EventArgs& args, int nth) {
      if (nth > 1) {
        args.SetInteger("Cancel", -1);
        repeatCancelled_ = true;
        return;
      }
      rig_.Insert(2);
    });
    rig_.Set("BackupStartPath", "A:\\SET.DAT");
  }

  static rig::Options Options() {
    rig::Options options;
    options.disks = 0;
    return options;
  }

  void Run() {
    DeleteTargets(rig_, files_);
    rig_.ClearLog();
    lastAsked_ = 0;
    repeatCancelled_ = false;
    rig_.Eject();
    rig_.Machine().ResetCalls();
    ASSERT_EQ(rig_.Action(GetParam()), 0);
    rig_.Machine().ClearFaults();
  }

  // What every run must leave, whatever failed in it.
  void ExpectSound(const std::string& fault) {
    SCOPED_TRACE(fault);
    std::vector<int> errors = Errors(rig_);
    int32_t result = rig_.Number("Result");
    if (result == -1) {
      EXPECT_TRUE(errors.empty());
      for (const SourceFile& file : files_) ExpectRestored(rig_, file);
    } else {
      EXPECT_EQ(result, 0);
      // A failed seek to a chosen file asks for its disk again without a message, and a file
      // list that cannot grow ends the run without one.
      bool silent = (repeatCancelled_ && fault.rfind("Seek", 0) == 0) ||
                    (fault.rfind("Global", 0) == 0 && ListStoppedShort());
      if (!(errors.empty() && silent)) {
        EXPECT_EQ(errors.size(), 1u);
      }
    }
    std::vector<std::string> finished = FinishedFiles(rig_);
    for (const SourceFile& file : files_) {
      if (std::find(finished.begin(), finished.end(), file.path) != finished.end()) {
        ExpectRestored(rig_, file);
      }
    }
    ExpectNothingLeft(rig_);
  }

  // The list holds fewer entries than the run met: Action 2 raised FileListIndex for a file
  // the list could not take; Action 3 read fewer catalogue entries than the set has.
  bool ListStoppedShort() {
    int32_t count = rig_.Number("FileListCount");
    return GetParam() == 2 ? count == rig_.Number("FileListIndex")
                           : count < rig_.Number("FileNums");
  }

  rig::Rig rig_;
  std::vector<SourceFile> files_;
  int lastAsked_ = 0;
  bool repeatCancelled_ = false;
};

TEST_P(FaultSweep, EveryFailureIsReportedOnceAndLeavesNothingOpen) {
  Run();
  ASSERT_EQ(rig_.Number("Result"), -1);
  ASSERT_EQ(rig_.LastUsedDisk(), 2);
  std::vector<uint64_t> calls;
  for (Service service : kSwept) calls.push_back(rig_.Machine().Calls(service));
  ExpectSound("no fault");

  uint64_t runs = 0;
  for (size_t s = 0; s < std::size(kSwept); ++s) {
    for (uint64_t n = 1; n <= calls[s]; ++n) {
      rig_.Machine().FailAt(kSwept[s], n, platform::kErrAccessDenied);
      Run();
      ExpectSound(std::string(platform::ServiceName(kSwept[s])) + " call " + std::to_string(n));
      ++runs;
      if (HasFailure()) return;
    }
  }
  EXPECT_GT(runs, 50u);
}

INSTANTIATE_TEST_SUITE_P(Actions, FaultSweep, ::testing::Values(2, 3),
                         [](const auto& info) { return "Action" + std::to_string(info.param); });

// Memory runs out from the moment the first volume is accepted, so the file list cannot take
// the first file met (Action 2) or the first catalogue entry (Actions 3 and 4): the run ends
// without a message and without asking for a disk again.
TEST(ListGrowth, AFileListThatCannotGrowEndsTheRunSilently) {
  for (int action : {2, 3, 4}) {
    SCOPED_TRACE("Action " + std::to_string(action));
    rig::Rig rig;
    PrepareSet(rig, {{1, "SET.001", Fixture("good.001")}, {2, "SET.002", Fixture("good.002")}});
    Script(rig, action == 2 ? std::vector<int>{1, 2} : std::vector<int>{2});
    rig.On("CheckUser", [&rig](host::EventArgs&, int) {
      platform::Machine& machine = rig.Machine();
      machine.FailFrom(Service::GlobalAlloc, machine.Calls(Service::GlobalAlloc) + 1,
                       platform::kErrOutOfMemory);
    });
    rig.Machine().ResetCalls();
    EXPECT_EQ(rig.Action(action), 0);
    rig.Machine().ClearFaults();
    EXPECT_EQ(rig.Number("Result"), 0);
    EXPECT_TRUE(Errors(rig).empty());
    EXPECT_EQ(Prompts(rig), std::vector<int>{action == 2 ? 1 : 0});
    EXPECT_EQ(rig.Number("FileListCount"), 0);
    EXPECT_EQ(rig.Count("GetDestination") + rig.Count("EditRestoreList"), 0);
    ExpectNothingLeft(rig);
  }
}

}  // namespace
}  // namespace restore_test
