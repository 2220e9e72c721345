// volume_reader.cpp: the tests' own reading of volume files.
#include "volume_reader.h"

#include <cstring>
#include <fstream>
#include <sstream>

namespace keepsake::testing {

static bool Take(const std::string& bytes, uint32_t* at, void* out, size_t n) {
  if (*at + n > bytes.size()) return false;
  std::memcpy(out, bytes.data() + *at, n);
  *at += static_cast<uint32_t>(n);
  return true;
}

Volume ParseVolume(const std::string& bytes) {
  Volume volume;
  volume.size = static_cast<uint32_t>(bytes.size());
  uint32_t at = 0;
  if (!Take(bytes, &at, &volume.header, sizeof volume.header)) return volume;
  volume.readable = true;
  uint32_t limit = volume.header.CatalogueOffset > 0
                       ? static_cast<uint32_t>(volume.header.CatalogueOffset)
                       : volume.size;
  while (at < limit) {
    Piece piece;
    piece.offset = at;
    piece.entry.resize(kFileEntryStoredSize);
    if (!Take(bytes, &at, &piece.continuation, 2) ||
        !Take(bytes, &at, piece.entry.data(), kFileEntryStoredSize)) {
      break;
    }
    for (;;) {
      int16_t length = 0;
      if (!Take(bytes, &at, &length, 2)) break;
      if (length == 0) {
        piece.end = PieceEnd::EndOfFile;
        break;
      }
      if (length == 0x7FFF) {
        piece.end = PieceEnd::EndOfVolume;
        break;
      }
      piece.lengths.push_back(length);
      at += static_cast<uint32_t>((length < 0 ? -length : length) + 4);
    }
    volume.pieces.push_back(piece);
    if (piece.end == PieceEnd::Cut || piece.end == PieceEnd::EndOfVolume) break;
  }
  volume.dataEnd = at;
  if (volume.header.CatalogueOffset > 0) {
    at = static_cast<uint32_t>(volume.header.CatalogueOffset);
    for (uint16_t i = 0; i < volume.header.FileCount; ++i) {
      FileEntry entry{};
      if (!Take(bytes, &at, &entry, kFileEntryStoredSize)) break;
      volume.catalogue.push_back(entry);
    }
  }
  return volume;
}

FileEntry EntryOf(const Piece& piece) {
  FileEntry entry{};
  std::memcpy(&entry, piece.entry.data(), kFileEntryStoredSize);
  return entry;
}

std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace keepsake::testing
