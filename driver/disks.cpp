// The three kinds of disk source, and finding volume files in folders.
#include "driver/disks.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <system_error>
#include <vector>

#include "driver/image_disks.h"
#include "format/header_check.h"
#include "format/volume_header.h"

namespace fs = std::filesystem;

namespace driver {
namespace {

// The volume header at the start of file; false when the file holds less.
bool ReadHeader(const std::string& file, keepsake::VolumeHeader* header) {
  std::ifstream in(file, std::ios::binary);
  // A file shorter than the header fails here, yet the bytes it did hold may already be in
  // *header, so callers use the header only after true.
  return in.read(reinterpret_cast<char*>(header), sizeof *header) && in.gcount() == sizeof *header;
}

// The cast to unsigned char matters: toupper is undefined for negative values, which a plain char
// can hold for bytes above 127.
std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// is_regular_file follows links, so a link to a plain file counts as a volume too. For anything
// else the result is 0 and base stays as it was.
int VolumeNumber(const fs::directory_entry& entry, std::string& base) {
  std::error_code error;
  if (!entry.is_regular_file(error)) return 0;
  return VolumeNumberOf(entry.path().filename().string(), base);
}

// A floppy kind wins over a size in bytes, and with neither set the disk is a 1440K floppy. floppy
// is tested with >= 0 because 0 is itself a kind; a negative value means none was chosen.
platform::Disk SimulatedDisk(const DiskSettings& options, const std::string& folder) {
  if (options.floppy >= 0)
    return platform::FloppyDisk(folder, static_cast<platform::Floppy>(options.floppy));
  if (options.diskBytes > 0) return platform::DiskOfSize(folder, options.diskBytes);
  return platform::FloppyDisk(folder, platform::Floppy::k1440K);
}

// Writes a set into folders numbered by disk. The request's number alone picks the folder; the
// prompt is ignored, since no person changes these disks.
class BackupPile : public Disks {
 public:
  BackupPile(const DiskSettings& options, Listener& listener, const std::string& cutVolumesOf)
      : Disks(options.driveLetter, listener), options_(options), cutVolumesOf_(cutVolumesOf) {}

  bool Insert(platform::Machine& machine, const DiskRequest& request, const std::string&) override {
    std::string folder = Where(request.number);
    std::error_code error;
    fs::create_directories(folder, error);
    // The result of create_directories is not looked at: whether a folder is there now is what
    // counts, however it came to be.
    if (!fs::is_directory(folder)) {
      Tell(Level::Error, {Topic::NoFolder, folder});
      return false;
    }
    RemoveCutVolume(folder, request.number);
    return machine.Insert(Letter(), SimulatedDisk(options_, folder));
  }

  bool RemoveOlderVolume(int number) override {
    std::string folder = Where(number);
    std::error_code error;
    // symlink_status looks at the entry itself, where a plain status would follow the link and
    // report the folder behind it.
    if (fs::is_symlink(fs::symlink_status(folder, error))) return false;
    std::vector<fs::path> entries;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
      entries.push_back(entry.path());
    // Deletion needs exactly one entry, itself a plain file. A second file, a subfolder, a link or
    // a failed listing leaves the disk untouched.
    if (error || entries.size() != 1 || !fs::is_regular_file(fs::symlink_status(entries[0], error)))
      return false;
    if (!fs::remove(entries[0], error)) return false;
    Tell(Level::Info, {Topic::OlderVolumeRemoved, entries[0].string()});
    return true;
  }

  std::string Where(int number) const override {
    return (fs::path(options_.pile) / ("disk" + std::to_string(number))).string();
  }

 private:
  void RemoveCutVolume(const std::string& folder, int number) const {
    std::error_code error;
    std::vector<fs::directory_entry> entries;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) entries.push_back(entry);
    // is_regular_file alone would accept a link to a plain file, so links are ruled out
    // separately. The size is asked for only after these tests.
    if (error || entries.size() != 1 || !entries[0].is_regular_file(error) || entries[0].is_symlink(error)) return;
    uint64_t size = entries[0].file_size(error);
    // With an empty cutVolumesOf_, IsCutVolume is false for every file, so nothing is removed
    // unless the caller named a set.
    if (error || !IsCutVolume(entries[0].path().filename().string(), size, cutVolumesOf_, number)) return;
    if (fs::remove(entries[0].path(), error))
      Tell(Level::Info, {.topic = Topic::CutVolumeRemoved, .path = entries[0].path().string(), .count = size});
  }

  DiskSettings options_;
  std::string cutVolumesOf_;
};

// Reads a set from numbered folders or from one flat folder. The constructor settles which, and
// finds the last disk; Insert, Where and LastNumber then work from those maps without listing the
// pile again.
class ReadPile : public Disks {
 public:
  ReadPile(const DiskSettings& options, const std::string& name, Listener& listener)
      : Disks(options.driveLetter, listener), pile_(options.pile) {
    for (const auto& [number, folder] : PileFolders(pile_)) {
      folders_[number] = folder;
      // The map runs in ascending order, so the last assignment leaves the highest number. A
      // folder without a volume of this set stays available to Insert but does not raise last_.
      if (!VolumeFiles(folder, name).empty()) last_ = number;
    }
    // The flat layout is tried only when there is no numbered folder at all; volume files lying
    // beside such folders are not considered.
    if (folders_.empty()) {
      flat_ = true;
      volumes_ = VolumeFiles(pile_, name);
      if (!volumes_.empty()) last_ = volumes_.rbegin()->first;
    }
    const int highest = last_;
    last_ = NewestSetLast(last_, [&](int number, keepsake::VolumeHeader* header) {
      // The volume's number must equal its folder's: disk3 holding only NAME.002 gives no header
      // for 3, and NewestSetLast then keeps the highest disk.
      std::map<int, std::string> files = flat_ ? volumes_ : VolumeFiles(Folder(number), name);
      auto file = files.find(number);
      return file != files.end() && ReadHeader(file->second, header);
    });
    if (last_ != highest)
      Tell(Level::Warning, {.topic = Topic::OlderVolumesBeyond, .path = pile_, .disk = last_,
                            .count = static_cast<uint64_t>(highest)});
  }

  bool Insert(platform::Machine& machine, const DiskRequest& request, const std::string&) override {
    // The control may ask for the last disk without knowing its number; last_ stands in for it,
    // and is 0 when no volume of the set was found, which ends in DiskMissing.
    int number = request.last ? last_ : request.number;
    std::optional<platform::Disk> disk = flat_ ? FlatDisk(number) : std::optional<platform::Disk>();
    if (!flat_ && !Folder(number).empty()) disk = platform::MountedMedium(Folder(number));
    if (!disk) {
      Tell(Level::Error, {.topic = Topic::DiskMissing, .path = pile_, .disk = number});
      return false;
    }
    return machine.Insert(Letter(), *disk);
  }

  std::string Where(int number) const override {
    if (flat_) {
      auto volume = volumes_.find(number);
      return volume == volumes_.end() ? "" : volume->second;
    }
    auto folder = folders_.find(number);
    return folder == folders_.end() ? "" : folder->second;
  }

  int LastNumber() const override { return last_; }

 private:
  std::string Folder(int number) const {
    auto folder = folders_.find(number);
    return folder == folders_.end() ? "" : folder->second;
  }

  // Volume number of the flat folder as a disk holding it alone, read where it lies (where a
  // link leads, for a link: the drive takes only plain files for volumes).
  std::optional<platform::Disk> FlatDisk(int number) const {
    auto volume = volumes_.find(number);
    if (volume == volumes_.end()) return std::nullopt;
    std::error_code error;
    // canonical resolves links, so both the folder and the name below are the target's. If
    // NAME.002 links to /store/x.002, the disk is /store showing only x.002. A dangling link fails
    // here and counts as a missing disk.
    fs::path file = fs::canonical(volume->second, error);
    if (error) return std::nullopt;
    platform::Disk disk = platform::MountedMedium(file.parent_path().string());
    disk.only = file.filename().string();
    return disk;
  }

  std::string pile_;
  bool flat_ = false;
  int last_ = 0;
  std::map<int, std::string> folders_;
  std::map<int, std::string> volumes_;
};

// Serves both writing and reading; writing_ decides whether Flush does anything. The requested
// number is not used, because the person picks the medium and prompt tells them which.
class RealDrive : public Disks {
 public:
  RealDrive(const DiskSettings& options, Listener& listener, bool writing)
      : Disks(options.driveLetter, listener), options_(options), writing_(writing) {}

  bool Insert(platform::Machine& machine, const DiskRequest&, const std::string& prompt) override {
    // The order matters: data is synced while the medium is still in place, then the slot is
    // emptied, and only then is the person asked to change it. A failed sync stops the change
    // before the prompt.
    if (!Flush()) return false;
    machine.Eject(Letter());
    if (!listener_.AwaitMedium(prompt)) return false;
    platform::Disk disk = options_.diskBytes > 0 ? SimulatedDisk(options_, options_.medium)
                                                 : platform::MountedMedium(options_.medium);
    return machine.Insert(Letter(), disk);
  }

  bool Person() const override { return true; }
  std::string Where(int) const override { return options_.medium; }

  bool Flush() override {
    if (!writing_) return true;
    std::error_code error;
    // A folder that cannot be listed yields no files here; the final sync opens the folder itself
    // and reports the failure.
    for (const fs::directory_entry& entry : fs::directory_iterator(options_.medium, error)) {
      if (!entry.is_regular_file(error) || entry.is_symlink(error)) continue;
      if (!Synced(entry.path().string(), false)) return false;
    }
    return Synced(options_.medium, true);
  }

 private:
  // fsync of the file, or syncfs of the file system that holds the folder.
  bool Synced(const std::string& path, bool fileSystem) const {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | (fileSystem ? O_DIRECTORY : 0));
    bool synced = fd >= 0 && (fileSystem ? syncfs(fd) : fsync(fd)) == 0;
    // errno is saved before close, which may overwrite it, so that the message gives the reason of
    // the open or sync that failed.
    int error = errno;
    if (fd >= 0) close(fd);
    if (!synced) Tell(Level::Error, {Topic::CannotFlush, path, std::strerror(error)});
    return synced;
  }

  DiskSettings options_;
  bool writing_;
};

}  // namespace

// Accepts "disk" and one to five digits, which keeps atoi well within int. Leading zeros are
// allowed, so "disk007" gives 7; "disk0" gives 0, the same as no disk.
int PileNumber(const std::string& name) {
  if (name.size() < 5 || name.compare(0, 4, "disk") != 0) return 0;
  for (size_t i = 4; i < name.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return 0;
  if (name.size() > 9) return 0;
  return std::atoi(name.c_str() + 4);
}

// The extension is what follows the last dot, one to five digits: "a.b.003" gives 3 and base
// "A.B", while ".001" has no base and gives 0. base is set only once the name has passed these
// tests, and in upper case, so that names compare without regard to case.
int VolumeNumberOf(const std::string& file, std::string& base) {
  size_t dot = file.rfind('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == file.size() || file.size() - dot > 6)
    return 0;
  for (size_t i = dot + 1; i < file.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(file[i]))) return 0;
  base = Upper(file.substr(0, dot));
  return std::atoi(file.c_str() + dot + 1);
}

std::optional<platform::DiskGeometry> KnownDiskGeometry(const DiskSettings& options) {
  if (options.pile.empty() && options.images.empty() && options.diskBytes == 0) return std::nullopt;
  // Only the geometry is taken from this disk, so it needs no folder.
  return SimulatedDisk(options, "").geometry;
}

// Example: disks 1 to 3 are of the newer set, 4 and 5 of an older one, and last is 5. The headers
// of 1 and 5 differ, disks 1 and 2 have no catalogue offset, disk 3 has one, so 3 is returned.
// Were disk 2 missing, the result would stay 5.
int NewestSetLast(int last, const std::function<bool(int, keepsake::VolumeHeader*)>& headerOf) {
  keepsake::VolumeHeader first{}, highest{};
  // Session and creation date and time must all agree for two headers to be of one set.
  auto sameSet = [](const keepsake::VolumeHeader& a, const keepsake::VolumeHeader& b) {
    return a.SessionId == b.SessionId && std::memcmp(&a.CreationDate, &b.CreationDate, sizeof a.CreationDate) == 0 &&
           std::memcmp(&a.CreationTime, &b.CreationTime, sizeof a.CreationTime) == 0;
  };
  if (last <= 1 || !headerOf(1, &first) || !headerOf(last, &highest) || sameSet(first, highest)) return last;
  if (keepsake::JudgeVolumeHeader(first) != keepsake::HeaderVerdict::kSound) return last;
  for (int number = 1; number < last; ++number) {
    keepsake::VolumeHeader header{};
    // The run from disk 1 must be unbroken: one unreadable, unsound, foreign or misnumbered header
    // before the catalogue is found gives up and keeps last.
    if (!headerOf(number, &header) || !sameSet(header, first) ||
        keepsake::JudgeVolumeHeader(header) != keepsake::HeaderVerdict::kSound || header.VolumeNumber != number)
      return last;
    if (header.CatalogueOffset != 0) return number;
  }
  return last;
}

std::map<int, std::string> PileFolders(const std::string& pile) {
  std::map<int, std::string> folders;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(pile, error)) {
    int number = PileNumber(entry.path().filename().string());
    // Number 0 marks a name that is not a disk folder's. Two names with one number, such as disk7
    // and disk007, share a key, and the one listed later stays.
    if (number > 0 && entry.is_directory(error)) folders[number] = entry.path().string();
  }
  return folders;
}

std::map<int, std::string> VolumeFiles(const std::string& folder, const std::string& name) {
  std::map<int, std::string> files;
  std::error_code error;
  std::string wanted = Upper(name);
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    std::string base;
    int number = VolumeNumber(entry, base);
    if (number > 0 && base == wanted) files[number] = entry.path().string();
  }
  return files;
}

bool FindSetName(const DiskSettings& options, std::string& name, Listener& listener) {
  if (!name.empty()) return true;
  if (UsesImages(options)) return FindImageSetName(options, name, listener);
  std::vector<std::string> folders;
  if (!options.medium.empty()) {
    folders.push_back(options.medium);
  } else {
    for (const auto& [number, folder] : PileFolders(options.pile)) folders.push_back(folder);
    // The same choice as ReadPile makes: numbered folders if there are some, else the pile itself
    // as a flat folder.
    if (folders.empty()) folders.push_back(options.pile);
  }
  std::set<std::string> names;
  std::error_code error;
  for (const std::string& folder : folders) {
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
      std::string base;
      if (VolumeNumber(entry, base) > 0) names.insert(base);
    }
  }
  // Only an empty result falls back to the default name; several sets on the medium are still
  // refused below.
  if (names.empty() && !options.medium.empty()) {
    name = "BACKUP";  // the person may not have put the medium in yet
    return true;
  }
  return OneSetName(names, options.pile, name, listener);
}

// name is changed only on success. The set keeps names sorted and without duplicates, so a set
// spread over many disks counts once.
bool OneSetName(const std::set<std::string>& names, const std::string& where, std::string& name,
                Listener& listener) {
  if (names.size() == 1) {
    name = *names.begin();
    return true;
  }
  if (names.empty()) {
    listener.Tell(Level::Error, {Topic::NoVolumes, where});
    return false;
  }
  std::string all;
  for (const std::string& each : names) all += (all.empty() ? "" : ", ") + each;
  listener.Tell(Level::Error, {Topic::SeveralSets, where, all});
  return false;
}

// Images come before a real medium, and a medium before a pile. cutVolumesOf does not reach the
// real drive, so no cut volume is removed there.
std::unique_ptr<Disks> MakeBackupDisks(const DiskSettings& options, Listener& listener,
                                       const std::string& cutVolumesOf) {
  if (UsesImages(options)) return MakeImageBackupDisks(options, listener, cutVolumesOf);
  if (!options.medium.empty()) return std::make_unique<RealDrive>(options, listener, true);
  return std::make_unique<BackupPile>(options, listener, cutVolumesOf);
}

bool IsCutVolume(const std::string& file, uint64_t size, const std::string& setName, int number) {
  std::string base;
  // VolumeNumberOf must run before base is compared, as it fills it. For set "docs" and disk 3, an
  // empty DOCS.003 is cut; DOCS.002 is not, nor is a file of exactly the header's size.
  return !setName.empty() && size < keepsake::kVolumeHeaderSize && VolumeNumberOf(file, base) == number &&
         base == Upper(setName);
}

std::unique_ptr<Disks> MakeReadDisks(const DiskSettings& options, const std::string& name, Listener& listener) {
  if (UsesImages(options)) return MakeImageReadDisks(options, name, listener);
  // Opened for reading, so Flush returns true at once and changing the medium syncs nothing.
  if (!options.medium.empty()) return std::make_unique<RealDrive>(options, listener, false);
  return std::make_unique<ReadPile>(options, name, listener);
}

}  // namespace driver
