// One set restored on the caller's thread alone and with blocks decoded ahead on a pool,
// whole and damaged: the same files, the same events and errors in the same places, and
// the same DOS calls between every two blocks.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "platform/machine.h"
#include "platform/platform.h"
#include "tests/restore/restore_sets.h"

namespace restore_test {
namespace {

using platform::Service;
using rig::Content;

const Service kCounted[] = {Service::OpenRead, Service::OpenWrite, Service::Create, Service::Read,
                            Service::Write,    Service::Close,     Service::Seek,   Service::SetFileDateTime,
                            Service::FileExists, Service::GetDiskFree};

struct Outcome {
  int32_t result;
  std::vector<int> errors;
  // Every event with its parameters and, at each Progress, the DOS calls made so far.
  std::vector<std::string> flow;
  std::vector<std::string> targets;  // what stands at each source's path ("-" when nothing)
};

bool operator==(const Outcome& a, const Outcome& b) {
  return a.result == b.result && a.errors == b.errors && a.flow == b.flow && a.targets == b.targets;
}

class Threads : public ::testing::Test {
 protected:
  Threads() : rig_(Options()) {
    files_ = {Source("BIG.TXT", 400000, Content::Text, 1), Source("NOISE.BIN", 600000, Content::Random, 2),
              {"C:\\SRC\\ZEROS.DAT", std::string(120000, '\0'), 0x2A21, 0x5A6B},
              Source("SMALL.TXT", 20000, Content::Text, 4), Source("TAIL.BIN", 90000, Content::Random, 5)};
    BackUp(rig_, files_);
    rig_.On("Progress", [this](host::EventArgs&, int) {
      std::string calls = "calls";
      for (Service service : kCounted) calls += " " + std::to_string(rig_.Machine().Calls(service));
      calls_.push_back(calls);
    });
  }

  static rig::Options Options() {
    rig::Options options;
    options.floppy = platform::Floppy::k360K;
    options.disks = 8;
    return options;
  }

  Outcome Restore(int action, unsigned threads) {
    DeleteTargets(rig_, files_);
    rig_.ClearLog();
    calls_.clear();
    rig_.Machine().SetThreads(threads);
    rig_.Machine().ResetCalls();
    EXPECT_EQ(rig_.Action(action), 0);
    ExpectNothingLeft(rig_);
    Outcome outcome{rig_.Number("Result"), Errors(rig_), {}, {}};
    size_t progress = 0;
    for (const rig::EventRecord& event : rig_.Events()) {
      std::string line = event.name;
      for (const auto& param : event.params) line += " " + std::to_string(param.integer) + param.text;
      outcome.flow.push_back(line);
      if (event.name == "Progress") outcome.flow.push_back(calls_.at(progress++));
    }
    for (const SourceFile& file : files_) {
      outcome.targets.push_back(rig_.Exists(file.path) ? rig_.ReadFile(file.path) : "-");
    }
    return outcome;
  }

  // Flips one bit of disk's volume at the fraction of its length.
  void Damage(int disk, double at) {
    const std::string path = rig_.DiskFolder(disk) + "/SET.00" + std::to_string(disk);
    std::fstream volume(path, std::ios::in | std::ios::out | std::ios::binary);
    volume.seekg(0, std::ios::end);
    const auto offset = static_cast<std::streamoff>(static_cast<double>(volume.tellg()) * at);
    volume.seekg(offset);
    char byte = 0;
    volume.get(byte);
    volume.seekp(offset);
    volume.put(static_cast<char>(byte ^ 0x08));
  }

  rig::Rig rig_;
  std::vector<SourceFile> files_;
  std::vector<std::string> calls_;
};

TEST_F(Threads, APoolRestoresAsTheCallersThreadAloneDoes) {
  ASSERT_GE(rig_.LastUsedDisk(), 3);
  for (int action : {2, 3}) {
    SCOPED_TRACE(action);
    const Outcome one = Restore(action, 1);
    ASSERT_EQ(one.result, -1);
    for (const SourceFile& file : files_) ExpectRestored(rig_, file);
    for (unsigned threads : {2u, 8u}) {
      SCOPED_TRACE(threads);
      EXPECT_TRUE(Restore(action, threads) == one);
    }
  }
}

// Damage in the middle of a volume, near its start and near its end: whatever error it
// gives (most a checksum), it is reported at the same block, and the file it breaks holds
// the same bytes, none past the damaged block.
TEST_F(Threads, ADamagedBlockStopsThePoolWhereItStopsTheCallersThread) {
  struct Case {
    int disk;
    double at;
  };
  int checksums = 0;
  for (const Case c : {Case{1, 0.5}, Case{2, 0.1}, Case{2, 0.55}, Case{2, 0.97}, Case{3, 0.3}}) {
    SCOPED_TRACE(c.disk * 1000 + static_cast<int>(c.at * 100));
    Damage(c.disk, c.at);
    for (int action : {2, 3}) {
      SCOPED_TRACE(action);
      const Outcome one = Restore(action, 1);
      EXPECT_EQ(one.result, 0);
      checksums += one.errors == std::vector<int>{33};
      EXPECT_TRUE(Restore(action, 8) == one);
    }
    Damage(c.disk, c.at);
  }
  EXPECT_GE(checksums, 4);
}

}  // namespace
}  // namespace restore_test
