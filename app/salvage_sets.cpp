#include "app/salvage_sets.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>
#include <filesystem>
#include <memory>
#include <system_error>

#include "app/volume_file.h"
#include "driver/image_look.h"
#include "format/catalogue.h"
#include "format/volume_name.h"
#include "inspect/volume_scan.h"
#include "platform/media/fat.h"

namespace fs = std::filesystem;

namespace app {
namespace {

enum Witness { kHeader, kName, kPlace, kRecords };

// The disk a volume's first plausible first record names; 0 when none. *anything is set when
// the volume holds a record or a sound block at all.
uint16_t DiskOfRecords(keepsake::VolumeScan* scan, const VolumePlace& file, bool* anything) {
  *anything = false;
  VolumeFile volume(file);
  if (!volume.Open()) return 0;
  keepsake::VolumeHeader header;
  keepsake::BeginScan(scan, volume.Source(), &header);
  scan->volumeNumber = 0;  // the header's number is what is in question
  std::vector<uint8_t> decoded(keepsake::kBlockSize);
  for (;;) {
    keepsake::ScanItem item;
    keepsake::ScanNext(scan, &item, decoded.data());
    if (item.kind == keepsake::ScanKind::kEnd) return 0;
    if (item.kind == keepsake::ScanKind::kRecord && item.record.Continuation == keepsake::kPieceBegins) {
      *anything = true;
      return item.record.Entry.FirstRecordDisk;
    }
    *anything = *anything || item.kind == keepsake::ScanKind::kRecord || item.kind == keepsake::ScanKind::kBlock;
  }
}

// The number of an all-digit tail of text from at on; 0 when there is none.
uint16_t DigitsFrom(const std::string& text, size_t at) {
  if (at >= text.size() || text.find_first_not_of("0123456789", at) != std::string::npos) return 0;
  return keepsake::DiskNumberFromExtension(text.c_str() + at);
}

uint16_t DiskOfName(const VolumePlace& file) {
  const std::string extension = fs::path(file.Name()).extension().string();
  return DigitsFrom(extension, 1);
}

// diskN: the pile's folder of a host file, the image's name of a file in an image.
uint16_t DiskOfPlace(const VolumePlace& file) {
  fs::path place = fs::path(file.path);
  std::string name = file.entry.empty() ? place.parent_path().filename().string() : place.stem().string();
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name.rfind("disk", 0) == 0 ? DigitsFrom(name, 4) : 0;
}

// True when the witnesses that speak all name one disk, and more than one speaks.
bool Agreed(const FoundVolume& found) {
  uint16_t named = 0;
  int speaking = 0;
  for (uint16_t disk : found.witnesses) {
    if (disk == 0) continue;
    if (named != 0 && disk != named) return false;
    named = disk;
    ++speaking;
  }
  return speaking > 1;
}

// The disk that most witnesses name; on a tie, of those that taken does not hold; 0 when
// still tied.
uint16_t Verdict(const FoundVolume& found, const std::map<uint16_t, FoundVolume>& taken) {
  for (bool strike : {false, true}) {
    std::map<uint16_t, int> votes;
    for (uint16_t disk : found.witnesses)
      if (disk != 0 && (!strike || taken.count(disk) == 0)) ++votes[disk];
    uint16_t best = 0;
    int most = 0, atMost = 0;
    for (auto [disk, count] : votes) {
      if (count > most) best = disk, most = count, atMost = 0;
      if (count == most) ++atMost;
    }
    if (atMost == 1) return best;
  }
  return 0;
}

constexpr uint32_t kSectorBytes = 512;

// Whether the bytes at offset of the volume are an end-of-volume marker; the source is put
// back where the scan's reader left it.
bool MarkerAt(keepsake::VolumeScan* scan, uint32_t offset) {
  const keepsake::ByteSource& source = scan->reader.source;
  int16_t word = 0;
  bool marker = source.seek(source.context, offset) &&
                source.read(source.context, &word, sizeof word) == sizeof word && word == keepsake::kEndOfVolumeMarker;
  return source.seek(source.context, scan->reader.offset) && marker;
}

// How many of the raw bytes at place are the volume: up to its catalogue's end when its
// header is sound and names one, else up to the end of the last item the scan trusts (an
// end-of-volume marker ends it where the bytes go on): the free space behind a volume is
// none of it. 0 when nothing there is a volume's.
uint32_t RawExtent(keepsake::VolumeScan* scan, const VolumePlace& place) {
  VolumeFile volume(place);
  if (!volume.Open()) return 0;
  keepsake::VolumeHeader header;
  const bool sound = keepsake::BeginScan(scan, volume.Source(), &header) == keepsake::HeaderVerdict::kSound;
  if (sound && header.CatalogueOffset >= static_cast<int32_t>(keepsake::kFirstPieceOffset)) {
    uint64_t end = uint64_t{static_cast<uint32_t>(header.CatalogueOffset)} + keepsake::CatalogueSize(header.FileCount);
    return static_cast<uint32_t>(std::min<uint64_t>(end, place.rawSize));
  }
  uint32_t end = sound ? keepsake::kVolumeHeaderSize : 0;
  std::vector<uint8_t> decoded(keepsake::kBlockSize);
  for (;;) {
    keepsake::ScanItem item;
    keepsake::ScanNext(scan, &item, decoded.data());
    if (item.kind == keepsake::ScanKind::kEnd || item.kind == keepsake::ScanKind::kCatalogue) return end;
    if (item.kind == keepsake::ScanKind::kLost) {
      if (MarkerAt(scan, item.offset)) return item.offset + keepsake::kMarkerSize;
      continue;
    }
    end = item.offset + item.size;
    if (item.kind == keepsake::ScanKind::kEndOfVolume) return end;
  }
}

// The volumes in the raw sectors of an image of size bytes: one from each sector that
// begins as a volume header does, up to the next; with none and nothing in the image's root
// (rootless), one from the data area of the floppy kind of the image's size.
std::vector<VolumePlace> RawVolumes(keepsake::VolumeScan* scan, const std::string& image, uint32_t size,
                                    bool rootless) {
  VolumeFile whole({image, "", true, 0, size});
  keepsake::ByteSource source = whole.Source();
  std::vector<uint64_t> starts;
  for (uint32_t at = 0; at + keepsake::kVolumeHeaderSize <= size; at += kSectorBytes) {
    uint16_t magic[2] = {};
    if (source.seek(source.context, at) && source.read(source.context, magic, sizeof magic) == sizeof magic &&
        magic[0] == keepsake::kMagic1 && magic[1] == keepsake::kMagic2)
      starts.push_back(at);
  }
  if (starts.empty() && rootless)
    if (uint64_t data = platform::fat::FloppyDataOffset(size); data != 0) starts.push_back(data);
  std::vector<VolumePlace> places;
  for (size_t i = 0; i < starts.size(); ++i) {
    VolumePlace place{image, "", true, starts[i], 0};
    place.rawSize = static_cast<uint32_t>((i + 1 < starts.size() ? starts[i + 1] : size) - starts[i]);
    place.rawSize = RawExtent(scan, place);
    if (place.rawSize > 0) places.push_back(place);
  }
  return places;
}

// Whether any of places holds a volume whose header is sound.
bool AnySound(const std::vector<VolumePlace>& places) {
  return std::any_of(places.begin(), places.end(), [](const VolumePlace& place) {
    VolumeFile volume(place);
    keepsake::VolumeReader reader;
    keepsake::VolumeHeader header;
    return volume.Open() && keepsake::ReadVolumeHeader(&reader, volume.Source(), &header) == keepsake::HeaderVerdict::kSound;
  });
}

// Sets that differ at most in FileCount and TotalSize: the same backup by SessionId and
// creation date and time.
bool Kin(const keepsake::SetIdentity& a, const keepsake::SetIdentity& b) {
  keepsake::SetIdentity x = a;
  x.fileCount = b.fileCount;
  x.totalSize = b.totalSize;
  return !(x < b) && !(b < x);
}

// The first plausible record of volume number; false when it holds none.
bool FirstRecordOf(keepsake::VolumeScan* scan, const VolumePlace& place, uint16_t number, keepsake::FileRecord* record) {
  VolumeFile volume(place);
  if (!volume.Open()) return false;
  keepsake::VolumeHeader header;
  keepsake::BeginScan(scan, volume.Source(), &header);
  scan->volumeNumber = number;
  std::vector<uint8_t> decoded(keepsake::kBlockSize);
  for (;;) {
    keepsake::ScanItem item;
    keepsake::ScanNext(scan, &item, decoded.data());
    if (item.kind == keepsake::ScanKind::kEnd || item.kind == keepsake::ScanKind::kCatalogue) return false;
    if (item.kind == keepsake::ScanKind::kRecord) {
      *record = item.record;
      return true;
    }
  }
}

// Whether a plausible first record of path and size stands at offset of volume number.
bool FirstRecordAt(const FoundVolume& found, uint16_t number, int32_t offset, const keepsake::FileEntry& wanted) {
  VolumeFile volume(found.place);
  keepsake::VolumeReader reader;
  keepsake::VolumeHeader header;
  if (!volume.Open()) return false;
  keepsake::ReadVolumeHeader(&reader, volume.Source(), &header);
  if (keepsake::SeekToRecord(&reader, offset) != keepsake::VolumeDamage::kNone) return false;
  keepsake::VolumeItem item;
  std::vector<uint8_t> buffer(keepsake::kLargestRead);
  keepsake::ReadItem(&reader, &item, buffer.data());
  const keepsake::FileEntry& entry = item.record.Entry;
  return item.kind == keepsake::ItemKind::kFileRecord && item.record.Continuation == keepsake::kPieceBegins &&
         keepsake::IsPlausibleRecord(item.record, static_cast<uint32_t>(offset), number) &&
         std::strcmp(entry.Path, wanted.Path) == 0 && entry.Size == wanted.Size;
}

// The catalogue of found read as identity's: its FileCount entries, when they run to the
// volume's end and their sizes add up to its TotalSize; empty otherwise.
std::vector<keepsake::FileEntry> ProvingCatalogue(const FoundVolume& found, const keepsake::SetIdentity& identity) {
  VolumeFile volume(found.place);
  keepsake::VolumeReader reader;
  keepsake::VolumeHeader header;
  if (found.header.CatalogueOffset == 0 || !volume.Open()) return {};
  keepsake::ByteSource source = volume.Source();
  keepsake::ReadVolumeHeader(&reader, source, &header);
  const uint64_t end = uint64_t{static_cast<uint32_t>(header.CatalogueOffset)} + keepsake::CatalogueSize(identity.fileCount);
  if (end != source.size(source.context) || keepsake::OpenCatalogue(&reader, identity.fileCount) != keepsake::VolumeDamage::kNone)
    return {};
  std::vector<keepsake::FileEntry> entries(identity.fileCount);
  int64_t sum = 0;
  for (keepsake::FileEntry& entry : entries) {
    keepsake::VolumeDamage damage = keepsake::ReadCatalogueEntry(&reader, &entry);
    if (damage != keepsake::VolumeDamage::kNone && damage != keepsake::VolumeDamage::kEntryWithoutPiece) return {};
    sum += entry.Size;
  }
  if (sum != identity.totalSize) return {};
  return entries;
}

// Whether the first record of volume number links it to home: it continues a file whose
// first record home's volume holds, or it begins a file that home's proving catalogue names.
bool LinksTo(keepsake::VolumeScan* scan, const FoundVolume& found, uint16_t number, const FoundSet& home,
             const std::vector<keepsake::FileEntry>& catalogue) {
  keepsake::FileRecord record;
  if (!FirstRecordOf(scan, found.place, number, &record)) return false;
  const keepsake::FileEntry& entry = record.Entry;
  if (record.Continuation == keepsake::kPieceContinues) {
    auto first = home.volumes.find(entry.FirstRecordDisk);
    return first != home.volumes.end() && FirstRecordAt(first->second, first->first, entry.FirstRecordOffset, entry);
  }
  return std::any_of(catalogue.begin(), catalogue.end(), [&entry](const keepsake::FileEntry& listed) {
    return keepsake::KeyOf(listed) == keepsake::KeyOf(entry) && std::strcmp(listed.Path, entry.Path) == 0;
  });
}

// Joins kin sets (sets.begin() up to end, every one kin to the first) into the one whose
// identity a catalogue proves, else the one of the most volumes: each volume of the others
// whose disk is free there and whose records link to it.
void JoinKin(keepsake::VolumeScan* scan, std::vector<FoundSet*> kin) {
  FoundSet* home = nullptr;
  std::vector<keepsake::FileEntry> catalogue;
  int proven = 0;
  for (FoundSet* set : kin) {
    std::vector<keepsake::FileEntry> entries;
    for (FoundSet* holder : kin)
      for (const auto& [number, volume] : holder->volumes)
        if (entries.empty()) entries = ProvingCatalogue(volume, set->identity);
    if (entries.empty()) continue;
    ++proven;
    home = set;
    catalogue = entries;
  }
  if (proven != 1) {
    home = nullptr;
    catalogue.clear();
    size_t most = 0;
    int atMost = 0;
    for (FoundSet* set : kin) {
      if (set->volumes.size() > most) home = set, most = set->volumes.size(), atMost = 0;
      if (set->volumes.size() == most) ++atMost;
    }
    if (atMost != 1) return;
  }
  for (FoundSet* set : kin) {
    if (set == home) continue;
    for (auto at = set->volumes.begin(); at != set->volumes.end();) {
      if (home->volumes.count(at->first) != 0 || !LinksTo(scan, at->second, at->first, *home, catalogue)) {
        ++at;
        continue;
      }
      at->second.identityDamaged = true;
      home->volumes.insert(*at);
      at = set->volumes.erase(at);
    }
  }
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
  auto scan = std::make_unique<keepsake::VolumeScan>();
  for (const std::string& image : images) {
    std::vector<VolumePlace> inImage;
    uint16_t error = 0;
    for (const platform::FindData& file :
         driver::ImageLook(image).Files(platform::kAttrHidden | platform::kAttrSystem, &error))
      inImage.push_back({image, file.name});
    if (error != 0) damaged->push_back({image, error});
    for (const VolumePlace& place : inImage)
      if (VolumeFile(place).ReadsPastDos()) damaged->push_back({place.Shown(), 0, ImageRead::kRawClusters});
    // What DOS cannot find (a boot sector, a FAT or an entry gone) may still lie in the
    // image's sectors, in a row as on a freshly formatted disk.
    std::error_code sizeError;
    uintmax_t size = fs::file_size(image, sizeError);
    if (!sizeError && !AnySound(inImage)) {
      std::vector<VolumePlace> raw = RawVolumes(scan.get(), image, size > INT32_MAX ? INT32_MAX : static_cast<uint32_t>(size), inImage.empty());
      if (!raw.empty() && error != 0) damaged->back().read = ImageRead::kRawSectors;
      else if (!raw.empty()) damaged->push_back({image, 0, ImageRead::kRawSectors});
      inImage.insert(inImage.end(), raw.begin(), raw.end());
    }
    places.insert(places.end(), inImage.begin(), inImage.end());
  }
  return places;
}

Gathered GatherSets(const std::vector<VolumePlace>& files, std::vector<DamagedImage> damagedImages) {
  Gathered gathered;
  gathered.damagedImages = std::move(damagedImages);
  std::map<keepsake::SetIdentity, FoundSet> sets;
  std::vector<FoundVolume> damaged, doubted;
  auto scan = std::make_unique<keepsake::VolumeScan>();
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
    found.witnesses[kName] = DiskOfName(file);
    found.witnesses[kPlace] = DiskOfPlace(file);
    if (found.verdict != keepsake::HeaderVerdict::kSound) {
      damaged.push_back(found);
      continue;
    }
    found.witnesses[kHeader] = found.header.VolumeNumber;
    FoundSet& set = sets[keepsake::IdentityOf(found.header)];
    if (set.name.empty()) {
      set.identity = keepsake::IdentityOf(found.header);
      set.name = fs::path(file.Name()).stem().string();
    }
    if (!Agreed(found)) {
      doubted.push_back(found);
      continue;
    }
    found.number = found.header.VolumeNumber;
    if (!set.volumes.emplace(found.number, found).second) set.duplicates.push_back(found);
  }
  // Volumes whose header stands alone or is contradicted: their records speak too. Those
  // still split are judged last, against the disks that the others hold.
  std::vector<FoundVolume> split;
  for (FoundVolume& found : doubted) {
    bool anything = false;
    found.witnesses[kRecords] = DiskOfRecords(scan.get(), found.place, &anything);
    if (!Agreed(found) && std::count(std::begin(found.witnesses), std::end(found.witnesses), 0) != 3) {
      split.push_back(found);
      continue;
    }
    found.number = found.header.VolumeNumber;
    FoundSet& set = sets[keepsake::IdentityOf(found.header)];
    if (!set.volumes.emplace(found.number, found).second) set.duplicates.push_back(found);
  }
  for (FoundVolume& found : split) {
    FoundSet& set = sets[keepsake::IdentityOf(found.header)];
    found.number = Verdict(found, set.volumes);
    found.disputed = found.number == 0;
    if (found.disputed) gathered.strays.push_back(found);
    else if (!set.volumes.emplace(found.number, found).second) set.duplicates.push_back(found);
  }
  // Kin sets stand side by side in the map, ordered by identity.
  for (auto at = sets.begin(); at != sets.end();) {
    std::vector<FoundSet*> kin;
    for (auto next = at; next != sets.end() && Kin(next->first, at->first); ++next) kin.push_back(&next->second);
    if (kin.size() > 1) JoinKin(scan.get(), kin);
    std::advance(at, static_cast<std::ptrdiff_t>(kin.size()));
  }
  for (FoundVolume& found : damaged) {
    // Fewer than 140 bytes, or unreadable: nothing of a set to read.
    if (found.verdict == keepsake::HeaderVerdict::kCut || found.verdict == keepsake::HeaderVerdict::kReadFailed) {
      gathered.strays.push_back(found);
      continue;
    }
    bool anything = false;
    found.witnesses[kRecords] = DiskOfRecords(scan.get(), found.place, &anything);
    found.number = anything ? Verdict(found, {}) : 0;
    FoundSet* home = nullptr;
    int homes = 0;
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
  for (auto& [identity, set] : sets)
    if (!set.volumes.empty()) gathered.sets.push_back(std::move(set));
  return gathered;
}

}  // namespace app
