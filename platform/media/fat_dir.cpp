// fat_dir.cpp: folders: short names, entries read, added, rewritten and removed.
#include <cstring>

#include "platform/media/fat.h"
#include "platform/platform.h"

namespace platform::fat {

// Turns path components into padded 11-character names, and reads, finds, adds, rewrites and
// deletes a folder's 32-byte slots. Slot work starts with PlacesOf, which counts the slots, and
// Offset, which turns a slot index into a place in the image, so the root's fixed sectors and a
// subfolder's chain look alike to the rest. Decode and EncodeEntry translate between a slot and an
// Entry, whose folder and index let WriteEntry and RemoveEntry find the slot again. Slot changes
// go straight to the image; only growing a subfolder changes the FAT, so AddEntry alone calls
// Flush.
static constexpr uint8_t kDeleted = 0xE5;
static constexpr uint8_t kLongName = 0x0F;

static char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// Expects c already folded by Upper: a lower-case letter is refused here, as are the blank and the
// dot.
static bool ValidInName(char c) {
  if (static_cast<unsigned char>(c) >= 128) return true;
  if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  // strchr also finds the string's closing zero, so a NUL in the name has to be ruled out
  // separately.
  return std::strchr("!#$%&'()-@^_`{}~", c) != nullptr && c != '\0';
}

// One part of a name into width places: cut as DOS cuts it, * filling with ? in a pattern.
static bool FillPart(const std::string& part, bool pattern, char* out, size_t width) {
  std::memset(out, ' ', width);
  for (size_t i = 0; i < part.size(); ++i) {
    char c = Upper(part[i]);
    if (pattern && c == '*') {
      for (size_t j = i; j < width; ++j) out[j] = '?';
      return true;
    }
    // Characters beyond width are dropped but still checked, so a bad character there refuses the
    // name too.
    if (!(pattern && c == '?') && !ValidInName(c)) return false;
    if (i < width) out[i] = c;
  }
  return true;
}

bool MakeShortName(const std::string& text, bool pattern, ShortName* name) {
  size_t dot = text.find('.');
  std::string base = text.substr(0, dot);
  std::string extension = dot == std::string::npos ? "" : text.substr(dot + 1);
  // At most one dot is taken and something must stand before it, so "." and ".." are refused as
  // well as A.B.C; "NAME." passes with a blank extension.
  if (base.empty() || extension.find('.') != std::string::npos) return false;
  return FillPart(base, pattern, name->data(), 8) &&
         FillPart(extension, pattern, name->data() + 8, 3);
}

static std::string Trimmed(const char* text, size_t width) {
  std::string part(text, width);
  while (!part.empty() && part.back() == ' ') part.pop_back();
  return part;
}

std::string DisplayName(const ShortName& name, bool label) {
  if (label) return Trimmed(name.data(), 11);
  std::string base = Trimmed(name.data(), 8), extension = Trimmed(name.data() + 8, 3);
  return extension.empty() ? base : base + "." + extension;
}

bool Matches(const ShortName& pattern, const ShortName& name) {
  for (size_t i = 0; i < pattern.size(); ++i)
    if (pattern[i] != '?' && Upper(pattern[i]) != Upper(name[i])) return false;
  return true;
}

static uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
static void Put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

// The places of a folder's entries: the root's fixed sectors, or a subfolder's chain.
struct Places {
  uint32_t folder = 0;
  std::vector<uint32_t> chain;
  uint32_t count = 0;
};

static uint16_t PlacesOf(const Volume& volume, uint32_t folder, Places* places) {
  places->folder = folder;
  if (folder == 0) {
    places->count = volume.layout.rootEntries;
    return 0;
  }
  if (uint16_t error = Chain(volume, folder, &places->chain)) return error;
  // With 512-byte clusters a cluster holds 16 slots, so a chain of three gives 48.
  places->count = static_cast<uint32_t>(places->chain.size() * (volume.layout.ClusterBytes() / kEntryBytes));
  return 0;
}

// Needs index < places.count, or the chain is read past its end. With 16 slots to a cluster, index
// 35 lies in chain[2], slot 3, 96 bytes into that cluster.
static uint64_t Offset(const Volume& volume, const Places& places, uint32_t index) {
  const Layout& l = volume.layout;
  if (places.folder == 0)
    return uint64_t{l.rootSector} * l.bytesPerSector + uint64_t{index} * kEntryBytes;
  uint32_t perCluster = l.ClusterBytes() / kEntryBytes;
  return ClusterOffset(volume, places.chain[index / perCluster]) +
         uint64_t{index % perCluster} * kEntryBytes;
}

// All slots of the folder, raw, in order.
static uint16_t ReadSlots(const Volume& volume, const Places& places, std::vector<uint8_t>* raw) {
  raw->assign(size_t{places.count} * kEntryBytes, 0);
  // The root lies in one run of sectors, so one read fetches it; a subfolder's clusters may be
  // scattered and are read one at a time.
  if (places.folder == 0) return ReadBytes(volume, Offset(volume, places, 0), raw->data(), raw->size());
  uint32_t cluster = volume.layout.ClusterBytes();
  for (size_t i = 0; i < places.chain.size(); ++i)
    if (uint16_t error = ReadBytes(volume, ClusterOffset(volume, places.chain[i]),
                                   raw->data() + i * cluster, cluster))
      return error;
  return 0;
}

static Entry Decode(const uint8_t* slot, uint32_t folder, uint32_t index) {
  Entry entry;
  std::memcpy(entry.name.data(), slot, 11);
  // A name that really begins with 0xE5 is kept on the disk with 0x05 there, since 0xE5 marks a
  // deleted slot; EncodeEntry turns it back.
  if (static_cast<uint8_t>(entry.name[0]) == 0x05) entry.name[0] = static_cast<char>(kDeleted);
  entry.attributes = slot[11];
  entry.created.tenMs = slot[13];
  entry.created.time = Get16(slot + 14);
  entry.created.date = Get16(slot + 16);
  entry.accessed = Get16(slot + 18);
  entry.time = Get16(slot + 22);
  entry.date = Get16(slot + 24);
  entry.firstCluster = Get16(slot + 26);
  entry.size = Get16(slot + 28) | uint32_t{Get16(slot + 30)} << 16;
  entry.folder = folder;
  entry.index = index;
  return entry;
}

uint16_t ReadFolder(const Volume& volume, uint32_t folder, std::vector<Entry>* entries) {
  entries->clear();
  Places places;
  std::vector<uint8_t> raw;
  if (uint16_t error = PlacesOf(volume, folder, &places)) return error;
  if (uint16_t error = ReadSlots(volume, places, &raw)) return error;
  for (uint32_t i = 0; i < places.count; ++i) {
    const uint8_t* slot = raw.data() + size_t{i} * kEntryBytes;
    // A zero first byte ends the folder: slots behind it may hold leftovers and must not be
    // listed.
    if (slot[0] == 0) break;
    if (slot[0] == kDeleted || slot[11] == kLongName) continue;
    // i counts raw slots, the skipped ones included, so entry.index can differ from the position
    // in entries.
    entries->push_back(Decode(slot, folder, i));
  }
  return 0;
}

uint16_t FindEntry(const Volume& volume, uint32_t folder, const ShortName& name, Entry* entry) {
  std::vector<Entry> entries;
  if (uint16_t error = ReadFolder(volume, folder, &entries)) return error;
  for (const Entry& each : entries) {
    if (each.IsLabel()) continue;
    bool same = true;
    // Both sides are folded because a slot on the disk may hold lower-case letters.
    for (size_t i = 0; i < name.size() && same; ++i) same = Upper(each.name[i]) == Upper(name[i]);
    if (same) {
      *entry = each;
      return 0;
    }
  }
  return kErrFileNotFound;
}

uint16_t WalkFolders(const Volume& volume, const std::vector<std::string>& names,
                     uint32_t* folder) {
  uint32_t at = 0;
  for (const std::string& text : names) {
    ShortName name;
    Entry entry;
    if (!MakeShortName(text, false, &name)) return kErrPathNotFound;
    uint16_t error = FindEntry(volume, at, name, &entry);
    // A file met where a folder is needed counts as a missing path; other errors, such as a broken
    // chain, go to the caller unchanged.
    if (error == kErrFileNotFound || (!error && !entry.IsFolder())) return kErrPathNotFound;
    if (error) return error;
    // A subfolder always has a cluster; 0 would name the root.
    if (entry.firstCluster == 0) return kErrSectorNotFound;
    at = entry.firstCluster;
  }
  *folder = at;
  return 0;
}

uint16_t WriteEntry(Volume& volume, const Entry& entry) {
  Places places;
  if (uint16_t error = PlacesOf(volume, entry.folder, &places)) return error;
  // The entry may come from an earlier read of the folder, so its index is checked against the
  // folder's present size before Offset uses it.
  if (entry.index >= places.count) return kErrSectorNotFound;
  uint64_t at = Offset(volume, places, entry.index);
  uint8_t slot[kEntryBytes];
  // The slot is read first because EncodeEntry leaves bytes 12, 20 and 21 alone, and they must go
  // back as they were.
  if (uint16_t error = ReadBytes(volume, at, slot, sizeof slot)) return error;
  EncodeEntry(entry, slot);
  return WriteBytes(volume, at, slot, sizeof slot);
}

void EncodeEntry(const Entry& entry, uint8_t* slot) {
  std::memcpy(slot, entry.name.data(), 11);
  if (slot[0] == kDeleted) slot[0] = 0x05;
  slot[11] = entry.attributes;
  slot[13] = entry.created.tenMs;
  Put16(slot + 14, entry.created.time);
  Put16(slot + 16, entry.created.date);
  Put16(slot + 18, entry.accessed);
  Put16(slot + 22, entry.time);
  Put16(slot + 24, entry.date);
  Put16(slot + 26, entry.firstCluster);
  // Put16 keeps the low 16 bits, so the size goes out in two halves: 70000 (0x11170) is stored as
  // 0x1170 and then 1.
  Put16(slot + 28, entry.size);
  Put16(slot + 30, entry.size >> 16);
}

uint16_t AddEntry(Volume& volume, Entry* entry) {
  Places places;
  std::vector<uint8_t> raw;
  if (uint16_t error = PlacesOf(volume, entry->folder, &places)) return error;
  if (uint16_t error = ReadSlots(volume, places, &raw)) return error;
  uint32_t index = 0;
  while (index < places.count && raw[size_t{index} * kEntryBytes] != 0 &&
         raw[size_t{index} * kEntryBytes] != kDeleted)
    ++index;
  const uint8_t zeros[kEntryBytes] = {};
  if (index == places.count) {
    // The root's sectors are fixed by the boot sector, so unlike a subfolder it cannot grow.
    if (entry->folder == 0) return kErrAccessDenied;
    uint32_t cluster = 0;
    if (!AppendCluster(volume, places.chain.back(), &cluster)) return kErrAccessDenied;
    std::vector<uint8_t> empty(volume.layout.ClusterBytes(), 0);
    // The new cluster is zeroed on the image before Flush links it into the folder's chain;
    // otherwise its old contents could be read as entries.
    uint16_t error = WriteBytes(volume, ClusterOffset(volume, cluster), empty.data(), empty.size());
    // Flush runs even when the zeroing failed, and the earlier error is the one returned.
    if (uint16_t flushed = Flush(volume); !error) error = flushed;
    if (error) return error;
    places.chain.push_back(cluster);
    // Chain and count grow together so that Offset can place index, which equals the old count: it
    // falls on the first slot of the new cluster.
    places.count += volume.layout.ClusterBytes() / kEntryBytes;
  } else if (raw[size_t{index} * kEntryBytes] == 0 && index + 1 < places.count &&
             raw[size_t{index + 1} * kEntryBytes] != 0) {
    // The end mark moves one place on, so that nothing after it comes into view.
    if (uint16_t error = WriteBytes(volume, Offset(volume, places, index + 1), zeros, 1)) return error;
  }
  if (uint16_t error = WriteBytes(volume, Offset(volume, places, index), zeros, sizeof zeros))
    return error;
  entry->index = index;
  return WriteEntry(volume, *entry);
}

// The clusters are not freed here. The short entry is marked first, so a stop halfway leaves at
// worst long-name slots without an owner, which ReadFolder skips.
uint16_t RemoveEntry(Volume& volume, const Entry& entry) {
  Places places;
  std::vector<uint8_t> raw;
  if (uint16_t error = PlacesOf(volume, entry.folder, &places)) return error;
  if (uint16_t error = ReadSlots(volume, places, &raw)) return error;
  if (entry.index >= places.count) return kErrSectorNotFound;
  const uint8_t mark = kDeleted;
  if (uint16_t error = WriteBytes(volume, Offset(volume, places, entry.index), &mark, 1)) return error;
  // Long-name slots lie directly before their short entry, so the walk goes backwards and stops at
  // the first slot of another kind: for index 7 with three of them it marks 6, 5 and 4.
  for (uint32_t i = entry.index; i > 0; --i) {
    const uint8_t* slot = raw.data() + size_t{i - 1} * kEntryBytes;
    if (slot[11] != kLongName || slot[0] == kDeleted || slot[0] == 0) break;
    if (uint16_t error = WriteBytes(volume, Offset(volume, places, i - 1), &mark, 1)) return error;
  }
  return 0;
}

bool FindCrossLinks(const Volume& volume) {
  // Indexed by cluster number, which runs from 2 to clusters + 1, hence the two extra places.
  std::vector<bool> taken(size_t{volume.layout.clusters} + 2, false);
  std::vector<uint32_t> folders{0};
  std::vector<Entry> entries;
  std::vector<uint32_t> chain;
  // Each subfolder is taken up once, when its clusters are first marked, so a folder that
  // holds itself ends the walk as a cross-link instead of running on.
  while (!folders.empty()) {
    uint32_t folder = folders.back();
    folders.pop_back();
    // Folders that cannot be read, and below them chains that Chain refuses, are passed over, so
    // false speaks only for the chains that could be followed.
    if (ReadFolder(volume, folder, &entries) != 0) continue;
    for (const Entry& entry : entries) {
      // The dot entries name the folder itself and its parent, whose clusters are rightly reached
      // twice and would look like cross-links.
      if (entry.IsLabel() || entry.IsDots() || Chain(volume, entry.firstCluster, &chain) != 0)
        continue;
      for (uint32_t cluster : chain) {
        if (taken[cluster]) return true;
        taken[cluster] = true;
      }
      // A folder entry with first cluster 0 has an empty chain; taking it up would walk the root
      // again, without end.
      if (entry.IsFolder() && !chain.empty()) folders.push_back(entry.firstCluster);
    }
  }
  return false;
}

}  // namespace platform::fat
