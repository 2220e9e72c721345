// files_from.h: the --files-from list of paths to back up.
//
// One path a line, or with null one path ending with each NUL byte (as find -print0
// writes), so that any name but an empty one can be given. Every entry is a path and
// nothing else: a leading "-" makes no option, and no pattern is expanded. Empty entries
// are passed over; a last entry without its end still counts.
#pragma once

#include <string>
#include <vector>

namespace app {

// Appends the list in file ("-" for standard input) to paths; false (said why) when it
// cannot be read.
bool ReadFilesFrom(const std::string& file, bool null, std::vector<std::string>& paths);

}  // namespace app
