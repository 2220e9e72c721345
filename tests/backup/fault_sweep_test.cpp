// fault_sweep_test.cpp: every DOS and memory call of a small two-disk backup, failed in turn.
//
// A clean run is counted first; then, for each service and each n up to its count, a fresh
// rig fails call n of that service once (and, apart, cuts write n short). Two small sets:
// two 64K disks whose first holds a volume of an older set, and one volume on a fixed drive
// over an old file of its name; both questions are answered Yes, so admission's reads, the
// existence test and the delete are reached too. Spare floppies take a disk asked for again
// and a catalogue pushed onto a disk of its own. Cost: one small run per call, about 200
// runs in all.
#include <cstdio>
#include <map>
#include <set>

#include "backup/backup.h"
#include "platform/platform.h"
#include "tests/backup/backup_fixture.h"

namespace keepsake::testing {
namespace {

using platform::Service;

// What a failed call of each service may lead to: the error reported once (0: none), and
// whether the run still completes (admission and creation errors ask for the disk again).
struct Outcome {
  int error;
  int32_t result;
  bool operator<(const Outcome& other) const {
    return error != other.error ? error < other.error : result < other.result;
  }
};

const std::map<Service, std::set<Outcome>>& Allowed() {
  static const std::map<Service, std::set<Outcome>> allowed = {
      {Service::OpenRead, {{29, 0}, {10, -1}}},
      {Service::OpenWrite, {{2, -1}}},
      {Service::Create, {{1, -1}}},
      {Service::Delete, {{6, -1}}},
      {Service::Read, {{20, 0}, {10, -1}}},
      {Service::Write, {{4, 0}, {4, -1}}},
      {Service::Close, {{22, 0}, {5, 0}, {5, -1}, {10, -1}}},
      {Service::Seek, {{4, 0}}},
      {Service::Tell, {{4, 0}}},
      {Service::FindFirst, {{34, 0}, {10, -1}}},
      {Service::FindNext, {{10, -1}}},
      // Not removable: the file test accepts the disk as it is.
      {Service::GetDriveType, {{0, -1}}},
      {Service::FileExists, {{0, -1}}},
      // Before a block, before a volume, and before the catalogue (which then takes a disk
      // of its own).
      {Service::GetDiskFree, {{10, 0}, {10, -1}, {0, -1}}},
      {Service::GlobalAlloc, {{30, 0}}},
      {Service::GlobalLock, {{30, 0}}},
      // Giving the buffers back, and the texts of the messages, cannot fail the run.
      {Service::GlobalUnlock, {{0, -1}}},
      {Service::GlobalFree, {{0, -1}}},
      {Service::LoadString, {{0, -1}}},
  };
  return allowed;
}

rig::Options KeepLeaks(bool check) {
  rig::Options options;
  options.checkLeaks = check;
  return options;
}

class Sweep : public BackupTest {
 public:
  Sweep(bool fixedDrive, bool checkLeaks) : BackupTest(KeepLeaks(checkLeaks)), fixed(fixedDrive) {}
  static constexpr int32_t kOldSession = 0x1234;

  void SetUpRun() {
    sources = {{"ONE.BIN", rig::Bytes(2 * 16384 + 100, 21, rig::Content::Random)},
               {"TWO.TXT", rig::Bytes(3000, 22)},
               {"EMPTY.TXT", ""}};
    rig.On("ErrorQuery", rig::Reply(6));
    if (fixed) {
      // One volume over an old file of its name, overwritten on Yes.
      rig.WriteFile("C:\\SET\\SAVE.001", OldVolume());
      Prepare(sources, "C:\\SET\\SAVE.001");
      return;
    }
    first = AddDisk(65536);
    second = AddDisk(65536);
    rig::Rig::WriteTree(rig.DiskFolder(first), {{"SAVE.007", OldVolume()}});
    // Disks 1 and 2 in order; a disk asked for again (its first try failed and may have
    // left a broken volume) and a disk of its own for the catalogue get fresh floppies.
    rig.On("GetNextDisk", [this](host::EventArgs& args, int) {
      int number = args.Integer("DiskNumber");
      int& asked = prompts[number];
      ++asked;
      if (asked == 1 && number <= 2) {
        rig.Insert(number == 1 ? first : second);
      } else {
        rig.Insert(nextSpare++);
      }
    });
    Prepare(sources);
  }

  static std::string OldVolume() {
    VolumeHeader header{};
    header.Magic1 = kMagic1;
    header.Magic2 = kMagic2;
    header.SessionId = kOldSession;
    header.VolumeNumber = 7;
    std::string bytes(reinterpret_cast<const char*>(&header), sizeof header);
    bytes.resize(1000, 'o');
    return bytes;
  }

  void ExpectSourcesUnchanged() {
    for (const Source& source : sources) {
      EXPECT_EQ(rig.ReadFile("C:\\" + source.name), source.bytes) << source.name;
    }
  }

  void TestBody() override {}

  // The volume of that number where this run writes it.
  std::string VolumePath(int number) const {
    char path[32];
    std::snprintf(path, sizeof path, "%s\\SAVE.%03d", fixed ? "C:\\SET" : "A:", number);
    return path;
  }
  // The question every run asks about the old volume.
  int Question() const { return fixed ? 7 : 14; }

  bool fixed;
  int first = 0;
  int second = 0;
  int nextSpare = 1;  // the rig's own floppies
  std::map<int, int> prompts;
  std::vector<Source> sources;
};

std::map<Service, uint64_t> CountCleanRun(bool fixed) {
  Sweep clean(fixed, true);
  clean.SetUpRun();
  clean.rig.Machine().ResetCalls();
  EXPECT_EQ(clean.Backup(), -1);
  EXPECT_EQ(clean.Errors(), std::vector<int>{clean.Question()});
  EXPECT_EQ(ParseVolume(clean.rig.ReadFile(clean.VolumePath(fixed ? 1 : 2))).catalogue.size(), 3u);
  std::map<Service, uint64_t> calls;
  for (size_t i = 0; i < platform::kServiceCount; ++i) {
    Service service = static_cast<Service>(i);
    calls[service] = clean.rig.Machine().Calls(service);
  }
  return calls;
}

class BackupFaults : public ::testing::TestWithParam<bool> {};

TEST_P(BackupFaults, EveryFailedCallIsReportedOnceAndLeavesNothingOpen) {
  bool fixed = GetParam();
  std::map<Service, uint64_t> calls = CountCleanRun(fixed);
  for (const auto& [service, allowed] : Allowed()) {
    // Not every listed service need be reached, but the sweep must not go blind.
    if (service == Service::GetDriveType || service == Service::OpenWrite ||
        service == (fixed ? Service::FileExists : Service::FindNext)) {
      EXPECT_GT(calls[service], 0u) << platform::ServiceName(service);
    }
    for (uint64_t n = 1; n <= calls[service]; ++n) {
      SCOPED_TRACE(std::string(platform::ServiceName(service)) + " call " + std::to_string(n));
      Sweep run(fixed, service != Service::GlobalFree);
      run.SetUpRun();
      run.rig.Machine().ResetCalls();
      run.rig.Machine().FailAt(service, n, platform::kErrNotReady);
      int32_t result = run.Backup();
      std::vector<int> errors = run.Errors();
      // The old volume's question comes on every run; the fault adds at most one error.
      std::vector<int> faults;
      for (int error : errors) {
        if (error != run.Question()) faults.push_back(error);
      }
      ASSERT_LE(faults.size(), 1u) << ::testing::PrintToString(errors);
      Outcome outcome{faults.empty() ? 0 : faults[0], result};
      EXPECT_TRUE(allowed.count(outcome))
          << "error " << outcome.error << ", Result " << outcome.result;
      if (result == -1) {
        // The disk in the drive holds the completed set's last volume.
        Volume last = ParseVolume(run.rig.ReadFile(run.VolumePath(run.rig.Number("DiskNumber"))));
        EXPECT_NE(+last.header.CatalogueOffset, 0);
        EXPECT_EQ(last.catalogue.size(), 3u);
        EXPECT_EQ(run.rig.Number("BackupRead"), run.rig.Number("BackupSize"));
      }
      run.ExpectSourcesUnchanged();
      // A block whose free fails stays allocated: nothing the run can do about it.
      if (service == Service::GlobalFree) ++run.listBlocks;
      run.ExpectNothingOpen();
    }
  }
}

TEST_P(BackupFaults, CutWriteCountsAsFailed) {
  bool fixed = GetParam();
  std::map<Service, uint64_t> calls = CountCleanRun(fixed);
  for (uint64_t n = 1; n <= calls[Service::Write]; ++n) {
    SCOPED_TRACE("write " + std::to_string(n));
    Sweep run(fixed, true);
    run.SetUpRun();
    run.rig.Machine().ResetCalls();
    run.rig.Machine().CutWrite(n, 1);
    int32_t result = run.Backup();
    std::vector<int> faults;
    for (int error : run.Errors()) {
      if (error != run.Question()) faults.push_back(error);
    }
    EXPECT_EQ(faults, std::vector<int>{4});
    // Only a header cut short lets the run go on: its disk is asked for again.
    if (result == -1) {
      std::set<int> asked;
      bool again = false;
      for (const rig::EventRecord& event : run.rig.Events()) {
        if (event.name == "GetNextDisk") again |= !asked.insert(event.Integer("DiskNumber")).second;
      }
      EXPECT_TRUE(again);
    }
    run.ExpectNothingOpen();
  }
}

INSTANTIATE_TEST_SUITE_P(Drives, BackupFaults, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "FixedDrive" : "TwoDisks"; });

}  // namespace
}  // namespace keepsake::testing
