/*
 * Names a volume's place for reports and opens it through either the host file source or the image
 * file source.
 */
#include "app/volume_file.h"

#include <filesystem>

namespace app {

// A rawOffset of 5120 shows as sector 10.
std::string VolumePlace::Shown() const {
  if (raw) return path + ": sector " + std::to_string(rawOffset / 512);
  return entry.empty() ? path : path + ": " + entry;
}

std::string VolumePlace::Name() const {
  return entry.empty() ? std::filesystem::path(path).filename().string() : entry;
}

// Exactly one source is filled, as the accessors require.
VolumeFile::VolumeFile(const VolumePlace& place) {
  if (!place.entry.empty())
    image_.emplace(place.path, place.entry);
  else if (place.raw)
    host_.emplace(place.path, place.rawOffset, place.rawSize);
  else
    host_.emplace(place.path);
}

}  // namespace app
