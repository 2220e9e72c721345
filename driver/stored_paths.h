// stored_paths.h: where a stored path of a set may be restored, and which stored paths the
// restore patterns choose.
//
// A set's stored paths are outside input. Other applications of the control store the
// paths they were given ("C:\DATA\A.TXT", "\X"): a leading drive and leading separators
// are dropped, as tar drops a leading "/", and the rest lands under the folder restored
// into. A ".." component would climb out and refuses the path. A name that the drive
// cannot take (a ":", "*" or "?" in it) is refused too, though the host could hold it.
// Names are the host's: each component is matched exactly as stored, folders on the way
// are made when missing, and a symbolic link on the way, a file where a folder must be, or
// a folder that the disks are read from refuses the path.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace driver {

enum class Landing { Inside, Outside, NoFolder, BadName, DiskFolder };

struct Placement {
  Landing landing = Landing::Outside;
  std::string dosPath;  // relative to the folder, with "\" ("src\main.cpp")
  std::string host;     // the file's host path
  std::string folder;   // the folder that could not be made (NoFolder) or is the disks'
};

// Folders found (or made) during this run as plain folders, not links and not the disks':
// a path through them is not looked at again.
struct FolderNames {
  std::set<std::string> plain;
};

// stored without a leading drive ("C:") and leading separators; sets *dropped when any
// was there.
std::string WithoutRoot(const std::string& stored, bool* dropped);

// Places stored under root; makes the folders when makeFolders is set. diskFolders are
// the real paths of the folders that the disks are read from, never written.
Placement PlaceStored(const std::string& root, const std::string& stored, bool makeFolders,
                      const std::vector<std::string>& diskFolders, FolderNames& names);

// Restore patterns: stored paths or shell patterns, "/" or "\" alike, matched without
// regard to case; a pattern naming a folder chooses everything in it.
class Patterns {
 public:
  explicit Patterns(const std::vector<std::string>& patterns);
  bool Empty() const { return patterns_.empty(); }
  // True when stored is chosen; marks the patterns that chose it.
  bool Choose(const std::string& stored);
  // The patterns that chose nothing.
  std::vector<std::string> Unused() const;

 private:
  std::vector<std::string> given_;
  std::vector<std::string> patterns_;
  std::vector<bool> used_;
};

}  // namespace driver
