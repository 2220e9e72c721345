// paths.cpp: DOS path resolution against a drive's folder, current drive and directory.
#include "platform/paths.h"

#include <dirent.h>
#include <limits.h>
#include <stdlib.h>

#include <algorithm>

namespace platform {

// Turns a DOS path into a host path inside the folder of its drive. ResolvePath picks the drive
// and gets its medium from MediumOf, reduces the path to plain components as text, then walks them
// from the medium's real root, matching each name regardless of case and checking each real
// directory against that root. The last component is handled apart, since it may be a pattern or a
// name that does not exist yet. Drives and current directories come from the machine state that
// Current() gives.
static char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
static char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  // Only a to z are folded, so bytes of accented or UTF-8 letters must match exactly.
  for (size_t i = 0; i < a.size(); ++i)
    if (Upper(a[i]) != Upper(b[i])) return false;
  return true;
}

std::vector<std::string> ListDirectory(const std::string& directory) {
  std::vector<std::string> names;
  DIR* dir = opendir(directory.c_str());
  // A directory that cannot be opened gives the same empty list as one without entries.
  if (!dir) return names;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

uint16_t MediumOf(char letter, std::shared_ptr<Medium>* medium) {
  letter = Upper(letter);
  if (letter < 'A' || letter > 'Z') return kErrPathNotFound;
  const Drive& drive = Current().drives[letter - 'A'];
  if (drive.kind == Drive::kNone) return kErrPathNotFound;
  // A drive that exists but holds no disk is told apart from a drive that does not exist; *medium
  // is left untouched in both cases.
  if (!drive.medium) return kErrNotReady;
  *medium = drive.medium;
  return 0;
}

bool StillThere(char letter, const std::shared_ptr<Medium>& medium) {
  std::shared_ptr<Medium> now;
  if (MediumOf(letter, &now) != 0) return false;
  // A different Medium object still counts as the same disk when both folder and image agree.
  return now == medium ||
         (now->disk.folder == medium->disk.folder && now->disk.image == medium->disk.image);
}

static std::string RealPath(const std::string& path) {
  char buffer[PATH_MAX];
  // realpath fails for a path that does not exist, and the empty string then stands for that
  // failure; Inside refuses it.
  return realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

static bool Inside(const std::string& root, const std::string& real) {
  if (real.empty()) return false;
  if (real == root) return true;
  // The closing slash keeps /disks/ab from passing as inside /disks/a; a root of "/" already ends
  // in one.
  std::string prefix = root == "/" ? root : root + "/";
  return real.compare(0, prefix.size(), prefix) == 0;
}

std::string MediumRoot(const Medium& medium) { return RealPath(medium.disk.folder); }

bool InsideMedium(const Medium& medium, const std::string& hostPath) {
  return Inside(MediumRoot(medium), RealPath(hostPath));
}

static bool Present(const std::string& directory, const std::string& name) {
  struct stat status;
  // lstat sees the link itself, so a dangling link counts as present and ResolvePath gets to
  // refuse it.
  return lstat((directory + "/" + name).c_str(), &status) == 0;
}

// The entry of directory named like name: the exact spelling first, then the one in capitals
// (of all its spellings the first in sorted order), else any case from a listing.
static std::string MatchName(const std::string& directory, const std::string& name) {
  if (Present(directory, name)) return name;
  std::string upper = name, lower = name;
  for (char& c : upper) c = Upper(c);
  for (char& c : lower) c = Lower(c);
  if (upper != name && Present(directory, upper)) return upper;
  if (upper == lower) return {};  // no letters, so no other spelling to look for
  // The list is sorted by byte value, so the choice between spellings is stable: for "data",
  // "DAta" is taken before "Data".
  for (const std::string& candidate : ListDirectory(directory))
    if (SameNameIgnoringCase(candidate, name)) return candidate;
  return {};
}

static std::vector<std::string> Components(const std::string& path) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : path) {
    if (c == '\\' || c == '/') {
      parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  // The text after the last separator is added even when empty, so the result has at least one
  // part: "\SAVE\" gives "", "SAVE" and "".
  parts.push_back(part);
  return parts;
}

bool HasWildcard(const std::string& name) {
  return name.find_first_of("*?") != std::string::npos;
}

ResolvedPath ResolvePath(const char* path, bool pattern) {
  ResolvedPath result;
  std::string text = path ? path : "";
  MachineState& state = Current();
  char letter = state.currentDrive;
  if (text.size() >= 2 && text[1] == ':') {
    letter = Upper(text[0]);
    text.erase(0, 2);
  }
  result.letter = letter;
  result.error = MediumOf(letter, &result.medium);
  if (result.error) return result;

  std::string root = MediumRoot(*result.medium);
  if (root.empty()) {
    result.error = kErrNotReady;
    return result;
  }
  bool absolute = !text.empty() && (text[0] == '\\' || text[0] == '/');
  // A bare "A:" becomes the current directory plus a separator, whose last part is empty, so it
  // resolves to that directory.
  if (!absolute) text = state.drives[letter - 'A'].currentDirectory + "\\" + text;

  // Drop empty and "." parts, apply "..", keep the last part apart.
  std::vector<std::string> parts = Components(text);
  std::string last = parts.back();
  parts.pop_back();
  // A final "." or ".." names a directory, so it joins the parts to be walked: "\SAVE\.." ends at
  // the root with an empty name.
  if (last == "." || last == "..") {
    parts.push_back(last);
    last.clear();
  }
  std::vector<std::string> walk;
  for (const std::string& part : parts) {
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (walk.empty()) {
        result.error = kErrPathNotFound;
        return result;
      }
      // ".." removes the previous name as text, before names are looked up; "\NONE\..\X" resolves
      // even if NONE does not exist.
      walk.pop_back();
      continue;
    }
    walk.push_back(part);
  }

  std::string directory = root;
  for (const std::string& part : walk) {
    std::string found = HasWildcard(part) ? std::string() : MatchName(directory, part);
    if (found.empty()) {
      result.error = kErrPathNotFound;
      return result;
    }
    std::string real = RealPath(directory + "/" + found);
    struct stat status;
    if (real.empty() || stat(real.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
      result.error = kErrPathNotFound;
      return result;
    }
    // Checked at every step, because a link in the middle of the path can lead out of the root;
    // going on from the real path keeps later comparisons valid.
    if (!Inside(root, real)) {
      result.error = kErrAccessDenied;
      return result;
    }
    directory = real;
  }
  result.directory = directory;
  result.name = last;
  if (pattern) {
    result.host = directory;
    return result;
  }
  if (last.empty()) {
    result.host = directory;
    result.exists = stat(directory.c_str(), &result.status) == 0;
    return result;
  }
  if (HasWildcard(last)) {
    result.error = kErrPathNotFound;
    return result;
  }
  std::string found = MatchName(directory, last);
  result.host = directory + "/" + (found.empty() ? last : found);
  // A missing last name is no error: host keeps the name as given and exists stays false, so the
  // caller decides what that means.
  if (found.empty()) return result;
  struct stat link;
  if (lstat(result.host.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    std::string real = RealPath(result.host);
    // The directory is already known to be inside, so only a link needs this check; a dangling one
    // has no real path and is refused too.
    if (!Inside(root, real)) {
      result.error = kErrAccessDenied;
      return result;
    }
    result.host = real;
  }
  result.exists = stat(result.host.c_str(), &result.status) == 0;
  return result;
}

}  // namespace platform
