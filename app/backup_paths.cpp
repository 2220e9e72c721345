// Expanding, naming and checking the files of a backup before the control sees them.
#include "app/backup_paths.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>

#include "app/messages.h"
#include "app/progress.h"
#include "keepsake.h"

namespace fs = std::filesystem;

namespace app {
namespace {

using keepsake::kMaxFiles;
using keepsake::kMaxStoredPath;
// Turns the path arguments of a backup into the file list of one set. Place splits each argument
// into a root folder and a relative path, Walk expands folders, and one loop then drops repeats
// and files inside the disks folder and checks the rest by name, size and readability. The first
// argument fixes the root that later ones must share. A refusal clears a flag and the work goes
// on, so one call can report several reasons.
constexpr uint64_t kFourGiB = keepsake::kMaxSetBytes + 1;

// Folds byte by byte with toupper, so the result depends on the C locale in force. The cast to
// unsigned char matters: toupper is undefined for the negative values a plain char can hold.
std::string Folded(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// An argument split into the folder its stored path is relative to and that path.
struct Placed {
  fs::path root;
  fs::path relative;
  bool absolute = false;
  bool dots = false;
};

// Works on the text without asking the file system, so "a/../b" becomes "b" even where a is a
// symbolic link. From /home/u, "../x/y/" gives root /home, relative "x/y" and dots set.
Placed Place(const std::string& argument) {
  fs::path path = fs::path(argument).lexically_normal();
  Placed placed;
  if (path.is_absolute()) {
    placed.root = "/";
    placed.relative = path.relative_path();
    placed.absolute = true;
  } else {
    std::error_code error;
    placed.root = fs::current_path(error);
    for (const fs::path& part : path) {
      // After normalising, ".." can stand only at the front of a relative path, so each one moves
      // the root up a folder before any name is added.
      if (part == ".." && placed.relative.empty()) {
        placed.root = placed.root.parent_path();
        placed.dots = true;
      } else if (part != ".") {
        placed.relative /= part;
      }
    }
  }
  // lexically_normal leaves "dir/" with an empty last element.
  std::string text = placed.relative.generic_string();
  while (!text.empty() && text.back() == '/') text.pop_back();
  // Without its final slash, a link given as "link/" is looked at as the link itself; with it, the
  // lookup would follow the link to its folder.
  placed.relative = text;
  return placed;
}

std::string Stored(const fs::path& relative) {
  std::string text = relative.generic_string();
  std::replace(text.begin(), text.end(), '/', '\\');
  return text;
}

// Must see the host path, not the stored one: there a backslash inside a name could no longer be
// told from a separator.
bool BadName(const fs::path& relative) {
  for (const fs::path& part : relative) {
    std::string name = part.string();
    if (name.find_first_of("\\:*?") != std::string::npos) return true;
  }
  return false;
}

// The regular files of a folder tree, relative to the tree's root folder, sorted. False
// (said) when a folder of the tree cannot be read: its files would be missing silently.
bool Walk(const fs::path& root, const fs::path& relative, std::vector<fs::path>& files) {
  std::error_code error;
  // Kept apart from files, so that the sort leaves the order of the arguments alone and a failed
  // walk adds nothing.
  std::vector<fs::path> found;
  fs::path last = relative;  // the entry met last: the folder that failed to open
  for (fs::recursive_directory_iterator it(root / relative, error), end; !error && it != end;
       it.increment(error)) {
    std::error_code entryError;
    // The link itself is examined, so a link to a file or folder ends in the warning below and is
    // never followed.
    fs::file_status status = it->symlink_status(entryError);
    // Lexically: fs::relative would follow a symbolic link and name its target.
    last = relative / it->path().lexically_relative(root / relative);
    if (fs::is_directory(status)) continue;
    if (fs::is_regular_file(status))
      found.push_back(last);
    else
      SayWarning(Fill(Msg::NotRegular, {last.generic_string()}));
  }
  if (error) {
    SayError(Fill(Msg::NotReadable, {last.generic_string()}));
    return false;
  }
  // Paths compare name by name, not as plain text: "a/z" comes before "a-b", which keeps a
  // folder's files together.
  std::sort(found.begin(), found.end());
  files.insert(files.end(), found.begin(), found.end());
  return true;
}

// True when path lies inside folder (both resolved, links followed).
bool Inside(const fs::path& path, const fs::path& folder) {
  std::error_code error;
  fs::path real = fs::weakly_canonical(path, error);
  if (error) return false;
  // Whole names are compared, so /pile2/x is not inside /pile. The path is inside when every part
  // of folder was matched.
  auto [end, at] = std::mismatch(folder.begin(), folder.end(), real.begin(), real.end());
  return end == folder.end();
}

}  // namespace

bool CollectBackupFiles(const std::vector<std::string>& paths, const std::string& disks,
                        bool quiet, BackupList& list) {
  bool ok = true;
  bool saidSlash = false;
  bool saidDots = false;
  std::string rootArgument;
  std::vector<fs::path> files;
  for (const std::string& argument : paths) {
    Placed placed = Place(argument);
    if (list.root.empty()) {
      list.root = placed.root.string();
      rootArgument = argument;
    } else if (placed.root != fs::path(list.root)) {
      // "src" and "/etc" cannot go together: their roots are the current folder and "/".
      SayError(Fill(Msg::MixedBases, {rootArgument, argument}));
      ok = false;
      continue;
    }
    if (placed.absolute && !saidSlash && !quiet) Say(Text(Msg::LeadingSlash));
    if (placed.dots && !saidDots && !quiet) Say(Text(Msg::LeadingDots));
    saidSlash = saidSlash || placed.absolute;
    saidDots = saidDots || placed.dots;

    std::error_code error;
    fs::file_status status = fs::symlink_status(placed.root / placed.relative, error);
    // A lookup that fails for another reason, such as a folder that may not be searched, gives an
    // unknown status and is said as missing too.
    if (!fs::exists(status)) {
      SayError(Fill(Msg::NoSuchPath, {argument}));
      ok = false;
    } else if (fs::is_directory(status)) {
      // Walk stands before ok, so that the folder is still read, and its problems said, after an
      // earlier refusal.
      ok = Walk(placed.root, placed.relative, files) && ok;
    } else if (fs::is_regular_file(status)) {
      files.push_back(placed.relative);
    } else {
      SayWarning(Fill(Msg::NotRegular, {argument}));
    }
  }

  std::error_code error;
  // weakly_canonical also takes a folder that does not exist yet. An empty result turns the check
  // for the disks folder off.
  fs::path volumes = disks.empty() ? fs::path() : fs::weakly_canonical(disks, error);
  std::set<std::string> seen;
  std::map<std::string, std::string> byFoldedName;
  for (const fs::path& relative : files) {
    std::string stored = Stored(relative);
    // Naming both "src" and "src/a.c" meets a.c twice; the repeat goes here, before it could be
    // taken for a clash of names below.
    if (!seen.insert(stored).second) continue;
    std::string shown = relative.generic_string();
    fs::path host = fs::path(list.root) / relative;
    if (!volumes.empty() && Inside(host, volumes)) {
      SayWarning(Fill(Msg::InDisksFolder, {shown}));
      continue;
    }
    uint64_t size = fs::file_size(host, error);
    if (BadName(relative)) {
      SayError(Fill(Msg::BadCharacter, {shown}));
      ok = false;
    } else if (stored.size() > kMaxStoredPath) {
      SayError(Fill(Msg::PathTooLong, {shown, std::to_string(stored.size())}));
      ok = false;
    } else if (error || access(host.c_str(), R_OK) != 0) {
      SayError(Fill(Msg::NotReadable, {shown}));
      ok = false;
    } else if (size >= kFourGiB) {
      SayError(Fill(Msg::FileTooBig, {shown, Grouped(size)}));
      ok = false;
    }
    // Exact repeats are gone by now, so a name already in the map differs in case alone, as
    // "Readme" and "README" do.
    auto [other, fresh] = byFoldedName.emplace(Folded(stored), shown);
    if (!fresh) {
      SayError(Fill(Msg::SameNameCase, {other->second, shown}));
      ok = false;
    }
    list.files.push_back({stored, size});
    list.total += size;
  }
  if (list.files.size() > kMaxFiles) {
    SayError(Fill(Msg::TooManyFiles, {Grouped(list.files.size())}));
    ok = false;
  }
  if (list.total >= kFourGiB) {
    SayError(Fill(Msg::TotalTooBig, {Grouped(list.total)}));
    ok = false;
  }
  // Said only when nothing was refused, for instance when the arguments held just empty folders or
  // links.
  if (ok && list.files.empty()) {
    SayError(Text(Msg::NothingToBackUp));
    ok = false;
  }
  return ok;
}

}  // namespace app
