// volumes.h: volumes written by VolumeWriter alone, and a walk of a volume by VolumeReader
// that keeps every item, for the format's tests.
#pragma once

#include <cstdint>
#include <vector>

#include "format/byte_stream.h"
#include "format/file_entry.h"
#include "format/header_check.h"
#include "format/memory_volume.h"
#include "format/volume_header.h"
#include "format/volume_reader.h"
#include "format/volume_writer.h"

namespace keepsake::format_test {

using Bytes = std::vector<uint8_t>;

// A volume being written into memory, with the codec's hash table of the run. Not copied:
// the memory volume points into its own bytes.
struct Writing {
  Writing() = default;
  Writing(const Writing&) = delete;
  Writing& operator=(const Writing&) = delete;

  Bytes bytes = Bytes(1 << 20);
  MemoryVolume memory{bytes.data(), static_cast<uint32_t>(bytes.size()), 0, 0};
  VolumeWriter writer{};
  std::vector<uint32_t> table = std::vector<uint32_t>(4096, 0);

  // Compresses and puts data[from, to) as blocks of at most 16384 bytes.
  bool PutData(const Bytes& data, size_t from, size_t to);
  // The bytes written so far.
  Bytes Written() const;
};

FileEntry Entry(const char* path, int32_t size);

// n bytes that do not compress, the same for the same seed.
Bytes Noise(size_t n, uint32_t seed);

// Header of volume `number` of a set of fileCount files and totalSize bytes.
VolumeHeader Header(uint16_t number, uint16_t fileCount, int32_t totalSize);

// One volume holding every file whole and the catalogue; each entry's CompressedSize is
// set from the writer's offsets as a backup sets it. Empty when a write failed (the sink
// takes capacity bytes at most).
Bytes OneVolumeSet(std::vector<FileEntry>* list, const std::vector<Bytes>& files,
                   uint32_t capacity = 1 << 20);

// A set written across volumes as a backup writes it: each volume takes at most
// blocksPerVolume blocks before it ends and the file goes on in the next; the catalogue
// stands on the last. toTheBrim: a volume also ends as soon as its last block is a file's
// last, whose end-of-file marker then follows its continuation record on the next volume.
// Every file must have at least one byte.
std::vector<Bytes> SpannedSet(std::vector<FileEntry>* list, const std::vector<Bytes>& files,
                              int blocksPerVolume, bool toTheBrim = false);

// The two files of the worked example (abc seven times, 25 letters a) and their volume.
std::vector<Bytes> WorkedFiles();
Bytes WorkedVolume(std::vector<FileEntry>* list);

// Entry index of a std::vector<FileEntry>, for PutCatalogue.
const FileEntry* ListEntry(void* list, uint16_t index);

struct Walked {
  HeaderVerdict header = HeaderVerdict::kSound;
  std::vector<VolumeItem> items;  // up to the one that ended the walk
  std::vector<Bytes> blocks;      // each block decoded, empty when DecodeBlock refused it
  VolumeDamage catalogue = VolumeDamage::kNone;
  uint32_t catalogueAt = 0;       // offset of the catalogue damage
  std::vector<FileEntry> entries;
};

// Reads the header, every item up to an end-of-volume marker, the catalogue or damage, and,
// when the header has a CatalogueOffset, the catalogue's FileCount entries.
Walked Walk(const Bytes& volume);
Walked Walk(ByteSource source);

}  // namespace keepsake::format_test
