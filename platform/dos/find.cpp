// find.cpp: directory search by DOS wildcard pattern and attribute mask.
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>

#include "platform/media/image_disk.h"
#include "platform/media/host_paths.h"

namespace platform {

static constexpr size_t kMaxSearches = 64;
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
static bool Describe(Medium& medium, int dir, const std::string& directory, const std::string& name,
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

static uint16_t Deliver(Search& search, FindData* find) {
  if (!StillThere(search.letter, search.medium)) return kErrNotReady;
  if (search.next >= search.entries.size()) return kErrNoMoreFiles;
  const FoundEntry& entry = search.entries[search.next++];
  // A size DOS cannot hold is refused rather than cut; the search goes on after it.
  if (entry.size > 0xFFFFFFFFull) return kErrAccessDenied;
  find->attributes = entry.attributes;
  find->date = entry.date;
  find->time = entry.time;
  find->size = static_cast<uint32_t>(entry.size);
  size_t length = std::min(entry.name.size(), sizeof find->name - 1);
  entry.name.copy(find->name, length);
  find->name[length] = '\0';
  return 0;
}

static void Finish(uint32_t id) { Current().searches.erase(id); }

// Keeps the search and gives its first find.
static uint16_t Begin(Search search, FindData* find) {
  MachineState& state = Current();
  while (state.searches.size() >= kMaxSearches) state.searches.erase(state.searches.begin());
  uint32_t id = state.nextSearch++;
  if (state.nextSearch == 0) state.nextSearch = 1;
  Search& kept = state.searches[id] = std::move(search);
  find->search = id;
  uint16_t result = Deliver(kept, find);
  if (result == kErrNoMoreFiles || result == kErrNotReady) Finish(id);
  return result;
}

uint16_t DosFindFirst(const char* pattern, uint8_t mask, FindData* find) {
  if (auto error = Enter(Service::FindFirst)) return *error;
  if (OnImage(pattern)) {
    Search search;
    if (uint16_t error = ImageFind(pattern, mask, &search)) return error;
    return Begin(std::move(search), find);
  }
  ResolvedPath resolved = ResolvePath(pattern, true);
  if (resolved.error) return resolved.error;
  std::string wanted = resolved.name.empty() ? "*.*" : resolved.name;

  Search search;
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
    Medium& medium = *resolved.medium;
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

  return Begin(std::move(search), find);
}

uint16_t DosFindNext(FindData* find) {
  if (auto error = Enter(Service::FindNext)) return *error;
  auto found = Current().searches.find(find->search);
  if (found == Current().searches.end()) return kErrNoMoreFiles;
  uint16_t result = Deliver(found->second, find);
  if (result == kErrNoMoreFiles) Finish(find->search);
  return result;
}

}  // namespace platform
