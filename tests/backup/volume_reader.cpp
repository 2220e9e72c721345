// volume_reader.cpp: volume files read back for the tests, through the format's reader.
#include "tests/backup/volume_reader.h"

#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "format/data_block.h"
#include "format/memory_volume.h"
#include "format/volume_reader.h"

namespace keepsake::testing {

// The volume as the format's reader walks it: pieces up to the end-of-volume marker, the
// catalogue or the first damage (a cut-off run ends with a Cut piece).
Volume ParseVolume(const std::string& bytes) {
  Volume volume;
  volume.size = static_cast<uint32_t>(bytes.size());
  // MemoryVolume takes a writable pointer, so the const input is copied; the copy has to live as
  // long as the reader uses it.
  std::string copy = bytes;
  MemoryVolume memory{reinterpret_cast<uint8_t*>(copy.data()), volume.size, volume.size, 0};
  VolumeReader reader;
  HeaderVerdict verdict = ReadVolumeHeader(&reader, MemorySource(&memory), &volume.header);
  // Only a cut or failed header read stops here, with readable still false. After other verdicts
  // the walk goes on.
  if (verdict == HeaderVerdict::kCut || verdict == HeaderVerdict::kReadFailed) return volume;
  volume.readable = true;
  std::vector<uint8_t> buffer(kLargestRead);
  bool ended = false;
  while (!ended) {
    VolumeItem item;
    ReadItem(&reader, &item, buffer.data());
    switch (item.kind) {
      case ItemKind::kFileRecord: {
        Piece piece;
        piece.offset = item.offset;
        piece.continuation = static_cast<int16_t>(item.record.Continuation);
        piece.entry.assign(reinterpret_cast<const char*>(&item.record.Entry), kFileEntryStoredSize);
        volume.pieces.push_back(piece);
        break;
      }
      case ItemKind::kBlock:
        // The block's contents are dropped and only its length word is kept. back() needs a file
        // record to have come first.
        volume.pieces.back().lengths.push_back(item.length);
        break;
      case ItemKind::kEndOfFile:
      case ItemKind::kEndOfVolume:
        if (!volume.pieces.empty()) {
          volume.pieces.back().end =
              item.kind == ItemKind::kEndOfFile ? PieceEnd::EndOfFile : PieceEnd::EndOfVolume;
        }
        volume.dataEnd = item.offset + kMarkerSize;
        ended = item.kind == ItemKind::kEndOfVolume;
        break;
      default:  // the catalogue, or damage: a cut-off piece ends there
        // A piece starts out as Cut and only a marker changes that. If the last piece was closed,
        // dataEnd already lies behind its marker and must stay; otherwise the data ends where this
        // item begins.
        if (volume.pieces.empty() || volume.pieces.back().end == PieceEnd::Cut) {
          volume.dataEnd = item.offset;
        }
        ended = true;
        break;
    }
  }
  if (volume.header.CatalogueOffset > 0 &&
      OpenCatalogue(&reader, volume.header.FileCount) == VolumeDamage::kNone) {
    for (uint16_t i = 0; i < volume.header.FileCount; ++i) {
      FileEntry entry{};
      // Only a cut entry ends the list, so the catalogue can hold fewer than FileCount entries; an
      // entry with other damage is still added.
      if (ReadCatalogueEntry(&reader, &entry) == VolumeDamage::kEntryCut) break;
      volume.catalogue.push_back(entry);
    }
  }
  return volume;
}

FileEntry EntryOf(const Piece& piece) {
  // Zeroed first because the copy fills only the stored bytes, which leaves any field behind them
  // at 0. The piece must hold at least kFileEntryStoredSize bytes, as ParseVolume provides.
  FileEntry entry{};
  std::memcpy(&entry, piece.entry.data(), kFileEntryStoredSize);
  return entry;
}

std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  // A stream that failed to open inserts nothing, which gives the empty result.
  out << in.rdbuf();
  return out.str();
}

}  // namespace keepsake::testing
