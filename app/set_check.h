// set_check.h: what verify checks beyond every block's checksum, reading the volumes on
// the disks present with the volume format's reader (the command's one way past the
// control, as salvage has): every volume header belongs to the set (its SessionId, its
// number, the set's file count and size); the catalogue can be read whole; the files'
// sizes add up to the set's size; every catalogue entry agrees with the record where it
// points (path, size, date, time, attributes, disk, offset) and with the pieces of its
// file (compressed size); and every file's record in the volumes has its entry.
//
// Each disk that is missing is said, with what could not be checked for it.
#pragma once

#include <string>
#include <vector>

#include "app/disks.h"
#include "app/summary.h"

namespace app {

// The problems found in set name on disks, one per damaged file, disk or figure; empty
// when the set is sound. A real drive, where a person changes the disks, is not read.
std::vector<FileProblem> CheckSet(const Disks& disks, const std::string& name);

}  // namespace app
