// One set written on the caller's thread alone and with blocks compressed ahead on a pool:
// the same volumes, byte for byte, disk by disk, and the same events in the same order.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/machine.h"
#include "tests/backup/backup_fixture.h"

namespace keepsake::testing {
namespace {

namespace fs = std::filesystem;

// The largest headers of the machine up to 300 KB, whole, beside noise, text that repeats across files,
// a file of one byte value and an empty one.
std::vector<Source> Sources() {
  std::vector<std::pair<uintmax_t, fs::path>> headers;
  std::error_code ec;
  for (fs::recursive_directory_iterator it("/usr/include", fs::directory_options::skip_permission_denied, ec), end;
       it != end; it.increment(ec)) {
    if (!ec && it->is_regular_file(ec) && !it->is_symlink(ec) && it->file_size(ec) <= 300000) {
      headers.emplace_back(it->file_size(ec), it->path());
    }
  }
  std::sort(headers.rbegin(), headers.rend());
  std::vector<Source> sources;
  for (size_t i = 0; i < headers.size() && i < 6; ++i) {
    std::ifstream in(headers[i].second, std::ios::binary);
    sources.push_back({"H" + std::to_string(i) + ".H", std::string(std::istreambuf_iterator<char>(in), {})});
  }
  sources.push_back({"NOISE.BIN", rig::Bytes(300000, 3, rig::Content::Random)});
  sources.push_back({"TEXT1.TXT", rig::Bytes(200000, 4)});
  sources.push_back({"TEXT2.TXT", rig::Bytes(200000, 4)});
  sources.push_back({"ZEROS.BIN", std::string(100000, '\0')});
  sources.push_back({"EMPTY.TXT", ""});
  return sources;
}

const fs::file_time_type kSourceTime = fs::file_time_type::clock::now() - std::chrono::hours(24);

struct Written {
  int32_t result;
  std::vector<std::string> flow;
  std::vector<std::string> volumes;
};

// A backup onto a pile of 360K floppies, with the machine giving the run `threads`.
class Once : public BackupTest {
 public:
  Once() : BackupTest(Pile360K()) { rig.InsertOnPrompts(); }
  void TestBody() override {}

  static rig::Options Pile360K() {
    rig::Options options;
    options.floppy = platform::Floppy::k360K;
    options.disks = 12;
    return options;
  }

  Written Run(unsigned threads, const std::vector<Source>& sources) {
    rig.Machine().SetThreads(threads);
    Prepare(sources);
    // The sources' times go into the set: both runs' sources get the same.
    for (const Source& source : sources) {
      fs::last_write_time(rig.HostPath("C:\\" + source.name), kSourceTime);
    }
    Written written{Backup(), Flow(), {}};
    for (int disk = 1; !VolumeBytes(disk).empty(); ++disk) written.volumes.push_back(VolumeBytes(disk));
    ExpectNothingOpen();
    return written;
  }
};

TEST(Threads, APoolWritesTheOneThreadSetByteForByte) {
  const std::vector<Source> sources = Sources();
  const Written one = Once().Run(1, sources);
  ASSERT_EQ(one.result, -1);
  ASSERT_GE(one.volumes.size(), 2u);
  for (unsigned threads : {2u, 8u}) {
    SCOPED_TRACE(threads);
    const Written pooled = Once().Run(threads, sources);
    EXPECT_EQ(pooled.result, one.result);
    EXPECT_EQ(pooled.flow, one.flow);
    ASSERT_EQ(pooled.volumes.size(), one.volumes.size());
    for (size_t v = 0; v < one.volumes.size(); ++v) EXPECT_TRUE(pooled.volumes[v] == one.volumes[v]) << "volume " << v + 1;
  }
}

}  // namespace
}  // namespace keepsake::testing
