// fat.h: a FAT12 or FAT16 file system inside a raw disk image (the sectors of a floppy in
// order, as dd, emulators and mtools keep it).
//
// Contract:
// - A Volume is an image mounted: its boot sector checked and its first FAT held in memory.
//   Every change reaches the image before the call that made it returns (both FAT copies
//   kept equal, folder entries written as sizes and chains change), so between any two calls
//   the image is a whole file system for another reader (mtools, fsck.fat, DOS).
// - Within a call the image is written sector by sector in an order that a kill between any
//   two writes leaves only what fsck.fat -a mends without loss (Mend): clusters are taken in
//   the first FAT, then the second, before a chain already on the disk or an entry points at
//   them; an entry's size grows only once its data and chain are there; a chain is freed only
//   after its entry lets go of it. Lost clusters, FAT copies that differ and a chain longer
//   than its file may be left; never a shared cluster, a chain short of its file or an entry
//   pointing at a free cluster.
// - Nothing throws and no image crashes a call. Errors are DOS error codes:
//   kErrUnknownMedia   the boot sector does not describe a FAT12/FAT16 disk;
//   kErrSectorNotFound a sector past the image's end, or a cluster number that names no
//                      cluster of the disk (a chain leaving the disk, a FAT entry out of
//                      range, a folder entry pointing beyond the disk);
//   kErrGeneralFailure a chain that loops or ends before its file does; any change to a
//                      disk on which two chains share a cluster (it would spread the damage);
//   kErrAccessDenied   the root folder is full, or a folder cannot grow on a full disk;
//   kErrWriteProtected a change to an image file that may only be read.
// - Names are DOS short names: NAME.EXT of at most 8 and 3 characters, folded to upper case,
//   longer parts cut as DOS cuts them; letters, digits, characters from 128 up and
//   ! # $ % & ' ( ) - @ ^ _ ` { } ~ only. Long-name entries that other systems add are
//   skipped when listing and removed with their short entry.
// - A folder is named by its first cluster; 0 is the root. The volume label is the root's
//   entry with the label attribute.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "platform/platform.h"

namespace platform::fat {

inline constexpr uint32_t kEntryBytes = 32;

// The disk as its boot sector describes it, with the figures that follow from it.
struct Layout {
  uint16_t bytesPerSector = 0;
  uint8_t sectorsPerCluster = 0;
  uint16_t reservedSectors = 0;
  uint8_t fatCount = 0;
  uint16_t rootEntries = 0;
  uint32_t totalSectors = 0;
  uint8_t media = 0;
  uint16_t sectorsPerFat = 0;

  uint32_t rootSector = 0;   // first sector of the root folder
  uint32_t rootSectors = 0;
  uint32_t dataSector = 0;   // first sector of cluster 2
  uint32_t clusters = 0;     // data clusters: numbers 2 .. clusters + 1
  bool fat16 = false;

  uint32_t ClusterBytes() const { return uint32_t{bytesPerSector} * sectorsPerCluster; }
};

// Checks the boot sector (at least 512 bytes) and works out the layout; kErrUnknownMedia
// when it is not a FAT12/FAT16 boot sector with a sound BPB.
uint16_t ReadLayout(const uint8_t* sector, size_t size, Layout* layout);

// A moment as a folder entry keeps it: DOS date and time (local), and the 10 ms units
// (0-199) within the time's two seconds, which only a creation time holds.
struct Stamp {
  uint16_t date = 0;
  uint16_t time = 0;
  uint8_t tenMs = 0;
};

// The boot sector, FATs and root folder of a freshly formatted floppy of kind, as DOS's
// FORMAT writes them; label ("" for none) goes into the boot sector and the root.
// serial is the volume serial number; made stamps the label entry (created, written and
// accessed then).
bool FormatBytes(Floppy kind, const std::string& label, uint32_t serial, const Stamp& made,
                 std::vector<uint8_t>* bytes);
// Where cluster 2 begins on a floppy formatted so, of the kind whose image holds imageBytes;
// 0 when no kind's image is of that size.
uint64_t FloppyDataOffset(uint64_t imageBytes);

struct Volume {
  std::string image;
  int fd = -1;
  bool writable = false;
  uint64_t imageBytes = 0;
  Layout layout;
  std::vector<uint8_t> fat;          // the first copy
  std::vector<uint32_t> dirtySectors;  // sectors of the FAT changed since the last Flush
  // Clusters that a chain may already end with on the disk, linked on since the last Flush,
  // in the order linked: their entries go after every other change.
  std::vector<uint32_t> links;
  bool crossLinked = false;          // found at mount: one cluster in two chains
  uint32_t nextFree = 2;             // where the search for a free cluster starts

  Volume() = default;
  Volume(const Volume&) = delete;
  Volume& operator=(const Volume&) = delete;
  ~Volume();
};

// Opens and checks the image (read-only when it cannot be written).
uint16_t Mount(const std::string& image, std::unique_ptr<Volume>* volume);

// Bytes of the image; kErrSectorNotFound for any byte past its end or the disk's.
uint16_t ReadBytes(const Volume& volume, uint64_t offset, void* bytes, size_t n);
// Writes sector by sector, in order, each sector (or the part of one) a write of its own.
uint16_t WriteBytes(Volume& volume, uint64_t offset, const void* bytes, size_t n);
// Writes in one write, for two sectors that only make sense together (a FAT entry split
// between them).
uint16_t WriteTogether(Volume& volume, uint64_t offset, const void* bytes, size_t n);
uint64_t ClusterOffset(const Volume& volume, uint32_t cluster);

// ---- The FAT ------------------------------------------------------------------------------

// The clusters of the chain from first (none for 0), checked as the contract says.
uint16_t Chain(const Volume& volume, uint32_t first, std::vector<uint32_t>* clusters);
// The clusters of the chain from first up to where it breaks (a cluster out of range or
// free, one met again, or the disk's number of clusters passed), each once; the break's
// error as Chain gives it, 0 when the chain ends as it should.
uint16_t ChainBeforeBreak(const Volume& volume, uint32_t first, std::vector<uint32_t>* clusters);
// Takes the lowest free cluster, ends a chain with it and links it behind last (0: a new
// chain). False when the disk is full.
bool AppendCluster(Volume& volume, uint32_t last, uint32_t* cluster);
// Ends a chain at cluster, which the disk's chain runs on from (written as a link is).
void EndChainAt(Volume& volume, uint32_t cluster);
void FreeClusters(Volume& volume, const std::vector<uint32_t>& clusters);
uint32_t CountFreeClusters(const Volume& volume);
// True for an entry that marks its cluster bad; a bad cluster is in no chain and not free.
bool IsBadMark(const Volume& volume, uint32_t cluster);
// The FAT entry of cluster as the disk holds it, read from copy (0 the first, read at mount).
uint32_t EntryIn(const Volume& volume, const std::vector<uint8_t>& copy, uint32_t cluster);
// Writes the FAT sectors changed since the last Flush into the first copy, then into the
// others: the changes that no chain on the disk reaches yet first, then the links (the first
// made last), a link split between two sectors in one write.
uint16_t Flush(Volume& volume);

// ---- Folders ------------------------------------------------------------------------------

using ShortName = std::array<char, 11>;  // NAME    EXT, space-padded

// The short name of a path component; with pattern, * and ? are taken as DOS takes them
// (a * fills its part with ?). False for a name DOS would refuse.
bool MakeShortName(const std::string& text, bool pattern, ShortName* name);
// NAME.EXT (no dot without an extension); a label's eleven characters, trailing blanks cut.
std::string DisplayName(const ShortName& name, bool label);
// True when name matches pattern (both short names; ? matches any character).
bool Matches(const ShortName& pattern, const ShortName& name);

// The times are those that VFAT-aware systems and mtools keep: creation (0 in entries
// that older systems wrote), last write, and the date of the last access.
struct Entry {
  ShortName name{};
  uint8_t attributes = 0;
  Stamp created;
  uint16_t accessed = 0;
  uint16_t time = 0;  // last write
  uint16_t date = 0;
  uint32_t firstCluster = 0;
  uint32_t size = 0;
  uint32_t folder = 0;  // where the entry lies: its folder and index there
  uint32_t index = 0;

  bool IsLabel() const { return (attributes & 0x08) != 0; }
  bool IsFolder() const { return (attributes & 0x10) != 0; }
  bool IsDots() const { return name[0] == '.'; }
};

// The entries in use in folder, long-name entries left out, in the order they lie.
uint16_t ReadFolder(const Volume& volume, uint32_t folder, std::vector<Entry>* entries);
// The entry of that name in folder (labels are no names); kErrFileNotFound when missing.
uint16_t FindEntry(const Volume& volume, uint32_t folder, const ShortName& name, Entry* entry);
// The folder that the names lead to from the root; kErrPathNotFound when one is missing.
uint16_t WalkFolders(const Volume& volume, const std::vector<std::string>& names,
                     uint32_t* folder);
// Stores entry in a free or deleted place of entry->folder (growing a subfolder), and
// sets entry->index.
uint16_t AddEntry(Volume& volume, Entry* entry);
uint16_t WriteEntry(Volume& volume, const Entry& entry);
// Puts entry's fields into its 32-byte slot; the bytes that Entry does not hold stay.
void EncodeEntry(const Entry& entry, uint8_t* slot);
// Marks the entry and the long-name entries before it deleted.
uint16_t RemoveEntry(Volume& volume, const Entry& entry);
// Walks every chain from the root; true when a cluster belongs to two of them.
bool FindCrossLinks(const Volume& volume);

// ---- Files --------------------------------------------------------------------------------

// An open file: its entry and chain, kept as it changes.
struct File {
  Entry entry;
  std::vector<uint32_t> chain;
};

// The file's chain, checked to hold its size.
uint16_t LoadFile(const Volume& volume, const Entry& entry, File* file);
// The file's chain as far as it goes, for reading only: *broken is 0 when it holds the
// file's size, else the error of the break (a chain shorter than its file: kErrGeneralFailure).
void LoadFileAsFar(const Volume& volume, const Entry& entry, File* file, uint16_t* broken);
uint16_t ReadFile(const Volume& volume, const File& file, uint32_t position, void* bytes,
                  uint32_t n, uint32_t* done);
// Writes up to n bytes at position (a gap before it zero-filled) into the clusters the
// file holds and, with grow, into free clusters: *done tells how many fitted. The entry is
// updated on the image.
uint16_t WriteFile(Volume& volume, File& file, uint32_t position, const void* bytes,
                   uint32_t n, bool grow, uint32_t* done);
// Cuts the file to zero length, its clusters freed.
uint16_t TruncateFile(Volume& volume, File& file);

// ---- Mending ------------------------------------------------------------------------------

// Finds on the disk what ImageMending tells (machine.h); with change and no damage, mends it
// in the order that the write order keeps: a chain cut where its file ends (the entry let
// go first when none of it is kept), then lost clusters freed and every FAT copy made the
// first. *mending is filled either way; the error is that of a write.
uint16_t Mend(Volume& volume, bool change, ImageMending* mending);

}  // namespace platform::fat
