/*
 * Sorts volume files into backup sets in two passes. FilesUnder and PlacesOf turn folders, files
 * and floppy images into a flat list of places, which GatherSets then opens one by one. Volumes
 * with a sound header found or join a set at once; those with a damaged header wait until all the
 * sound ones are placed, because they are matched by the disk numbers that the sets still lack.
 * What fits nowhere ends among the strays or the damaged images, so that no place given is dropped
 * silently.
 */
#include "app/salvage_sets.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>

#include "app/image_look.h"
#include "app/volume_file.h"
#include "format/volume_name.h"
#include "format/volume_scan.h"

namespace fs = std::filesystem;

namespace app {
namespace {

// The disk a volume with a damaged header holds: the one its first first record names;
// else, when it holds a record or a sound block at all, the one its name's extension names.
uint16_t DiskOfContents(keepsake::VolumeScan* scan, const VolumePlace& file) {
  // Returns 0 for "cannot tell", also when the file does not open. The caller lends the scan
  // state, and BeginScan starts it afresh for each file.
  VolumeFile volume(file);
  if (!volume.Open()) return 0;
  bool anything = false;
  keepsake::VolumeHeader header;
  keepsake::BeginScan(scan, volume.Source(), &header);
  std::vector<uint8_t> decoded(keepsake::kBlockSize);
  for (;;) {
    keepsake::ScanItem item;
    keepsake::ScanNext(scan, &item, decoded.data());
    if (item.kind == keepsake::ScanKind::kEnd) break;
    // The first record that begins a piece settles the number and ends the scan; other records and
    // blocks only show that the extension is worth believing.
    if (item.kind == keepsake::ScanKind::kRecord && item.record.Continuation == keepsake::kPieceBegins)
      return item.record.Entry.FirstRecordDisk;
    anything = anything || item.kind == keepsake::ScanKind::kRecord || item.kind == keepsake::ScanKind::kBlock;
  }
  std::string extension = fs::path(file.Name()).extension().string();
  return anything && extension.size() > 1 ? keepsake::DiskNumberFromExtension(extension.c_str()) : 0;
}

}  // namespace

std::vector<std::string> FilesUnder(const std::string& folder) {
  std::vector<std::string> files;
  std::error_code error;
  // An error in the walk ends it and keeps the files found so far, while an error on one entry,
  // held in entryError, skips just that entry.
  for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::error_code entryError;
    if (it->is_regular_file(entryError)) files.push_back(it->path().string());
  }
  // Directory order is unspecified. Sorting makes it repeatable which of two copies is met first,
  // and so which one GatherSets takes as the duplicate.
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<VolumePlace> PlacesOf(const std::vector<std::string>& files, const std::vector<std::string>& images,
                                  std::vector<DamagedImage>* damaged) {
  std::vector<VolumePlace> places;
  for (const std::string& file : files) places.push_back({file, ""});
  for (const std::string& image : images) {
    ImageLook look(image);
    uint16_t error = 0;
    for (const platform::FindData& file : look.Files(platform::kAttrHidden | platform::kAttrSystem, &error))
      places.push_back({image, file.name});
    if (error != 0) damaged->push_back({image, error});
  }
  return places;
}

Gathered GatherSets(const std::vector<VolumePlace>& files, std::vector<DamagedImage> damagedImages) {
  Gathered gathered;
  gathered.damagedImages = std::move(damagedImages);
  std::map<keepsake::SetIdentity, FoundSet> sets;
  std::vector<FoundVolume> damaged;
  for (const VolumePlace& file : files) {
    FoundVolume found;
    found.place = file;
    found.file = file.Shown();
    VolumeFile volume(file);
    if (volume.DosError() != 0) {
      gathered.damagedImages.push_back({found.file, volume.DosError()});
      continue;
    }
    keepsake::VolumeReader reader;
    found.verdict = volume.Open() ? keepsake::ReadVolumeHeader(&reader, volume.Source(), &found.header)
                                  : keepsake::HeaderVerdict::kReadFailed;
    if (found.verdict != keepsake::HeaderVerdict::kSound) {
      damaged.push_back(found);
      continue;
    }
    found.number = found.header.VolumeNumber;
    FoundSet& set = sets[keepsake::IdentityOf(found.header)];
    // An empty name marks a set that the lookup above has just created.
    if (set.name.empty()) {
      set.identity = keepsake::IdentityOf(found.header);
      set.name = fs::path(file.Name()).stem().string();
    }
    // emplace never replaces, so the first volume of a number stays and later ones become
    // duplicates.
    if (!set.volumes.emplace(found.number, found).second) set.duplicates.push_back(found);
  }
  auto scan = std::make_unique<keepsake::VolumeScan>();
  for (FoundVolume& found : damaged) {
    // Fewer than 140 bytes, or unreadable: nothing of a set to read.
    if (found.verdict == keepsake::HeaderVerdict::kCut || found.verdict == keepsake::HeaderVerdict::kReadFailed) {
      gathered.strays.push_back(found);
      continue;
    }
    found.number = DiskOfContents(scan.get(), found.place);
    FoundSet* home = nullptr;
    int homes = 0;
    // With disk 3 in hand, a set holding 1 and 2 is a home and one holding 1 to 3 is not. Two
    // homes leave the choice open, so the file becomes a stray. A volume placed here fills its
    // number for the damaged files after it.
    for (auto& [identity, set] : sets) {
      if (found.number != 0 && set.volumes.count(found.number) == 0) {
        home = &set;
        ++homes;
      }
    }
    if (homes == 1)
      home->volumes.emplace(found.number, found);
    else
      gathered.strays.push_back(found);
  }
  for (auto& [identity, set] : sets) gathered.sets.push_back(std::move(set));
  return gathered;
}

}  // namespace app
