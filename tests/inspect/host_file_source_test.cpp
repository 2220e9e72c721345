// A volume read in place from a real host file: the whole file, or a stretch of it as a
// volume in an image's raw sectors is read.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "inspect/host_file_source.h"

namespace keepsake::inspect_test {
namespace {

namespace fs = std::filesystem;

class HostFile : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("host_file_source_" + std::to_string(::getpid()));
    fs::create_directories(folder_);
    for (size_t i = 0; i < bytes_.size(); ++i) bytes_[i] = static_cast<uint8_t>(i * 7);
    std::ofstream(path(), std::ios::binary).write(reinterpret_cast<const char*>(bytes_.data()), bytes_.size());
  }
  void TearDown() override { fs::remove_all(folder_); }
  std::string path() const { return (folder_ / "SET.001").string(); }

  fs::path folder_;
  std::vector<uint8_t> bytes_ = std::vector<uint8_t>(3000);
};

TEST_F(HostFile, WholeFileReadsToItsEndAndSeeksNoFurther) {
  HostFileSource file(path());
  ASSERT_TRUE(file.Open());
  ByteSource source = file.Source();
  EXPECT_EQ(source.size(source.context), 3000u);
  ASSERT_TRUE(source.seek(source.context, 2990));
  uint8_t got[32];
  EXPECT_EQ(source.read(source.context, got, sizeof got), 10);
  EXPECT_EQ(got[0], bytes_[2990]);
  EXPECT_EQ(source.read(source.context, got, sizeof got), 0);
  EXPECT_FALSE(source.seek(source.context, 3001));
  EXPECT_FALSE(HostFileSource(folder_.string()).Open());  // a folder holds no volume
}

// A stretch counts from its base; one that runs past the file's end gives what is there.
TEST_F(HostFile, StretchCountsFromItsBase) {
  HostFileSource stretch(path(), 1024, 4000);
  ASSERT_TRUE(stretch.Open());
  ByteSource source = stretch.Source();
  EXPECT_EQ(source.size(source.context), 4000u);
  std::vector<uint8_t> got(4000);
  EXPECT_EQ(source.read(source.context, got.data(), 4000), 3000 - 1024);
  EXPECT_EQ(got[0], bytes_[1024]);
  EXPECT_EQ(got[3000 - 1025], bytes_[2999]);
}

}  // namespace
}  // namespace keepsake::inspect_test
