// What a restore asks of the host per file must not grow with the files beside it: a folder
// looked up again in full for every file makes one folder of many files quadratic.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "program.h"

namespace {

namespace fs = std::filesystem;
using apptest::TempFolder;

// The calls of each system call in a table that strace -c wrote, with "total" among them.
std::map<std::string, long> CallsOf(const std::string& table) {
  std::map<std::string, long> calls;
  std::istringstream lines(apptest::ReadFile(table));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::vector<std::string> fields;
    for (std::string word; words >> word;) fields.push_back(word);
    if (fields.size() < 5 || fields[0].find_first_not_of("0123456789.") != std::string::npos) continue;
    calls[fields.back()] = std::stol(fields[3]);
  }
  return calls;
}

struct RestoreCalls {
  double perFile = 0;
  long listings = 0;  // getdents64 calls
};

// Backs up files files of one folder and restores them under strace -c.
RestoreCalls RestoreOfOneFolder(int files, bool* traced) {
  TempFolder t;
  for (int i = 0; i < files; ++i)
    apptest::WriteFile(t / ("many/a-file-with-a-name-long-enough-to-fill-a-listing-" + std::to_string(i) + ".txt"),
                       "file " + std::to_string(i));
  EXPECT_EQ(apptest::Keepsake({"backup", "--quiet", "--disks", "pile", "--disk-size", "100M", "many"}, t.Path()).status, 0);
  apptest::Outcome restore =
      apptest::Counted(t / "counts", {"restore", "--quiet", "--disks", "pile", "--to", "out"}, t.Path());
  *traced = fs::exists(t / "counts");
  RestoreCalls result;
  if (!*traced) return result;
  EXPECT_EQ(restore.status, 0) << restore.err;
  EXPECT_EQ(apptest::Tree(t / "out").size(), static_cast<size_t>(files));
  std::map<std::string, long> calls = CallsOf(t / "counts");
  result.perFile = static_cast<double>(calls["total"]) / files;
  result.listings = calls["getdents64"];
  return result;
}

TEST(SystemCalls, RestoreCallsPerFileStayFlatAsOneFolderGrows) {
  bool traced = false;
  RestoreCalls small = RestoreOfOneFolder(200, &traced);
  if (!traced) GTEST_SKIP() << "strace is not installed";
  RestoreCalls large = RestoreOfOneFolder(2000, &traced);
  ASSERT_TRUE(traced);
  EXPECT_GT(small.perFile, 0);
  EXPECT_LE(large.perFile, 1.3 * small.perFile) << "200 files: " << small.perFile << ", 2000: " << large.perFile;
  // The folder is listed a few times in all, never once a file.
  EXPECT_LT(small.listings, 50);
  EXPECT_LT(large.listings, 50);
}

}  // namespace
