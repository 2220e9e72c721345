// backup_fixture.cpp
#include "tests/backup/backup_fixture.h"

#include <sys/stat.h>

#include <cstdio>

namespace keepsake::testing {

BackupTest::BackupTest(rig::Options options) : rig(options) {}

// Sources are appended to the file list, so repeated calls add up, and the order given is the
// order of the catalogue.
void BackupTest::Prepare(const std::vector<Source>& sources, const std::string& startPath) {
  for (const Source& source : sources) {
    std::string path = "C:\\" + source.name;
    rig.WriteFile(path, source.bytes);
    rig.AddItem(path);
  }
  rig.Set("BackupStartPath", startPath);
}

// The name comes from the pile's count, so the folder must be added to the pile before the next
// call, or that call returns the same folder.
static std::string NewDiskFolder(rig::Rig& rig) {
  std::string folder = rig.Root() + "/extra" + std::to_string(rig.DiskCount() + 1);
  mkdir(folder.c_str(), 0755);
  return folder;
}

int BackupTest::AddDisk(uint64_t bytes) {
  return rig.AddDisk(platform::DiskOfSize(NewDiskFolder(rig), bytes));
}

// One sector per cluster makes clusterBytes the unit of allocation. With 1, a file takes exactly
// its own length and free space can be tested to the byte.
int BackupTest::AddExactDisk(uint32_t clusters, uint16_t clusterBytes) {
  platform::Disk disk;
  disk.folder = NewDiskFolder(rig);
  disk.geometry.bytesPerSector = clusterBytes;
  disk.geometry.sectorsPerCluster = 1;
  disk.geometry.clusters = clusters;
  return rig.AddDisk(disk);
}

// The block count is taken here, after Prepare has filled the list, so that ExpectNothingOpen
// compares with the state just before the latest run. The action returns 0 even when the backup
// fails; the outcome is in Result, -1 for a complete set and 0 otherwise.
int32_t BackupTest::Backup() {
  listBlocks = rig.LiveMemoryBlocks();
  EXPECT_EQ(rig.Action(1), 0);
  return rig.Number("Result");
}

std::string BackupTest::VolumeBytes(int disk, int volume) const {
  char name[16];
  // Volume 0 stands for the pile number: disk 2 gives /SAVE.002.
  std::snprintf(name, sizeof name, "/SAVE.%03d", volume != 0 ? volume : disk);
  return ReadHostFile(rig.DiskFolder(disk) + name);
}

Volume BackupTest::VolumeOn(int disk, int volume) const {
  return ParseVolume(VolumeBytes(disk, volume));
}

std::vector<int> BackupTest::Errors() const {
  std::vector<int> errors;
  for (const rig::EventRecord& event : rig.Events()) {
    if (event.name == "ErrorQuery") errors.push_back(event.Integer("ErrIndex"));
  }
  return errors;
}

std::vector<std::string> BackupTest::Flow() const {
  std::vector<std::string> flow;
  for (const rig::EventRecord& event : rig.Events()) {
    // Questions are left out so that the order of prompts can be compared apart from Errors().
    if (event.name == "ErrorQuery") continue;
    if (event.name == "GetNextDisk") {
      flow.push_back("GetNextDisk " + std::to_string(event.Integer("DiskNumber")));
    } else {
      flow.push_back(event.name);
    }
  }
  return flow;
}

void BackupTest::ExpectNothingOpen() const {
  EXPECT_EQ(rig.OpenFiles(), 0u);
  EXPECT_EQ(rig.LiveMemoryBlocks(), listBlocks);
  EXPECT_EQ(rig.LiveCountedStrings(), 0u);
  EXPECT_EQ(rig.Record()->VolumeHandle, -1);
  EXPECT_EQ(rig.Record()->FileHandle, -1);
}

std::vector<std::string> Repeat(const std::string& item, int times) {
  return std::vector<std::string>(static_cast<size_t>(times), item);
}

std::vector<std::string> Join(std::vector<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

}  // namespace keepsake::testing
