// options.h: the command line of keepsake, parsed by CLI11.
//
//   keepsake backup  --disks DIR [--disk-size SIZE] [--exclude PATTERN] [--files-from FILE]
//                    [--dry-run] [options] PATH...
//   keepsake list    --disks DIR [--json] [--records]
//   keepsake verify  --disks DIR [--fail-fast] [-v] [--json]
//   keepsake restore --disks DIR [--to DIR] [--overwrite | --no-overwrite]
//                    [--ignore-timestamp] [--keep-partial] [--fail-fast] [-v] [--json]
//                    [PATH...]
//   keepsake salvage (--disks DIR | --images DIR|IMAGE... | FILE...) --to DIR [--report FILE]
//                    [--json] [--overwrite]
//
// Every command takes --images DIR (list, verify, restore and salvage also image files) or
// --drive L=FOLDER instead of --disks, and --lang, --message-boxes, --quiet; keepsake
// --version shows the versions. ParseOptions never throws: a usage error is printed and
// gives exit status 2, --help prints the help and gives 0.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "driver/settings.h"
#include "keepsake.h"

namespace app {

enum class Command { Backup, List, Verify, Restore, Salvage, Version };

enum class Language { English = keepsake::kLanguageEnglish, German = keepsake::kLanguageGerman };

struct Options {
  Command command = Command::List;
  driver::DiskSettings disks;
  std::string name;  // --name; empty = BACKUP for a backup, found on the disks otherwise
  std::vector<std::string> paths;
  std::string to = ".";
  bool overwrite = false;
  bool noOverwrite = false;
  bool ignoreTimestamp = false;
  bool json = false;
  Language language = Language::English;
  bool messageBoxes = false;
  bool quiet = false;
  std::string userData;
  bool strict = false;                // refuse a backup with a path it would skip
  std::vector<std::string> excludes;  // --exclude patterns
  std::string filesFrom;              // --files-from FILE ("-": standard input)
  bool null = false;                  // the list's paths end with NUL, not a newline
  bool verbose = false;               // each file as it is stored, restored or verified
  bool dryRun = false;                // a backup onto scratch disks, thrown away
  std::string report;  // salvage: where the report goes; standard output when empty
  bool records = false;  // list: from the file records of the disks found, no catalogue needed
  bool keepPartial = false;           // a file restored in part stays as NAME.partial
  bool failFast = false;              // restore and verify stop at the first failure
  unsigned threads = 0;  // --threads, else KEEPSAKE_THREADS; 0 = one per core
};

// Fills options from the command line; returns the exit status to end with, or nothing
// to go on.
std::optional<int> ParseOptions(int argc, char** argv, Options& options);

// A disk size: "360K", "720K", "1.2M", "1.44M", "2.88M", or bytes with an optional K or M
// suffix (1024-based). Sets floppy for the presets. False for anything else.
bool ParseDiskSize(const std::string& text, uint64_t& bytes, int& floppy);

}  // namespace app
