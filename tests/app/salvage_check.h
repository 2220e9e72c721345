// salvage_check.h: judging what keepsake salvage reported and wrote against the originals.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace apptest {

// Zeros n bytes of file from byte from on.
void Zero(const std::string& file, size_t from, size_t n);

struct Reported {
  std::string outcome;
  std::string good;  // "0-65536 98304-150000": offset and end of each good range
};

// The files of the report's JSON (one line each), by path.
std::map<std::string, Reported> FilesOf(const std::string& json);

// Checks what was written for file: whole, the .damaged file against good, or nothing
// (lost or refused).
void CheckWritten(const std::string& folder, const std::string& name, const std::string& original,
                  const Reported& reported);

// Checks that the report (JSON) names exactly the files of wanted, each with its outcome
// ("whole", "lost", "refused", or the good ranges of a damaged one), and what was written into folder
// for each against originals.
void CheckSalvaged(const std::string& json, const std::string& folder,
                   const std::map<std::string, std::string>& wanted,
                   const std::map<std::string, std::string>& originals);

}  // namespace apptest
