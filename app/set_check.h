// set_check.h: what the volumes on the disks present say of a set, read below the control
// with the volume format's reader, before a restore or a verify trusts any of it.
//
// The catalogue is the set's word on its files. It is trusted only when the last disk's
// volume belongs to a set (sound header, CatalogueOffset not 0), the catalogue begins right
// behind the end-of-file marker of the last piece of that volume (or is the whole content
// of a volume of its own), runs FileCount entries of 152 bytes to the volume's end, and its
// files add up to the header's TotalSize. Otherwise nothing is taken from it.
//
// With a trusted catalogue the set is the catalogue's set: every other disk's header must
// carry its identity (SessionId, creation date and time, FileCount, TotalSize) and its own
// number, or the disk is not of this set. Every entry is then followed as a restore of that
// file would follow it: its first record where the entry says (path, size, date, time and
// attributes as the entry has them), its pieces over the disks, and the bytes its pieces
// take against the entry's CompressedSize. Blocks are framed, not decoded: decoding is the
// control's. Bytes of a volume that no piece of any file covers are damage of that disk.
//
// Each problem is said once: a file by its catalogue path, or a disk or the set.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/summary.h"
#include "driver/disks.h"
#include "format/file_entry.h"
#include "format/volume_header.h"

namespace app {

struct SetFacts {
  bool read = false;       // the disks could be read here (a person's drive cannot)
  bool found = false;      // the last disk's volume says it holds a catalogue
  bool catalogue = false;  // the catalogue may be trusted; entries holds it
  keepsake::VolumeHeader identity{};  // the catalogue volume's header
  std::vector<keepsake::FileEntry> entries;
  std::vector<FileProblem> lines;      // the catalogue's problems (path empty)
  std::vector<FileProblem> diskLines;  // disks missing, of another set or damaged between files
  // Disks 1 to k of an unfinished backup written over this set, which is left on the disks
  // after them: the one line that says so and what to do (message empty otherwise).
  FileProblem overOlder;
  std::map<int, FileProblem> files;    // by catalogue entry: why its file cannot come back
  std::set<int> missing;               // disks not there
  std::set<int> foreign;               // disks there whose volume is not of this set
};

// Reads the set named name on disks. A real drive, where a person changes the disks, is not
// read (read false).
SetFacts CheckSet(const driver::Disks& disks, const std::string& name);

struct StoredBytes {
  bool whole = false;   // every piece read and every block decoded, its checksum right
  uint64_t length = 0;  // the bytes the blocks gave
};

// The bytes that the file of catalogue entry index has in the set checked into facts, as
// its blocks give them, each block decoded and its checksum tested; written to out, when
// not null, as they come.
StoredBytes ReadStoredFile(const driver::Disks& disks, const std::string& name, const SetFacts& facts, int index,
                           std::FILE* out);

}  // namespace app
