// commands.h: the commands and --version; each gives the program's exit status (0 done, 1 failed,
// cancelled or a file left unrestored).
#pragma once

#include <string>

#include "app/options.h"

namespace app {

int BackupCommand(const Options& options);
int ListCommand(const Options& options);
int RestoreCommand(const Options& options);  // also verify (options.command)
int VersionCommand();
int SalvageCommand(const Options& options);
// list --records: the salvage report of the sets on the disks, read from their records
// alone, with nothing written.
int ListRecordsCommand(const Options& options);
// verify of a single disk that is no whole set by itself: *file is its one volume.
bool SingleDisk(const Options& options, std::string* file);
// Reads every item of that volume and tests every block's checksum.
int VerifyDiskCommand(const Options& options, const std::string& file);

// For the reading commands: the disk folder exists and the set's name is known (said why
// not).
bool FindSet(const Options& options, std::string& name);

}  // namespace app
