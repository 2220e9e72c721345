// Stored paths split on both separators; folders resolved the way the drive resolves names.
#include "app/stored_paths.h"

#include <fnmatch.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace app {
namespace {

// Empty and "." parts are dropped, so "a\.\b//c" gives a, b, c; ".." is kept, since LandsOutside
// looks for it here.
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

std::string Folded(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The entry of folder named name without regard to case: the exact name first.
std::string FindEntry(const fs::path& folder, const std::string& name, FolderNames& names) {
  std::error_code error;
  // symlink_status does not follow a link, so even a dangling one counts as found and reaches the
  // link check in PlaceStored.
  if (fs::exists(fs::symlink_status(folder / name, error))) return name;
  auto [listed, fresh] = names.folders.try_emplace(folder.string());
  if (fresh)
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
      std::string found = entry.path().filename().string();
      // emplace keeps the first of two entries that fold alike, such as "Readme" and "README".
      listed->second.emplace(Folded(found), found);
    }
  auto found = listed->second.find(Folded(name));
  // With no match the name comes back as given, so a new folder or file takes the stored spelling.
  return found == listed->second.end() ? name : found->second;
}

std::string Slashes(std::string text) {
  std::replace(text.begin(), text.end(), '\\', '/');
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  while (text.rfind("./", 0) == 0) text.erase(0, 2);
  return text;
}

}  // namespace

bool LandsOutside(const std::string& stored) {
  if (stored.empty() || stored[0] == '\\' || stored[0] == '/') return true;
  // A colon anywhere refuses the path, not just one after a drive letter.
  if (stored.find(':') != std::string::npos) return true;
  std::vector<std::string> parts = Components(stored);
  // A path such as ".\." leaves no component and so names nothing to restore.
  if (parts.empty()) return true;
  return std::any_of(parts.begin(), parts.end(), [](const std::string& p) { return p == ".."; });
}

Placement PlaceStored(const std::string& root, const std::string& stored, bool makeFolders,
                      FolderNames& names) {
  // Starts as Outside, so the early returns below refuse the path without setting anything.
  Placement placement;
  if (LandsOutside(stored)) return placement;
  std::vector<std::string> parts = Components(stored);
  fs::path host = root;
  std::error_code error;
  for (size_t i = 0; i < parts.size(); ++i) {
    // Only folders take this shortcut; the last component always goes through FindEntry and the
    // link check.
    if (i + 1 < parts.size()) {
      fs::path known = host / parts[i];
      if (names.plain.count(known.string())) {
        host = std::move(known);
        placement.dosPath += (i == 0 ? "" : "\\") + parts[i];
        continue;
      }
    }
    std::string name = FindEntry(host, parts[i], names);
    host /= name;
    // The spelling found on the host is reported: "SRC\main.cpp" becomes "src\main.cpp" when the
    // folder exists as "src".
    placement.dosPath += (i == 0 ? "" : "\\") + name;
    fs::file_status status = fs::symlink_status(host, error);
    if (fs::is_symlink(status)) return placement;  // it might lead anywhere
    if (i + 1 == parts.size()) break;
    if (!fs::exists(status) && makeFolders) {
      fs::create_directory(host, error);
      // The status is read again because it, not the error code, tells below whether the folder
      // now exists.
      status = fs::symlink_status(host, error);
    }
    // Without makeFolders a missing folder is no failure: the walk goes on and can still end as
    // Inside.
    if (!fs::is_directory(status) && (makeFolders || fs::exists(status))) {
      placement.landing = Landing::NoFolder;
      placement.folder = host.string();
      return placement;
    }
    if (fs::is_directory(status)) names.plain.insert(host.string());
  }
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
  // The loop does not stop at the first match, so that every pattern that fits is marked as used.
  for (size_t i = 0; i < patterns_.size(); ++i) {
    const std::string& pattern = patterns_[i];
    std::string folder = pattern + "/*";
    int flags = FNM_NOESCAPE | FNM_CASEFOLD;
    if (fnmatch(pattern.c_str(), path.c_str(), flags) == 0 ||
        fnmatch(folder.c_str(), path.c_str(), flags) == 0) {
      used_[i] = true;
      chosen = true;
    }
  }
  return chosen;
}

std::vector<std::string> Patterns::Unused() const {
  std::vector<std::string> unused;
  // used_ runs parallel to given_, which returns the patterns as the user spelled them.
  for (size_t i = 0; i < given_.size(); ++i)
    if (!used_[i]) unused.push_back(given_[i]);
  return unused;
}

}  // namespace app
