// volume_writer.h: writes a volume, piece by piece, into a byte sink.
//
// Layout written
//   offset 0    the VolumeHeader (140 bytes)
//   offset 140  pieces, each: a FileRecord (154 bytes), DataBlocks (2 + |L| + 4 bytes
//               each), and a marker word: 0 when the file's data is complete, 0x7FFF when
//               the volume ends and the file goes on in the next volume at offset 140
//   last volume the Catalogue (FileCount entries of 152 bytes) behind the end-of-file
//               marker that completes the set, then the header again with CatalogueOffset
//
// Contract
//   Every record, block and marker is one write of its whole size; a function returns
//   true only when the sink stored all of it, and false at the first write or seek that
//   failed, with no further write. After a false the volume is damaged and the writer is
//   not to be used again. Offset counts the bytes written from the start of the volume,
//   which is where PutVolumeHeader finds the sink. Nothing is allocated.
//
//   The writer keeps the order of the layout only as far as its calls are made in order:
//   PutVolumeHeader once, then for each piece BeginFilePiece or ContinueFilePiece, PutBlock
//   any number of times, and PutEndOfFile or PutEndOfVolume; on the last volume, behind a
//   PutEndOfFile, PutCatalogue and RewriteHeader.
#pragma once

#include <cstdint>

#include "format/byte_stream.h"
#include "format/file_entry.h"
#include "format/volume_header.h"

namespace keepsake {

struct VolumeWriter {
  ByteSink sink;
  uint32_t offset;           // where the next write goes
  uint32_t catalogueOffset;  // where PutCatalogue put the catalogue; 0 before
};

// Entry index of the set's file list, or nullptr when there is none.
using CatalogueEntryAt = const FileEntry* (*)(void* context, uint16_t index);

// Entries gathered into one write of the catalogue: 9,728 bytes, within kLargestWrite.
inline constexpr uint16_t kCatalogueEntriesPerWrite = 64;

// Stamps the format's own fields into *header (Magic1, Magic2, FormatVersion 3100,
// CatalogueOffset 0, Reserved1 1, Reserved2 0) and writes its 140 bytes at the start of
// the volume. The set's fields, the creation date and time, the user data and the spare
// byte are written as the caller left them.
bool PutVolumeHeader(VolumeWriter* writer, ByteSink sink, VolumeHeader* header);

// The first piece of a file: sets entry's FirstRecordOffset to the writer's offset and its
// FirstRecordDisk to disk, then writes the FileRecord with Continuation 0.
bool BeginFilePiece(VolumeWriter* writer, FileEntry* entry, uint16_t disk);

// A piece that continues the file from the previous volume: the FileRecord with
// Continuation 1 and the entry's 152 stored bytes as they stand (the same as the first).
bool ContinueFilePiece(VolumeWriter* writer, const FileEntry& entry);

// frame holds, behind two bytes left free for the length word, the payload and the
// checksum that CompressBlock(input, n, frame + 2, ...) produced, and length is the L it
// returned. Stores L in front and writes the DataBlock of 2 + |L| + 4 bytes. A length
// that is no block length (IsBlockLength) is refused with nothing written.
bool PutBlock(VolumeWriter* writer, uint8_t* frame, int16_t length);

// The end-of-file marker: the file's data is complete.
bool PutEndOfFile(VolumeWriter* writer);

// The end-of-volume marker: the volume ends here, the file goes on in the next one.
bool PutEndOfVolume(VolumeWriter* writer);

// Notes the writer's offset as the catalogue's and writes the 152 stored bytes of the
// count entries that entryAt(context, 0 .. count - 1) gives, in order, gathered into
// writes of up to kCatalogueEntriesPerWrite entries. An entry that entryAt does not give
// (nullptr) fails before the write of its group.
bool PutCatalogue(VolumeWriter* writer, uint16_t count, CatalogueEntryAt entryAt, void* context);

// Sets header's CatalogueOffset to the catalogue's offset and writes the header again over
// the first 140 bytes of the volume. The only write that goes back in a volume.
bool RewriteHeader(VolumeWriter* writer, VolumeHeader* header);

}  // namespace keepsake
