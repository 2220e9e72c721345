// One temporary folder with a diskN folder for the disk in the drive.
#include "driver/scratch_disks.h"

#include <stdlib.h>

#include <filesystem>
#include <system_error>


namespace fs = std::filesystem;

namespace driver {
namespace {

class ScratchDisks : public Disks {
 public:
  ScratchDisks(const DiskSettings& options, Listener& listener)
      : Disks(options.driveLetter, listener), geometry_(*KnownDiskGeometry(options)) {}

  ~ScratchDisks() override {
    std::error_code error;
    // The error_code form keeps a failed removal from throwing out of the destructor.
    if (!scratch_.empty()) fs::remove_all(scratch_, error);
  }

  bool Insert(platform::Machine& machine, const DiskRequest& request, const std::string&) override {
    std::error_code error;
    // The folder is made at the first disk asked for; until then Where gives an empty string.
    if (scratch_.empty()) {
      fs::path temp = fs::temp_directory_path(error);
      std::string pattern = (temp / "keepsake-dry-run-XXXXXX").string();
      // mkdtemp writes the final name over the X's in pattern itself. scratch_ takes it only on
      // success, so the destructor removes nothing that was not made here.
      if (error || mkdtemp(pattern.data()) == nullptr) {
        Tell(Level::Error, {Topic::ScratchFailed, temp.string()});
        return false;
      }
      scratch_ = pattern;
    }
    std::string folder = Where(request.number);
    // Going from disk 1 to disk 2 removes disk1 before disk2 is made. Asking for the same number
    // again keeps its folder and what was written there.
    for (const fs::directory_entry& disk : fs::directory_iterator(scratch_, error))
      if (disk.path() != folder) fs::remove_all(disk.path(), error);
    fs::create_directories(folder, error);
    if (error) {
      Tell(Level::Error, {Topic::NoFolder, folder});
      return false;
    }
    platform::Disk disk;
    disk.folder = folder;
    disk.geometry = geometry_;
    return machine.Insert(Letter(), disk);
  }

  std::string Where(int number) const override {
    return scratch_.empty() ? "" : (fs::path(scratch_) / ("disk" + std::to_string(number))).string();
  }

 private:
  platform::DiskGeometry geometry_;
  std::string scratch_;
};

}  // namespace

std::unique_ptr<Disks> MakeScratchDisks(const DiskSettings& options, Listener& listener) {
  return std::make_unique<ScratchDisks>(options, listener);
}

}  // namespace driver
