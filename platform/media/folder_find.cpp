// folder_find.cpp: a search of a folder disk by DOS wildcard pattern and attribute mask.
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>

#include "platform/media/folder_disk.h"
#include "platform/media/host_paths.h"
#include "platform/state.h"

namespace platform {

static constexpr uint8_t kSelectingBits = kAttrHidden | kAttrSystem | kAttrDirectory;

static char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// One field (name or extension): '*' matches the rest, '?' one character or none at the end.
static bool MatchField(const std::string& pattern, const std::string& text) {
  size_t t = 0;
  for (char p : pattern) {
    if (p == '*') return true;
    if (p == '?') {
      if (t < text.size()) ++t;
      continue;
    }
    if (t >= text.size() || Upper(p) != Upper(text[t])) return false;
    ++t;
  }
  return t == text.size();
}

static void SplitName(const std::string& name, std::string* base, std::string* extension) {
  size_t dot = name.rfind('.');
  *base = dot == std::string::npos ? name : name.substr(0, dot);
  *extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

// As DOS matches: name and extension apart, so "NAME.*" also finds "NAME".
static bool MatchPattern(const std::string& pattern, const std::string& name) {
  std::string patternBase, patternExtension, base, extension;
  SplitName(pattern, &patternBase, &patternExtension);
  SplitName(name, &base, &extension);
  return MatchField(patternBase, base) && MatchField(patternExtension, extension);
}

// The entry for a host file or directory of the open folder dir (host path directory);
// false for other kinds and for links leading out.
static bool Describe(FolderMedium& medium, int dir, const std::string& directory, const std::string& name,
                     FoundEntry* entry) {
  struct stat status;
  if (fstatat(dir, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (S_ISLNK(status.st_mode)) {
    std::string path = directory + "/" + name;
    if (!InsideMedium(medium, path) || stat(path.c_str(), &status) != 0) return false;
  }
  if (!S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode)) return false;
  entry->name = name;
  entry->attributes = S_ISDIR(status.st_mode) ? kAttrDirectory : kAttrArchive;
  if (!(status.st_mode & S_IWUSR)) entry->attributes |= kAttrReadOnly;
  if (name[0] == '.') entry->attributes |= kAttrHidden;
  entry->size = S_ISDIR(status.st_mode) ? 0 : static_cast<uint64_t>(status.st_size);
  PackDosDateTime(status.st_mtime, &entry->date, &entry->time);
  return true;
}

static bool Selected(const FoundEntry& entry, uint8_t mask) {
  return (entry.attributes & kSelectingBits & ~mask) == 0;
}

uint16_t FolderFind(const char* pattern, uint8_t mask, Search* found) {
  ResolvedPath resolved = ResolvePath(pattern, true);
  if (resolved.error) return resolved.error;
  std::string wanted = resolved.name.empty() ? "*.*" : resolved.name;

  Search& search = *found;
  search.letter = resolved.letter;
  search.medium = resolved.medium;
  bool inRoot = resolved.directory == resolved.medium->rootReal;
  const std::string& label = resolved.medium->disk.label;
  if ((mask & kAttrVolumeLabel) && inRoot && !label.empty() && MatchPattern(wanted, label)) {
    FoundEntry entry;
    entry.name = label;
    entry.attributes = kAttrVolumeLabel;
    struct stat status;
    if (fstat(resolved.folder, &status) == 0)
      PackDosDateTime(status.st_mtime, &entry.date, &entry.time);
    search.entries.push_back(entry);
  }
  // A mask of the volume label alone finds nothing else.
  if (mask != kAttrVolumeLabel) {
    // A name without wildcards is looked up as spelled; the folder is listed only when that
    // spelling is missing or not selected, to find the name in another case.
    FoundEntry exact;
    FolderMedium& medium = *resolved.medium;
    int dir = resolved.folder;
    if (!HasWildcard(wanted) && Visible(medium, resolved.directory, wanted) &&
        Describe(medium, dir, resolved.directory, wanted, &exact) && Selected(exact, mask)) {
      search.entries.push_back(exact);
    } else {
      for (const std::string& name : ListDirectoryAt(dir)) {
        FoundEntry entry;
        if (MatchPattern(wanted, name) && Visible(medium, resolved.directory, name) &&
            Describe(medium, dir, resolved.directory, name, &entry) && Selected(entry, mask))
          search.entries.push_back(entry);
      }
    }
  }

  return 0;
}

}  // namespace platform
