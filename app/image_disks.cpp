// Disks as floppy image files: a pile formatted on demand, and images read in any order.
#include "app/image_disks.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "app/image_look.h"
#include "app/messages.h"
#include "platform/platform.h"

namespace fs = std::filesystem;

namespace app {
namespace {

// The volumes in an image's root: base name and number.
std::vector<std::pair<std::string, int>> VolumesIn(const std::string& image) {
  std::vector<std::pair<std::string, int>> volumes;
  ImageLook look(image);
  // Mask 0 asks for ordinary files only, so DOS passes over folders and hidden or system files.
  for (const std::string& file : look.Names(0)) {
    std::string base;
    if (int number = VolumeNumberOf(file, base)) volumes.emplace_back(base, number);
  }
  return volumes;
}

// Where the images come from, for messages.
std::string Source(const DiskOptions& options) {
  if (!options.images.empty()) return options.images;
  std::string all;
  for (const std::string& image : options.imageFiles) all += (all.empty() ? "" : ", ") + image;
  return all;
}

// Gives each disk number a fixed image name and makes the image when it is asked for and missing;
// kind_ matters for missing images alone, as an existing one keeps its own format.
class ImageBackupPile : public Disks {
 public:
  // A negative floppy means that no kind was chosen, and 1.44M is taken.
  explicit ImageBackupPile(const DiskOptions& options)
      : Disks(options.driveLetter),
        folder_(options.images),
        kind_(options.floppy >= 0 ? static_cast<platform::Floppy>(options.floppy)
                                  : platform::Floppy::k1440K) {}

  bool Insert(platform::Machine& machine, const DiskRequest& request, const std::string&) override {
    std::string image = Where(request.number);
    std::error_code error;
    fs::create_directories(folder_, error);
    if (!fs::exists(image, error) && !platform::FormatImage(image, kind_)) {
      SayError(Fill(Msg::ImageNotWritten, {image}));
      return false;
    }
    return machine.Insert(Letter(), platform::ImageDisk(image));
  }

  bool RemoveOlderVolume(int number) override {
    std::string image = Where(number);
    ImageLook look(image);
    // 0x17 adds read-only, hidden, system and folder entries to the search. The image must hold
    // one entry in all, and the search with mask 0 must find the same one, so a hidden file or a
    // folder beside the volume, or in its place, stops the removal.
    std::vector<std::string> entries = look.Names(0x17);
    if (entries.size() != 1 || look.Names(0) != entries) return false;
    if (!look.Delete(entries[0])) return false;
    Say(Fill(Msg::StaleRemoved, {image + ": " + entries[0]}));
    return true;
  }

  std::string Where(int number) const override {
    return (fs::path(folder_) / ("disk" + std::to_string(number) + ".img")).string();
  }

 private:
  std::string folder_;
  platform::Floppy kind_;
};

// Sorts the images by the volumes inside them once, in the constructor; Insert and Where then only
// look up the number.
class ImageReadDisks : public Disks {
 public:
  ImageReadDisks(const DiskOptions& options, const std::string& name)
      : Disks(options.driveLetter), source_(Source(options)) {
    // emplace keeps the first image found for a number, so a second copy of disk 2 is ignored.
    // Images holding volumes 3, 1 and 2 of the set give last_ 3, whatever their file names.
    for (const std::string& image : ImagesToRead(options))
      for (const auto& [base, number] : VolumesIn(image))
        if (base == name && images_.emplace(number, image).second) last_ = std::max(last_, number);
  }

  bool Insert(platform::Machine& machine, const DiskRequest& request, const std::string&) override {
    // With no volume of the set found, last_ is 0, a number the map never holds, so the request
    // ends in the message below.
    int number = request.last ? last_ : request.number;
    std::string image = Where(number);
    if (image.empty()) {
      SayError(Fill(Msg::DiskMissing, {std::to_string(number), source_}));
      return false;
    }
    return machine.Insert(Letter(), platform::ImageDisk(image));
  }

  std::string Where(int number) const override {
    auto image = images_.find(number);
    return image == images_.end() ? "" : image->second;
  }

  int LastNumber() const override { return last_; }

 private:
  std::string source_;
  std::map<int, std::string> images_;
  int last_ = 0;
};

}  // namespace

bool IsImageName(const std::string& path) {
  std::string extension = fs::path(path).extension().string();
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension == ".img" || extension == ".ima";
}

std::vector<std::string> ImagesToRead(const DiskOptions& options) {
  if (options.images.empty()) return options.imageFiles;
  std::vector<std::string> images;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(options.images, error))
    if (entry.is_regular_file(error) && IsImageName(entry.path().string())) images.push_back(entry.path().string());
  // Directory order is unspecified; sorting makes it repeatable which image wins when two hold the
  // same volume.
  std::sort(images.begin(), images.end());
  return images;
}

std::optional<int> TakeImagesOption(Options& options, const std::vector<std::string>& values) {
  if (values.empty()) return std::nullopt;
  std::error_code error;
  // A backup's folder may still be missing, as Insert makes it. For reading, a single value that
  // is no folder goes on to the loop below as an image file.
  if (values.size() == 1 && (options.command == Command::Backup || fs::is_directory(values[0], error))) {
    options.disks.images = values[0];
    return std::nullopt;
  }
  if (options.command == Command::Backup) {
    SayError(Text(Msg::ImagesOneFolder));
    return 2;
  }
  for (const std::string& image : values) {
    if (!fs::is_regular_file(image, error)) {
      SayError(Fill(Msg::NoSuchPath, {image}));
      return 2;
    }
  }
  // Set only after every value passed, so a usage error leaves the options as they were.
  options.disks.imageFiles = values;
  return std::nullopt;
}

bool UsesImages(const DiskOptions& options) {
  return !options.images.empty() || !options.imageFiles.empty();
}

std::unique_ptr<Disks> MakeImageBackupDisks(const DiskOptions& options) {
  return std::make_unique<ImageBackupPile>(options);
}

std::unique_ptr<Disks> MakeImageReadDisks(const DiskOptions& options, const std::string& name) {
  return std::make_unique<ImageReadDisks>(options, name);
}

void SettleOlderImages(const Options& options, const std::string& name, int lastDisk) {
  const std::string& folder = options.disks.images;
  bool left = false;
  for (const std::string& image : ImagesToRead(options.disks)) {
    for (const auto& [base, number] : VolumesIn(image)) {
      if (base != name || number <= lastDisk) continue;
      // Adding 1000 and dropping the first digit pads to three: 12 gives 1012, then 012. This
      // holds for numbers up to 999.
      std::string volume = base + "." + std::to_string(1000 + number).substr(1);
      // A removal that fails counts as left too, so the warning below covers it.
      if (options.overwrite && ImageLook(image).Delete(volume))
        Say(Fill(Msg::StaleRemoved, {image + ": " + volume}));
      else
        left = true;
    }
  }
  if (left) SayWarning(Fill(Msg::StaleDisks, {folder, std::to_string(lastDisk)}));
}

bool FindImageSetName(const DiskOptions& options, std::string& name) {
  std::set<std::string> names;
  for (const std::string& image : ImagesToRead(options))
    for (const auto& [base, number] : VolumesIn(image)) names.insert(base);
  return OneSetName(names, Source(options), name);
}

}  // namespace app
