// salvage_report.h: what salvage found and gave back, as text or as JSON.
//
// Text: per set a line of its identity, the disks found and missing, each damaged header,
// duplicate, stretch of unreadable bytes, a catalogue that breaks off, each damaged record
// or catalogue entry, fewer files
// than the header names, then a line per file: whole, damaged (its good and missing byte
// ranges, first to last byte) or lost, with the disks it was found on; refused (its stored
// path would land outside) or not written when nothing was written; strays and damaged
// images after the sets; a last line of counts of what was written. Stored paths and file names are shown
// with every control character and stray byte escaped (\xHH), so that no set can send
// escape sequences to the terminal.
//
// JSON: {"sets": [{"name", "sessionId", "date", "time", "fileCount", "totalSize",
// "catalogue", "catalogueCut", "disks": [{"number", "file", "header"}], "missing", "duplicates",
// "unreadable": [{"disk", "offset", "length"}], "findings": [{"text", "path"}], "folder",
// "files": [{"path", "size", "outcome", "restoredAs", "problem", "disks", "good",
// "missing": [{"offset", "length"}]}]}], "strays", "damagedImages": [{"image", "error", "read"}],
// "whole", "damaged", "lost", "refused", "notWritten", "status"}. Host file names (folder,
// restoredAs, disk files, strays, images) are JsonHostName's, so they name the files.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "app/salvage_sets.h"
#include "inspect/piece_map.h"

namespace app {

struct Unreadable {
  uint16_t disk;
  uint64_t offset, length;
};

struct FileOutcome {
  keepsake::SalvagedFile file;
  std::string restoredAs;  // relative to the set's folder; empty when nothing was written
  std::string problem;     // why it was not written, in words; empty when it was
  bool refused = false;    // its stored path would land outside the folder
};

struct SetOutcome {
  const FoundSet* set = nullptr;
  std::string folder;
  bool catalogue = false;
  bool catalogueCut = false;  // it broke off after catalogueRead of the header's entries
  uint16_t catalogueDisk = 0, catalogueRead = 0;
  std::vector<uint16_t> missing;
  std::vector<Unreadable> unreadable;
  std::vector<keepsake::Finding> findings;
  std::vector<FileOutcome> files;
};

struct SalvageReport {
  std::vector<SetOutcome> sets;
  const std::vector<FoundVolume>* strays = nullptr;
  const std::vector<DamagedImage>* damagedImages = nullptr;
};

// Exit status: 0 only when every set is complete and undamaged (its catalogue found and read
// whole, no disk missing, no damaged header, record or entry, no unreadable stretch, as many
// files as its header names), every file of it was written whole, and no file given was a
// stray or a damaged image, also one read past DOS (a second copy of a disk is no loss):
// damage that costs no file is still damage of a disk, which its owner must learn.
int SalvageStatus(const SalvageReport& report);

void PrintSalvageText(const SalvageReport& report, FILE* out);
void PrintSalvageJson(const SalvageReport& report, FILE* out);

// text with control characters and bytes that begin no well-formed UTF-8 sequence as \xHH.
std::string Printable(const std::string& text);

}  // namespace app
