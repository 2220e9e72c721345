// fat_boot.cpp: the boot sector: its BPB read and checked, and written by a format.
#include <cstring>

#include "platform/media/fat.h"

namespace platform::fat {

static uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
static uint32_t Get32(const uint8_t* p) { return Get16(p) | uint32_t{Get16(p + 2)} << 16; }
static void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
static void Put32(uint8_t* p, uint32_t v) {
  Put16(p, static_cast<uint16_t>(v));
  Put16(p + 2, static_cast<uint16_t>(v >> 16));
}

static bool PowerOfTwo(uint32_t n) { return n != 0 && (n & (n - 1)) == 0; }

// Above this many clusters a FAT has 16-bit entries; above the second it is FAT32.
static constexpr uint32_t kFat12Clusters = 4085;
static constexpr uint32_t kFat16Clusters = 65525;

uint16_t ReadLayout(const uint8_t* sector, size_t size, Layout* layout) {
  if (size < 512) return kErrUnknownMedia;
  Layout l;
  l.bytesPerSector = Get16(sector + 11);
  l.sectorsPerCluster = sector[13];
  l.reservedSectors = Get16(sector + 14);
  l.fatCount = sector[16];
  l.rootEntries = Get16(sector + 17);
  uint16_t smallTotal = Get16(sector + 19);
  l.media = sector[21];
  l.sectorsPerFat = Get16(sector + 22);
  l.totalSectors = smallTotal != 0 ? smallTotal : Get32(sector + 32);
  if (!PowerOfTwo(l.bytesPerSector) || l.bytesPerSector < 128 || l.bytesPerSector > 4096 ||
      !PowerOfTwo(l.sectorsPerCluster) || l.ClusterBytes() > 65536 || l.reservedSectors == 0 ||
      l.fatCount == 0 || l.fatCount > 4 || l.rootEntries == 0 || l.sectorsPerFat == 0 ||
      (l.media < 0xF8 && l.media != 0xF0))
    return kErrUnknownMedia;
  l.rootSector = l.reservedSectors + uint32_t{l.fatCount} * l.sectorsPerFat;
  l.rootSectors = (uint32_t{l.rootEntries} * kEntryBytes + l.bytesPerSector - 1) / l.bytesPerSector;
  l.dataSector = l.rootSector + l.rootSectors;
  if (l.totalSectors <= l.dataSector) return kErrUnknownMedia;
  l.clusters = (l.totalSectors - l.dataSector) / l.sectorsPerCluster;
  if (l.clusters == 0 || l.clusters >= kFat16Clusters) return kErrUnknownMedia;
  l.fat16 = l.clusters >= kFat12Clusters;
  // The FAT must hold an entry for every cluster, the two reserved ones included.
  uint64_t needed = l.fat16 ? (uint64_t{l.clusters} + 2) * 2 : ((uint64_t{l.clusters} + 2) * 3 + 1) / 2;
  if (needed > uint64_t{l.sectorsPerFat} * l.bytesPerSector) return kErrUnknownMedia;
  *layout = l;
  return 0;
}

namespace {

struct FloppyFormat {
  uint16_t totalSectors;
  uint8_t sectorsPerCluster;
  uint16_t rootEntries;
  uint8_t media;
  uint16_t sectorsPerFat;
  uint16_t sectorsPerTrack;
};

// The boot sector's figures leave exactly the data clusters of the floppy's geometry.
FloppyFormat FormatOf(Floppy kind) {
  switch (kind) {
#define PLATFORM_FLOPPY_FORMAT(kind, name, bytes, sector, cluster, clusters, sectors, root, \
                               media, fat, track)                                          \
  case Floppy::kind:                                                                       \
    static_assert((sectors - 1 - 2 * fat - root * kEntryBytes / sector) / cluster == clusters); \
    return {sectors, cluster, root, media, fat, track};
    PLATFORM_FLOPPIES(PLATFORM_FLOPPY_FORMAT)
#undef PLATFORM_FLOPPY_FORMAT
  }
  return {};
}

// A boot program that says the disk cannot start the machine, waits for a key and lets the
// BIOS try the next device; it begins at offset 0x3E, its message at 0x5A.
constexpr uint8_t kBootCode[] = {
    0x31, 0xC0,              // xor ax, ax
    0x8E, 0xD8,              // mov ds, ax
    0xBE, 0x5A, 0x7C,        // mov si, 7C5Ah
    0xFC,                    // cld
    0xAC,                    // next: lodsb
    0x08, 0xC0,              // or al, al
    0x74, 0x09,              // jz wait
    0xB4, 0x0E,              // mov ah, 0Eh
    0xBB, 0x07, 0x00,        // mov bx, 7
    0xCD, 0x10,              // int 10h
    0xEB, 0xF2,              // jmp next
    0x31, 0xC0,              // wait: xor ax, ax
    0xCD, 0x16,              // int 16h
    0xCD, 0x19,              // int 19h
};
constexpr char kBootMessage[] = "\r\nThis disk holds data only and cannot start the computer.\r\n"
                                "Remove it and press any key.\r\n";

}  // namespace

uint64_t FloppyDataOffset(uint64_t imageBytes) {
  for (const FloppyPreset& preset : kFloppyPresets) {
    FloppyFormat f = FormatOf(preset.kind);
    if (uint64_t{f.totalSectors} * 512 == imageBytes)
      return (1 + 2 * uint64_t{f.sectorsPerFat} + uint64_t{f.rootEntries} * kEntryBytes / 512) * 512;
  }
  return 0;
}

bool FormatBytes(Floppy kind, const std::string& label, uint32_t serial, const Stamp& made,
                 std::vector<uint8_t>* bytes) {
  ShortName labelName;
  labelName.fill(' ');
  if (label.size() > 11) return false;
  for (size_t i = 0; i < label.size(); ++i) {
    ShortName one;
    char c = label[i];
    if (c != ' ' && !MakeShortName(std::string(1, c), false, &one)) return false;
    labelName[i] = c == ' ' ? ' ' : one[0];
  }
  FloppyFormat f = FormatOf(kind);
  std::vector<uint8_t>& image = *bytes;
  image.assign(size_t{f.totalSectors} * 512, 0);
  uint8_t* boot = image.data();
  boot[0] = 0xEB;
  boot[1] = 0x3C;
  boot[2] = 0x90;
  std::memcpy(boot + 3, "MSDOS5.0", 8);
  Put16(boot + 11, 512);
  boot[13] = f.sectorsPerCluster;
  Put16(boot + 14, 1);
  boot[16] = 2;
  Put16(boot + 17, f.rootEntries);
  Put16(boot + 19, f.totalSectors);
  boot[21] = f.media;
  Put16(boot + 22, f.sectorsPerFat);
  Put16(boot + 24, f.sectorsPerTrack);
  Put16(boot + 26, 2);  // heads
  boot[38] = 0x29;      // an extended boot record follows
  Put32(boot + 39, serial);
  std::memcpy(boot + 43, label.empty() ? "NO NAME    " : labelName.data(), 11);
  std::memcpy(boot + 54, "FAT12   ", 8);
  std::memcpy(boot + 0x3E, kBootCode, sizeof kBootCode);
  std::memcpy(boot + 0x5A, kBootMessage, sizeof kBootMessage);
  boot[510] = 0x55;
  boot[511] = 0xAA;
  for (int copy = 0; copy < 2; ++copy) {
    uint8_t* fat = boot + 512 * (1 + copy * f.sectorsPerFat);
    fat[0] = f.media;
    fat[1] = 0xFF;
    fat[2] = 0xFF;
  }
  if (!label.empty()) {
    Entry entry;
    entry.name = labelName;
    entry.attributes = 0x08;
    entry.created = made;
    entry.accessed = entry.date = made.date;
    entry.time = made.time;
    EncodeEntry(entry, boot + 512 * (1 + 2 * f.sectorsPerFat));
  }
  return true;
}

}  // namespace platform::fat
