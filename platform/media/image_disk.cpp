// image_disk.cpp: files, searches and free space on an image disk; the image kind's table.
#include "platform/media/image_disk.h"

#include <algorithm>
#include <fstream>

#include "platform/dos/files.h"
#include "platform/media/space.h"
#include "platform/state.h"

namespace platform {

namespace {

constexpr uint8_t kSelectingBits = kAttrHidden | kAttrSystem | kAttrDirectory;

// A DOS path on an image disk: its drive, the folders to walk and the last name.
struct ImagePath {
  uint16_t error = 0;
  char letter = 0;
  std::shared_ptr<ImageMedium> medium;
  fat::Volume* volume = nullptr;
  std::vector<std::string> folders;
  std::string name;
};

// Resolves a path on a drive that holds an image disk.
ImagePath Resolve(const char* text) {
  ImagePath path;
  std::string rest = text ? text : "";
  std::shared_ptr<Medium> medium;
  path.error = MediumOfPath(text, &medium, &path.letter);
  if (rest.size() >= 2 && rest[1] == ':') rest.erase(0, 2);
  if (path.error) return path;
  if (medium->methods != &kImageMethods) {
    path.error = kErrNotReady;
    return path;
  }
  path.medium = std::static_pointer_cast<ImageMedium>(std::move(medium));
  path.volume = path.medium->volume.get();
  if (!path.volume) {
    path.error = path.medium->imageError;
    return path;
  }
  if (rest.empty() || (rest[0] != '\\' && rest[0] != '/'))
    rest = Current().drives[path.letter - 'A'].currentDirectory + "\\" + rest;
  std::vector<std::string> parts{""};
  for (char c : rest) {
    if (c == '\\' || c == '/')
      parts.emplace_back();
    else
      parts.back() += c;
  }
  std::string last = parts.back();
  parts.pop_back();
  if (last == "." || last == "..") {
    parts.push_back(last);
    last.clear();
  }
  for (const std::string& part : parts) {
    if (part.empty() || part == ".") continue;
    if (part != "..") {
      path.folders.push_back(part);
    } else if (path.folders.empty()) {
      path.error = kErrPathNotFound;
      return path;
    } else {
      path.folders.pop_back();
    }
  }
  path.name = last;
  return path;
}

// The entry that a path to a file names, in the folder it lies in.
struct Target {
  uint16_t error = 0;
  bool exists = false;
  fat::Entry entry;
};

Target FindTarget(const ImagePath& path) {
  Target target;
  uint32_t folder = 0;
  if ((target.error = fat::WalkFolders(*path.volume, path.folders, &folder))) return target;
  fat::ShortName name;
  if (path.name.empty()) {
    target.error = kErrAccessDenied;  // the folder itself
    return target;
  }
  if (!fat::MakeShortName(path.name, false, &name)) {
    target.error = kErrPathNotFound;
    return target;
  }
  uint16_t error = fat::FindEntry(*path.volume, folder, name, &target.entry);
  target.exists = error == 0;
  if (error == kErrFileNotFound) {
    target.entry = fat::Entry{};
    target.entry.name = name;
    target.entry.folder = folder;
  } else {
    target.error = error;
  }
  return target;
}

FileIdentity IdentityOf(const Medium& medium, const fat::Entry& entry) {
  return FileIdentity{medium.disk.image, entry.folder, entry.index};
}

// Whether an existing entry may be opened as asked or removed.
uint16_t CheckExisting(const fat::Entry& entry, bool changing) {
  if (entry.IsFolder() || entry.IsLabel()) return kErrAccessDenied;
  if (changing && (entry.attributes & kAttrReadOnly)) return kErrAccessDenied;
  return 0;
}

uint16_t CheckChangeable(const fat::Volume& volume) {
  if (!volume.writable) return kErrWriteProtected;
  if (volume.crossLinked) return kErrGeneralFailure;
  return 0;
}

// The clock now, as folder entries keep it.
fat::Stamp Now() {
  int64_t milliseconds = NowMilliseconds();
  fat::Stamp now;
  PackDosDateTime(milliseconds / 1000, &now.date, &now.time);
  now.tenMs = static_cast<uint8_t>((milliseconds % 2000 + 2000) % 2000 / 10);
  return now;
}

// A new entry: created, written and accessed now.
void StampCreated(fat::Entry* entry) {
  fat::Stamp now = Now();
  entry->created = now;
  entry->date = entry->accessed = now.date;
  entry->time = now.time;
}

// A write's stamp: the last write as given (the time of the write unless a date was set),
// the last access on the day the write happens. Reads leave the entry as it is, so a disk
// that is only read is never changed.
void StampWritten(fat::Entry* entry, uint16_t date, uint16_t time) {
  entry->date = date;
  entry->time = time;
  entry->accessed = Now().date;
}

// An open file of an image disk.
struct ImageFile : MediumFile {
  fat::File file;
  // Opened for reading with a broken chain: its clusters before the break are read, and a
  // read that reaches the break gives this error, as DOS meets it only when reading there.
  uint16_t broken = 0;
};

ImageFile& ImageFileOf(const OpenFile& file) { return static_cast<ImageFile&>(*file.own); }

// An entry named on an image disk, and the path that named it.
struct ImageEntry : NamedEntry {
  ImagePath path;
  Target target;
};

// The mounted volume of a handle's drive: the disk in it now, which may be the same image
// inserted again.
fat::Volume* VolumeOf(const OpenFile& file, std::shared_ptr<Medium>* medium) {
  if (MediumOf(file.letter, medium) != 0 || (*medium)->methods != &kImageMethods) return nullptr;
  return static_cast<ImageMedium&>(**medium).volume.get();
}

// The break's error when a read of n bytes at the file's position reaches past the
// clusters before its chain's break; 0 otherwise.
uint16_t ReadsBeyondBreak(const fat::Volume& volume, const OpenFile& file, uint16_t n) {
  const ImageFile& image = ImageFileOf(file);
  if (image.broken == 0) return 0;
  uint64_t end = std::min<uint64_t>(uint64_t{static_cast<uint32_t>(file.position)} + n, image.file.entry.size);
  return end > image.file.chain.size() * uint64_t{volume.layout.ClusterBytes()} ? image.broken : 0;
}

void Mount(ImageMedium& medium) {
  std::unique_ptr<fat::Volume> volume;
  medium.imageError = fat::Mount(medium.disk.image, &volume);
  if (medium.imageError) return;
  const fat::Layout& layout = volume->layout;
  medium.disk.geometry = {layout.bytesPerSector, layout.sectorsPerCluster, layout.clusters};
  std::vector<fat::Entry> root;
  if (fat::ReadFolder(*volume, 0, &root) == 0)
    for (const fat::Entry& entry : root)
      if (entry.IsLabel()) {
        medium.disk.label = fat::DisplayName(entry.name, true);
        break;
      }
  medium.volume = std::move(volume);
}

uint16_t Name(const char* text, Access access, std::unique_ptr<NamedEntry>* named) {
  auto entry = std::make_unique<ImageEntry>();
  entry->path = Resolve(text);
  if (entry->path.error) return entry->path.error;
  entry->target = FindTarget(entry->path);
  if (entry->target.error) return entry->target.error;
  entry->exists = entry->target.exists;
  if (entry->exists) {
    if (uint16_t error = CheckExisting(entry->target.entry, access != Access::kRead)) return error;
    entry->identity = IdentityOf(*entry->path.medium, entry->target.entry);
  }
  *named = std::move(entry);
  return 0;
}

uint16_t Open(NamedEntry& named, Access access, OpenFile* file) {
  const ImageEntry& found = static_cast<ImageEntry&>(named);
  const ImagePath& path = found.path;
  const Target& target = found.target;
  bool create = access == Access::kCreate;
  fat::Volume& volume = *path.volume;
  if (access != Access::kRead)
    if (uint16_t error = CheckChangeable(volume)) return error;

  auto image = std::make_unique<ImageFile>();
  if (target.exists && access == Access::kRead)
    fat::LoadFileAsFar(volume, target.entry, &image->file, &image->broken);
  else if (target.exists)
    if (uint16_t error = fat::LoadFile(volume, target.entry, &image->file)) return error;
  if (create) {
    fat::Entry& entry = image->file.entry;
    entry = target.entry;
    entry.attributes = kAttrArchive;
    // A file cut to zero is still the file it was, created when it first was.
    if (target.exists && entry.created.date != 0) {
      fat::Stamp now = Now();
      StampWritten(&entry, now.date, now.time);
    } else {
      StampCreated(&entry);
    }
    uint16_t error = target.exists ? fat::TruncateFile(volume, image->file) : fat::AddEntry(volume, &entry);
    if (error) return error;
  }
  file->identity = IdentityOf(*path.medium, image->file.entry);
  file->own = std::move(image);
  return 0;
}

uint16_t Remove(NamedEntry& named) {
  const ImageEntry& found = static_cast<ImageEntry&>(named);
  const fat::Entry& entry = found.target.entry;
  fat::Volume& volume = *found.path.volume;
  if (uint16_t error = CheckChangeable(volume)) return error;
  fat::File file;
  if (uint16_t error = fat::LoadFile(volume, entry, &file)) return error;
  // The entry goes first: cut short here, the disk holds lost clusters, never an entry
  // pointing at free ones.
  if (uint16_t error = fat::RemoveEntry(volume, entry)) return error;
  fat::FreeClusters(volume, file.chain);
  return fat::Flush(volume);
}

bool Exists(const char* text) {
  ImagePath path = Resolve(text);
  if (path.error) return false;
  Target target = FindTarget(path);
  return !target.error && target.exists && !target.entry.IsFolder() && !target.entry.IsLabel();
}

// Current directories other than the root are for folder disks only.
bool IsFolder(const char*) { return false; }

uint16_t Read(OpenFile& file, void* buffer, uint16_t n, uint16_t* done) {
  std::shared_ptr<Medium> medium;
  fat::Volume* volume = VolumeOf(file, &medium);
  if (!volume) return kErrNotReady;
  if (uint16_t error = ReadsBeyondBreak(*volume, file, n)) {
    *done = 0;
    return error;
  }
  uint32_t position = static_cast<uint32_t>(file.position);
  uint32_t got = 0;
  uint16_t error = fat::ReadFile(*volume, ImageFileOf(file).file, position, buffer, n, &got);
  file.position = static_cast<uint32_t>(position + got);
  *done = static_cast<uint16_t>(got);
  return error;
}

uint16_t Write(OpenFile& file, const void* buffer, uint16_t n, uint16_t* done) {
  std::shared_ptr<Medium> medium;
  fat::Volume* volume = VolumeOf(file, &medium);
  if (!volume) return kErrNotReady;
  if (uint16_t error = CheckChangeable(*volume)) return error;
  uint32_t position = static_cast<uint32_t>(file.position);
  uint32_t stored = 0;
  uint16_t error = fat::WriteFile(*volume, ImageFileOf(file).file, position, buffer, n,
                                  !medium->filled, &stored);
  file.position = static_cast<uint32_t>(position + stored);
  *done = static_cast<uint16_t>(stored);
  return error;
}

// Stamps the entry's last write (now, or the date and time set on the handle) and its last
// access (today), when asked. A file's creation stamp is set when its entry is made.
uint16_t Close(OpenFile& file, bool stamp) {
  std::shared_ptr<Medium> medium;
  fat::Volume* volume = VolumeOf(file, &medium);
  if (!volume) return kErrNotReady;
  if (!stamp || !(file.dateSet || file.written)) return 0;
  fat::Entry& entry = ImageFileOf(file).file.entry;
  fat::Stamp now = Now();
  StampWritten(&entry, file.dateSet ? file.date : now.date, file.dateSet ? file.time : now.time);
  if (uint16_t error = CheckChangeable(*volume)) return error;
  return fat::WriteEntry(*volume, entry) ? kErrWriteFault : 0;
}

uint16_t Find(const char* pattern, uint8_t mask, Search* search) {
  ImagePath path = Resolve(pattern);
  if (path.error) return path.error;
  uint32_t folder = 0;
  if (uint16_t error = fat::WalkFolders(*path.volume, path.folders, &folder)) return error;
  fat::ShortName wanted;
  if (!fat::MakeShortName(path.name.empty() ? "*.*" : path.name, true, &wanted))
    return kErrNoMoreFiles;
  std::vector<fat::Entry> entries;
  if (uint16_t error = fat::ReadFolder(*path.volume, folder, &entries)) return error;
  search->letter = path.letter;
  search->medium = path.medium;
  bool labelFound = false;
  for (const fat::Entry& entry : entries) {
    bool wantedLabel = (mask & kAttrVolumeLabel) && folder == 0 && !labelFound;
    // A mask of the volume label alone finds nothing else.
    bool wantedFile = mask != kAttrVolumeLabel && !entry.IsDots() &&
                      (entry.attributes & kSelectingBits & ~mask) == 0;
    if (!(entry.IsLabel() ? wantedLabel : wantedFile) || !fat::Matches(wanted, entry.name))
      continue;
    labelFound = labelFound || entry.IsLabel();
    FoundEntry found;
    found.name = fat::DisplayName(entry.name, entry.IsLabel());
    found.attributes = entry.IsLabel() ? kAttrVolumeLabel : entry.attributes;
    found.date = entry.date;
    found.time = entry.time;
    found.size = entry.IsFolder() || entry.IsLabel() ? 0 : entry.size;
    // The label comes first, as on a folder disk.
    auto at = entry.IsLabel() ? search->entries.begin() : search->entries.end();
    search->entries.insert(at, found);
  }
  return 0;
}

bool Measure(Medium& any, Space* space) {
  const ImageMedium& medium = static_cast<const ImageMedium&>(any);
  if (!medium.volume) return false;
  const fat::Layout& layout = medium.volume->layout;
  space->bytesPerSector = layout.bytesPerSector;
  space->sectorsPerCluster = layout.sectorsPerCluster;
  space->totalClusters = layout.clusters;
  space->freeClusters = medium.filled ? 0 : fat::CountFreeClusters(*medium.volume);
  space->counted = true;
  return true;
}

// An image's reads go through its FAT: they are not read ahead.
uint16_t NoPeek(const OpenFile&, uint64_t, void*, uint16_t) { return 0; }

}  // namespace

const MediumMethods kImageMethods = {
    Name, Open, Remove, Exists, IsFolder, Find, Read, Write, Close, Measure, NoPeek,
};

std::shared_ptr<Medium> NewImageMedium(const Disk& disk, bool removable) {
  auto medium = std::make_shared<ImageMedium>();
  medium->methods = &kImageMethods;
  medium->disk = disk;
  medium->removable = removable;
  Mount(*medium);
  return medium;
}

uint64_t BrokenChainRow(int16_t handle) {
  uint16_t error = 0;
  OpenFile* file = FindOpenFile(handle, &error);
  if (file == nullptr || file->medium->methods != &kImageMethods || ImageFileOf(*file).broken == 0)
    return 0;
  std::shared_ptr<Medium> medium;
  fat::Volume* volume = VolumeOf(*file, &medium);
  const std::vector<uint32_t>& chain = ImageFileOf(*file).file.chain;
  if (volume == nullptr || chain.empty()) return 0;
  for (size_t i = 1; i < chain.size(); ++i)
    if (chain[i] != chain[0] + i) return 0;
  return fat::ClusterOffset(*volume, chain[0]);
}

Disk ImageDisk(std::string imagePath) {
  Disk disk;
  disk.image = std::move(imagePath);
  return disk;
}

static ImageMending Mending(const std::string& path, bool change) {
  ImageMending mending;
  std::unique_ptr<fat::Volume> volume;
  mending.error = fat::Mount(path, &volume);
  if (mending.error == 0) mending.error = fat::Mend(*volume, change, &mending);
  return mending;
}

ImageMending CheckImage(const std::string& path) { return Mending(path, false); }

ImageMending MendImage(const std::string& path) { return Mending(path, true); }

bool FormatImage(const std::string& path, Floppy kind, const std::string& label) {
  int64_t milliseconds = NowMilliseconds();
  fat::Stamp now = Now();
  // The serial number from the time of the format, so two disks seldom share one.
  uint32_t serial = (static_cast<uint32_t>(now.date) << 16 | now.time) + static_cast<uint32_t>(milliseconds % 100000);
  std::vector<uint8_t> bytes;
  if (!fat::FormatBytes(kind, label, serial, now, &bytes)) return false;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out.flush());
}

}  // namespace platform
