// fixture.h: a machine installed over fresh temporary folders, for the platform's tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/machine.h"
#include "platform/platform.h"

namespace platform_test {

// A fresh folder under $TMPDIR (or /tmp); removed with everything in it.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& path() const { return path_; }
  // Makes sub (and its parents) inside the folder; gives its full path.
  std::string Sub(const std::string& sub) const;

 private:
  std::string path_;
};

// Writes bytes to a host file (creating or replacing it).
void WriteHostFile(const std::string& path, const std::string& bytes);
std::string ReadHostFile(const std::string& path);

// Output of a shell command; the system folders are searched too (mkfs.fat lives there).
std::string Shell(const std::string& command);
// The number after "name:" in a listing (minfo's), or -1.
long Field(const std::string& text, const std::string& name);
// The figure before " bytes free" in a listing (mdir's, DOS's dir), its digit groups joined.
uint64_t BytesFree(const std::string& listing);

// C: a fixed drive on one folder, A: a removable drive holding a 1.44M floppy on another.
class MachineTest : public ::testing::Test {
 protected:
  MachineTest();
  ~MachineTest() override;

  // Creates DOS file path with bytes through the platform; fails the test on an error.
  void MakeFile(const char* path, const std::string& bytes);

  TempFolder fixed;
  TempFolder floppy;
  platform::Machine machine;
};

}  // namespace platform_test
