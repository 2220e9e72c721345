// salvage_output.h: the files that salvage writes under --to, placed as restore places them.
//
// A stored path is placed by PlaceStored (stored_paths.h): drive letters and ".." refused,
// nothing outside the folder, no symbolic link followed on the way, folders made as
// needed. A file is written under a temporary name of its own in its folder (made with
// O_EXCL, never through a link) and renamed to its name only when Finish has given it its
// size (unknown bytes left as holes), its date and time, and, when whole, its read-only
// attribute; a whole file takes its stored name, any other NAME.damaged. An existing file
// of that name is replaced only with overwrite. Temporary files left unfinished are
// removed when the output ends. One file is open at a time.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "driver/stored_paths.h"
#include "format/file_entry.h"
#include "inspect/piece_map.h"

namespace app {

enum class Ready { kReady, kOutside, kNoFolder, kExists };

class SalvageOutput {
 public:
  SalvageOutput(const std::string& root, bool overwrite) : root_(root), overwrite_(overwrite) {}
  ~SalvageOutput();
  SalvageOutput(const SalvageOutput&) = delete;
  SalvageOutput& operator=(const SalvageOutput&) = delete;

  // Readies the file key for the stored path; *shown is where it will stand, relative to
  // the root ("a/b.txt.damaged"), or the folder that could not be made.
  Ready Prepare(const keepsake::FileKey& key, const std::string& stored, bool whole, std::string* shown);
  // Writes n bytes at offset of a readied file; false when the host refuses.
  bool Write(const keepsake::FileKey& key, uint64_t offset, const uint8_t* data, size_t n);
  // Gives the readied file its size, date, time and attribute and its name.
  bool Finish(const keepsake::FileKey& key, const keepsake::FileEntry& entry, bool whole);

 private:
  struct File {
    std::string path, temp;
  };
  int OpenTemp(File& file);
  void CloseCurrent();

  std::string root_;
  bool overwrite_;
  bool saidRoot_ = false;
  driver::FolderNames names_;
  std::map<keepsake::FileKey, File> files_;
  const File* current_ = nullptr;
  int fd_ = -1;
};

}  // namespace app
