// stored_paths.h: where a stored path of a set may be restored, and which stored paths the
// restore patterns choose.
//
// A set's stored paths are outside input: a path that is absolute ("\x", "/x"), carries a
// drive (any ":"), or has a ".." component would land outside the folder restored into, and
// is refused. An accepted path is placed under the folder: each folder on the way is
// looked up without regard to case (as the drive finds names) and made when missing; a
// symbolic link on the way, or a file where a folder must be, refuses the path too.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

namespace app {

enum class Landing { Inside, Outside, NoFolder };

struct Placement {
  Landing landing = Landing::Outside;
  std::string dosPath;  // relative to the folder, with "\" ("src\main.cpp")
  std::string folder;   // the folder that could not be made (NoFolder)
};

// The entries of folders met while placing, by folded name, each folder read once: a
// restore into a folder of many files would otherwise read it again for every file. The
// files that the restore itself writes are not added; they are found by their exact name.
struct FolderNames {
  std::map<std::string, std::map<std::string, std::string>> folders;
  // Folders already found (or made) as plain directories, no links, during this run: a
  // path through them is not looked at again.
  std::set<std::string> plain;
};

// Places stored under root; makes the folders when makeFolders is set.
Placement PlaceStored(const std::string& root, const std::string& stored, bool makeFolders,
                      FolderNames& names);

// A stored path that would land outside the folder restored into.
bool LandsOutside(const std::string& stored);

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

}  // namespace app
