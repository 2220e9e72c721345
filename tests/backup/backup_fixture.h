// backup_fixture.h: what the backup tests share: a rig with the set on A:, sources on C:,
// small disks of exact sizes, and the volumes read back from the disks' folders.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/backup/volume_reader.h"
#include "tests/rig/rig.h"

namespace keepsake::testing {

inline constexpr char kStartPath[] = "A:\\SAVE.001";

struct Source {
  std::string name;  // C:\NAME
  std::string bytes;
};

class BackupTest : public ::testing::Test {
 public:
  explicit BackupTest(rig::Options options = {});

  // Writes each source to C: and adds it to the file list; sets BackupStartPath.
  void Prepare(const std::vector<Source>& sources, const std::string& startPath = kStartPath);
  // A disk of about bytes (512-byte sectors), or of exactly clusters x clusterBytes free
  // bytes; its number in the pile.
  int AddDisk(uint64_t bytes);
  int AddExactDisk(uint32_t clusters, uint16_t clusterBytes);
  // Action = 1 and its outcome (Result).
  int32_t Backup();
  // The volume of the given number (the pile's disk number unless said) on pile disk n.
  Volume VolumeOn(int disk, int volume = 0) const;
  std::string VolumeBytes(int disk, int volume = 0) const;
  // ErrIndex of every ErrorQuery, in order.
  std::vector<int> Errors() const;
  // Event names without ErrorQuery, with the disk number after GetNextDisk ("GetNextDisk 2").
  std::vector<std::string> Flow() const;
  // Nothing left open by the run: files, memory blocks beyond the file list's, counted strings.
  void ExpectNothingOpen() const;

  rig::Rig rig;
  size_t listBlocks = 0;  // memory blocks held by the file list before the run
};

std::vector<std::string> Repeat(const std::string& item, int times);
std::vector<std::string> Join(std::vector<std::vector<std::string>> parts);

}  // namespace keepsake::testing
