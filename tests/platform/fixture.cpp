/*
 * Gives a platform test its own host folders and a machine mapped onto them, plus helpers that
 * handle host files and pick figures out of tool output. The fixture's constructor maps the
 * folders, puts in the floppy and installs the machine last; from then on the Dos calls work on
 * those folders. Its destructor uninstalls the machine while the members still exist, and the
 * folders then delete themselves. Shell captures the text that Field and BytesFree search.
 */
#include "fixture.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace platform_test {

TempFolder::TempFolder() {
  const char* base = getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/platform-XXXXXX";
  // mkdtemp fills in the X's inside the buffer it is given, so pattern holds the real name
  // afterwards.
  if (!mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp failed";
  path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  // Read-only entries made by a test must not stop the clean-up.
  for (auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored))
    std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::string TempFolder::Sub(const std::string& sub) const {
  std::string full = path_ + "/" + sub;
  std::filesystem::create_directories(full);
  return full;
}

void WriteHostFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string ReadHostFile(const std::string& path) {
  std::ostringstream text;
  // A file that cannot be opened gives an empty string, the same as an empty file.
  text << std::ifstream(path, std::ios::binary).rdbuf();
  return text.str();
}

std::string Shell(const std::string& command) {
  std::string out;
  // The assignment stands before the command's own text, so it covers the first simple command,
  // and further assignments such as MTOOLS_SKIP_CHECK=1 can follow it.
  if (FILE* pipe = popen(("PATH=\"$PATH:/usr/sbin:/sbin\" " + command).c_str(), "r")) {
    char buffer[512];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

long Field(const std::string& text, const std::string& name) {
  size_t at = text.find(name + ":");
  if (at == std::string::npos) return -1;
  return std::strtol(text.c_str() + at + name.size() + 1, nullptr, 10);
}

uint64_t BytesFree(const std::string& listing) {
  size_t end = listing.find(" bytes free");
  if (end == std::string::npos) return 0;
  size_t start = end;
  // Walks back over digits and blanks: "1 457 664 bytes free" gives 1457664.
  while (start > 0 && (std::isdigit(static_cast<unsigned char>(listing[start - 1])) || listing[start - 1] == ' '))
    --start;
  std::string digits;
  for (size_t i = start; i < end; ++i)
    if (listing[i] != ' ') digits += listing[i];
  return digits.empty() ? 0 : std::stoull(digits);
}

MachineTest::MachineTest() {
  machine.MapFixed('C', fixed.path());
  machine.MapRemovable('A');
  machine.Insert('A', platform::FloppyDisk(floppy.path(), platform::Floppy::k1440K));
  machine.SetCurrentDrive('C');
  platform::Install(machine);
}

MachineTest::~MachineTest() { platform::Uninstall(); }

void MachineTest::MakeFile(const char* path, const std::string& bytes) {
  int16_t handle = -1;
  ASSERT_EQ(platform::DosCreate(path, &handle), 0) << path;
  uint16_t done = 0;
  // The count is 16 bits wide, so one call carries at most 65535 bytes; the check on done catches
  // a longer string.
  ASSERT_EQ(platform::DosWrite(handle, bytes.data(), static_cast<uint16_t>(bytes.size()), &done), 0);
  ASSERT_EQ(done, bytes.size());
  ASSERT_EQ(platform::DosClose(handle), 0);
}

}  // namespace platform_test
