// A real drive (--drive): what is written reaches the medium itself before the run lets the
// medium go, seen in the program's own system calls.
#include <gtest/gtest.h>

#include <filesystem>

#include "program.h"

namespace fs = std::filesystem;
using apptest::Contains;
using apptest::TempFolder;
using apptest::WriteFile;

TEST(Drive, TheVolumeIsFlushedToTheMedium) {
  TempFolder t;
  fs::create_directories(t / "medium");
  WriteFile(t / "data.txt", "data");
  std::string enter = "\n";
  apptest::Outcome run = apptest::Traced(t / "trace", "fsync,syncfs",
                                         {"backup", "--drive", "A=" + t / "medium", "data.txt"}, t.Path(), &enter);
  if (!fs::exists(t / "trace")) GTEST_SKIP() << "no strace here: " << run.err;
  EXPECT_EQ(run.status, 0) << run.err;
  std::string trace = apptest::ReadFile(t / "trace");
  EXPECT_TRUE(Contains(trace, "fsync(") && Contains(trace, "medium/BACKUP.001>) = 0")) << trace;
  EXPECT_TRUE(Contains(trace, "syncfs(") && Contains(trace, "medium>) = 0")) << trace;
}

// A drive's disks are changed by hand, so verify does not hold the catalogue against the
// records there, and its summary does not claim it did.
TEST(Drive, VerifySaysWhatItCouldNotCheck) {
  TempFolder t;
  fs::create_directories(t / "medium");
  WriteFile(t / "data.txt", "data");
  std::string enter = "\n";
  ASSERT_EQ(apptest::Keepsake({"backup", "--drive", "A=" + t / "medium", "data.txt"}, t.Path(), &enter).status, 0);
  apptest::Outcome verify =
      apptest::Keepsake({"verify", "--drive", "A=" + t / "medium"}, t.Path(), &enter);
  EXPECT_EQ(verify.status, 0) << verify.err;
  EXPECT_TRUE(Contains(verify.out + verify.err, "the catalogue was not held against the records"))
      << verify.out << verify.err;
  EXPECT_FALSE(Contains(verify.out + verify.err, "the catalogue agrees")) << verify.out;
}
