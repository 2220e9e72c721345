// Stored paths split on both separators; each component taken as the host's name.
#include "driver/stored_paths.h"

#include <fnmatch.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace driver {
namespace {

// Turns the path text stored in a set into a host path below a chosen root, or into a reason for
// refusal, and matches such paths against restore patterns. PlaceStored splits the path here, then
// walks it folder by folder, remembering in the caller's FolderNames those already checked. Empty
// and "." parts vanish in the split, but ".." is kept so that PlaceStored can refuse it. Patterns
// works on text alone and touches no file system.
std::vector<std::string> Components(const std::string& stored) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : stored) {
    if (c == '\\' || c == '/') {
      if (!part.empty() && part != ".") parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty() && part != ".") parts.push_back(part);
  return parts;
}

// Gives patterns and stored paths one spelling, so that ".\src\" and "src" compare equal.
std::string Slashes(std::string text) {
  std::replace(text.begin(), text.end(), '\\', '/');
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  while (text.rfind("./", 0) == 0) text.erase(0, 2);
  return text;
}

}  // namespace

// "C:\DATA\A.TXT" skips 2 characters, then 1, and gives "DATA\A.TXT". dropped is set but never
// cleared, so one flag can gather the result of many calls.
std::string WithoutRoot(const std::string& stored, bool* dropped) {
  size_t start = 0;
  if (stored.size() >= 2 && std::isalpha(static_cast<unsigned char>(stored[0])) && stored[1] == ':')
    start = 2;
  while (start < stored.size() && (stored[start] == '\\' || stored[start] == '/')) ++start;
  if (start > 0) *dropped = true;
  return stored.substr(start);
}

Placement PlaceStored(const std::string& root, const std::string& stored, bool makeFolders,
                      const std::vector<std::string>& diskFolders, FolderNames& names) {
  Placement placement;
  std::vector<std::string> parts = Components(stored);
  // Outside is the default landing, so an early return here or at a link needs no further setting.
  if (parts.empty() || std::find(parts.begin(), parts.end(), "..") != parts.end()) return placement;
  for (const std::string& part : parts)
    if (part.find_first_of(":*?") != std::string::npos) {
      placement.landing = Landing::BadName;
      return placement;
    }
  // A folder is looked at once: links and the disks' folders refuse it.
  auto isDiskFolder = [&](const fs::path& folder) {
    std::error_code error;
    fs::path real = fs::canonical(folder, error);
    return !error && std::find(diskFolders.begin(), diskFolders.end(), real.string()) != diskFolders.end();
  };
  fs::path host = root;
  if (names.plain.count(host.string()) == 0) {
    // The root may itself be a link: canonical resolves it before the comparison, so diskFolders
    // must hold canonical paths.
    if (isDiskFolder(host)) {
      placement.landing = Landing::DiskFolder;
      placement.folder = host.string();
      return placement;
    }
    names.plain.insert(host.string());
  }
  std::error_code error;
  for (size_t i = 0; i < parts.size(); ++i) {
    host /= parts[i];
    placement.dosPath += (i == 0 ? "" : "\\") + parts[i];
    bool last = i + 1 == parts.size();
    // The last part is never skipped, even if it names a known folder, because it must still be
    // tested for a link.
    if (!last && names.plain.count(host.string()) > 0) continue;
    fs::file_status status = fs::symlink_status(host, error);
    if (fs::is_symlink(status)) return placement;  // it might lead anywhere
    if (last) break;
    if (!fs::exists(status) && makeFolders) {
      fs::create_directory(host, error);
      // Looked at again instead of trusting error: if the folder could not be made, the directory
      // test below gives NoFolder.
      status = fs::symlink_status(host, error);
    }
    // Without makeFolders a missing folder is no obstacle; the walk goes on and can still end
    // Inside.
    if (!fs::is_directory(status) && (makeFolders || fs::exists(status))) {
      placement.landing = Landing::NoFolder;
      placement.folder = host.string();
      return placement;
    }
    if (isDiskFolder(host)) {
      placement.landing = Landing::DiskFolder;
      placement.folder = host.string();
      return placement;
    }
    // A folder still missing is not remembered, so a later call with makeFolders set will create
    // it.
    if (fs::is_directory(status)) names.plain.insert(host.string());
  }
  placement.host = host.string();
  placement.landing = Landing::Inside;
  return placement;
}

Patterns::Patterns(const std::vector<std::string>& patterns) : given_(patterns) {
  for (const std::string& pattern : patterns) patterns_.push_back(Slashes(pattern));
  used_.assign(patterns_.size(), false);
}

bool Patterns::Choose(const std::string& stored) {
  std::string path = Slashes(stored);
  bool chosen = false;
  for (size_t i = 0; i < patterns_.size(); ++i) {
    const std::string& pattern = patterns_[i];
    std::string folder = pattern + "/*";
    int flags = FNM_NOESCAPE | FNM_CASEFOLD;
    if (fnmatch(pattern.c_str(), path.c_str(), flags) == 0 ||
        fnmatch(folder.c_str(), path.c_str(), flags) == 0) {
      // The loop goes on after a match, so that every matching pattern is marked and Unused does
      // not report it.
      used_[i] = true;
      chosen = true;
    }
  }
  return chosen;
}

std::vector<std::string> Patterns::Unused() const {
  std::vector<std::string> unused;
  // given_ and used_ share their indexes, so patterns come back as they were typed, not as Slashes
  // changed them.
  for (size_t i = 0; i < given_.size(); ++i)
    if (!used_[i]) unused.push_back(given_[i]);
  return unused;
}

}  // namespace driver
