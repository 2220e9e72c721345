// volume_reader.h: reads back a volume file as the tests see it: header, pieces, catalogue.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "format/file_entry.h"
#include "format/volume_header.h"

namespace keepsake::testing {

enum class PieceEnd { EndOfFile, EndOfVolume, Cut };

struct Piece {
  uint32_t offset = 0;  // of its file record
  int16_t continuation = 0;
  std::string entry;  // the 152 stored entry bytes
  std::vector<int16_t> lengths;  // the length word of every data block
  PieceEnd end = PieceEnd::Cut;
};

struct Volume {
  bool readable = false;  // at least a whole header
  VolumeHeader header{};
  std::vector<Piece> pieces;
  uint32_t dataEnd = 0;  // offset behind the last piece
  std::vector<FileEntry> catalogue;  // read at CatalogueOffset when it is non-zero
  uint32_t size = 0;
};

// Parses the bytes of a volume file. Pieces are read from offset 140 up to the catalogue
// (or the end of the file); a piece ends at an end-of-file or end-of-volume marker.
Volume ParseVolume(const std::string& bytes);

// The entry fields as a FileEntry (Restore 0).
FileEntry EntryOf(const Piece& piece);

// The whole content of a host file, or "" when it cannot be read.
std::string ReadHostFile(const std::string& path);

}  // namespace keepsake::testing
