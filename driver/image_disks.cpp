// Disks as floppy image files: a pile formatted on demand, and images read in any order.
#include "driver/image_disks.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "driver/image_look.h"
#include "format/header_check.h"
#include "platform/platform.h"

namespace fs = std::filesystem;

namespace driver {
namespace {

struct ImageVolume {
  std::string base;  // the set's name
  int number = 0;
  std::string file;  // its name in the image's root
};

// The volumes in an image's root. *error is 0, or the DOS error of an image that cannot be
// read as a FAT disk (its boot sector, FATs or root).
std::vector<ImageVolume> VolumesIn(const std::string& image, uint16_t* error = nullptr) {
  std::vector<ImageVolume> volumes;
  driver::ImageLook look(image);
  for (const platform::FindData& file : look.Files(0, error)) {
    std::string base;
    if (int number = VolumeNumberOf(file.name, base)) volumes.push_back({base, number, file.name});
  }
  return volumes;
}

// True for the last volume of a set: only its header points at the catalogue.
bool HoldsCatalogue(const std::string& image, const std::string& file) {
  keepsake::VolumeHeader header;
  return ImageLook(image).ReadHead(file, &header, sizeof header) &&
         keepsake::JudgeVolumeHeader(header) == keepsake::HeaderVerdict::kSound && header.CatalogueOffset != 0;
}

// The disk a backup's image is by its name (diskN.img), 0 for another name.
int NumberByName(const std::string& image) { return PileNumber(fs::path(image).stem().string()); }

// The image cannot be read as a FAT disk; number is the disk it is, 0 when not known.
Note UnreadableNote(const std::string& image, uint16_t error, int number) {
  return {.topic = Topic::ImageUnreadable, .path = image, .disk = number, .dosError = error};
}

// Where the images come from, for messages.
std::string Source(const DiskSettings& options) {
  if (!options.images.empty()) return options.images;
  std::string all;
  for (const std::string& image : options.imageFiles) all += (all.empty() ? "" : ", ") + image;
  return all;
}

// What a backup cut short left on an image is mended before the disk is offered, so that a
// later backup never takes lost clusters for a full disk; each mending is told. Damage that
// would cost a file bytes is left for salvage.
void MendForBackup(const std::string& image, int number, Listener& listener) {
  platform::ImageMending mended = platform::MendImage(image);
  if (mended.error != 0 || !mended.damaged.empty()) return;
  if (mended.fatsDiffer) listener.Tell(Level::Info, {.topic = Topic::MendedFats, .path = image, .disk = number});
  for (const platform::ImageMending::Cut& cut : mended.cut)
    listener.Tell(Level::Info, {.topic = Topic::MendedCut, .path = image, .text = cut.path, .disk = number,
                                .count = cut.size, .other = cut.keptBytes});
  if (mended.lostClusters > 0)
    listener.Tell(Level::Info, {.topic = Topic::MendedLost, .path = image, .disk = number,
                                .count = mended.lostClusters, .other = mended.lostBytes});
}

class ImageBackupPile : public Disks {
 public:
  ImageBackupPile(const DiskSettings& options, Listener& listener, const std::string& cutVolumesOf)
      : Disks(options.driveLetter, listener),
        folder_(options.images),
        cutVolumesOf_(cutVolumesOf),
        kind_(options.floppy >= 0 ? static_cast<platform::Floppy>(options.floppy)
                                  : platform::Floppy::k1440K) {}

  bool Insert(platform::Machine& machine, const DiskRequest& request, const std::string&) override {
    std::string image = Where(request.number);
    std::error_code error;
    fs::create_directories(folder_, error);
    if (!fs::exists(image, error) && !platform::FormatImage(image, kind_)) {
      Tell(Level::Error, {Topic::ImageNotWritten, image});
      return false;
    }
    // Told here in its own words: the control could only give a DOS error of its drive.
    uint16_t damage = 0;
    VolumesIn(image, &damage);
    if (damage != 0) {
      Tell(Level::Error, UnreadableNote(image, damage, request.number));
      return false;
    }
    MendForBackup(image, request.number, listener_);
    RemoveCutVolume(image, request.number);
    return machine.Insert(Letter(), platform::ImageDisk(image));
  }

  bool RemoveOlderVolume(int number) override {
    std::string image = Where(number);
    driver::ImageLook look(image);
    std::vector<std::string> entries = look.Names(0x17);
    if (entries.size() != 1 || look.Names(0) != entries) return false;
    if (!look.Delete(entries[0])) return false;
    Tell(Level::Info, {Topic::OlderVolumeRemoved, image + ": " + entries[0]});
    return true;
  }

  std::string Where(int number) const override {
    return (fs::path(folder_) / ("disk" + std::to_string(number) + ".img")).string();
  }

 private:
  void RemoveCutVolume(const std::string& image, int number) const {
    driver::ImageLook look(image);
    std::vector<platform::FindData> entries = look.Files(0x17);
    if (entries.size() != 1 || look.Names(0x17).size() != 1) return;
    const platform::FindData& found = entries[0];
    if (!IsCutVolume(found.name, found.size, cutVolumesOf_, number) || !look.Delete(found.name)) return;
    Tell(Level::Info, {.topic = Topic::CutVolumeRemoved, .path = image + ": " + found.name, .count = found.size});
  }

  std::string folder_;
  std::string cutVolumesOf_;
  platform::Floppy kind_;
};

class ImageReadDisks : public Disks {
 public:
  ImageReadDisks(const DiskSettings& options, const std::string& name, Listener& listener)
      : Disks(options.driveLetter, listener), source_(Source(options)) {
    std::vector<Damaged> damaged;
    ImageVolume highest;
    std::string highestImage;
    for (const std::string& image : ImagesToRead(options)) {
      uint16_t error = 0;
      for (const ImageVolume& volume : VolumesIn(image, &error)) {
        if (volume.base != name || !images_.emplace(volume.number, image).second) continue;
        files_[volume.number] = volume.file;
        if (volume.number > last_) {
          highest = volume;
          highestImage = image;
        }
        last_ = std::max(last_, volume.number);
      }
      if (error != 0) damaged.push_back({image, error});
    }
    // A damaged image is the disk its name gives, as a backup names them, when no image
    // that can be read holds that disk and the set's last disk is not before it (an older
    // set's image left behind); else which disk it holds is not known.
    int readable = last_;
    bool whole = readable > 0 && HoldsCatalogue(highestImage, highest.file);
    for (const Damaged& image : damaged) {
      int number = NumberByName(image.image);
      if (number > 0 && images_.count(number) == 0 && !(whole && number > readable) &&
          damaged_.emplace(number, image).second) {
        last_ = std::max(last_, number);
      } else {
        Tell(Level::Warning, UnreadableNote(image.image, image.error, 0));
      }
    }
    anyDamaged_ = !damaged.empty();
    const int read = last_;
    if (damaged_.count(read) == 0) {
      last_ = NewestSetLast(last_, [&](int number, keepsake::VolumeHeader* header) {
        auto image = images_.find(number);
        return image != images_.end() && ImageLook(image->second).ReadHead(files_[number], header, sizeof *header);
      });
    }
    if (last_ != read)
      Tell(Level::Warning, {.topic = Topic::OlderVolumesBeyond, .path = source_, .disk = last_,
                            .count = static_cast<uint64_t>(read)});
  }

  bool Insert(platform::Machine& machine, const DiskRequest& request, const std::string&) override {
    int number = request.last ? last_ : request.number;
    if (auto image = images_.find(number); image != images_.end())
      return machine.Insert(Letter(), platform::ImageDisk(image->second));
    std::optional<Note> why = Unreadable(number);
    Tell(Level::Error, why ? *why : Note{.topic = Topic::DiskMissing, .path = source_, .disk = number});
    return false;
  }

  // A damaged image whose disk is not known may be any disk that no other image holds.
  std::optional<Note> Unreadable(int number) const override {
    if (auto image = damaged_.find(number); image != damaged_.end())
      return UnreadableNote(image->second.image, image->second.error, number);
    if (anyDamaged_ && images_.count(number) == 0)
      return Note{.topic = Topic::DiskInNoReadableImage, .path = source_, .disk = number};
    return std::nullopt;
  }

  std::string Where(int number) const override {
    if (auto image = images_.find(number); image != images_.end()) return image->second;
    auto image = damaged_.find(number);
    return image == damaged_.end() ? "" : image->second.image;
  }

  int LastNumber() const override { return last_; }

 private:
  struct Damaged {
    std::string image;
    uint16_t error = 0;
  };

  std::string source_;
  std::map<int, std::string> images_;
  std::map<int, std::string> files_;  // the volume's name in each image's root
  std::map<int, Damaged> damaged_;  // by the disk each is by its name
  bool anyDamaged_ = false;
  int last_ = 0;
};

}  // namespace

bool IsImageName(const std::string& path) {
  std::string extension = fs::path(path).extension().string();
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension == ".img" || extension == ".ima";
}

std::vector<std::string> ImagesToRead(const DiskSettings& options) {
  if (options.images.empty()) return options.imageFiles;
  std::vector<std::string> images;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(options.images, error))
    if (entry.is_regular_file(error) && IsImageName(entry.path().string())) images.push_back(entry.path().string());
  std::sort(images.begin(), images.end());
  return images;
}

bool UsesImages(const DiskSettings& options) {
  return !options.images.empty() || !options.imageFiles.empty();
}

std::unique_ptr<Disks> MakeImageBackupDisks(const DiskSettings& options, Listener& listener,
                                            const std::string& cutVolumesOf) {
  return std::make_unique<ImageBackupPile>(options, listener, cutVolumesOf);
}

std::unique_ptr<Disks> MakeImageReadDisks(const DiskSettings& options, const std::string& name,
                                          Listener& listener) {
  return std::make_unique<ImageReadDisks>(options, name, listener);
}

void SettleOlderImages(const DiskSettings& options, bool overwrite, const std::string& name, int lastDisk,
                       Listener& listener) {
  bool left = false;
  for (const std::string& image : ImagesToRead(options)) {
    for (const ImageVolume& volume : VolumesIn(image)) {
      if (volume.base != name || volume.number <= lastDisk) continue;
      if (overwrite && ImageLook(image).Delete(volume.file))
        listener.Tell(Level::Info, {Topic::OlderVolumeRemoved, image + ": " + volume.file});
      else
        left = true;
    }
  }
  if (left) listener.Tell(Level::Warning, {.topic = Topic::OlderDisksLeft, .path = options.images, .disk = lastDisk});
}

void WarnUnreadableImages(const DiskSettings& options, int lastDisk, Listener& listener) {
  for (const std::string& image : ImagesToRead(options)) {
    int number = NumberByName(image);
    if (number > 0 && number <= lastDisk) continue;
    uint16_t damage = 0;
    VolumesIn(image, &damage);
    if (damage != 0) listener.Tell(Level::Warning, UnreadableNote(image, damage, number));
  }
}

bool FindImageSetName(const DiskSettings& options, std::string& name, Listener& listener) {
  std::set<std::string> names;
  std::vector<std::pair<std::string, uint16_t>> damaged;
  for (const std::string& image : ImagesToRead(options)) {
    uint16_t damage = 0;
    for (const ImageVolume& volume : VolumesIn(image, &damage)) names.insert(volume.base);
    if (damage != 0) damaged.emplace_back(image, damage);
  }
  // With no volume to name the set, the images that could not be read are why.
  if (names.empty())
    for (const auto& [image, damage] : damaged)
      listener.Tell(Level::Error, UnreadableNote(image, damage, NumberByName(image)));
  return OneSetName(names, Source(options), name, listener);
}

}  // namespace driver
