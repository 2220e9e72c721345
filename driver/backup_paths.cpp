// Expanding, naming and checking the files of a backup before the control sees them.
#include "driver/backup_paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>

#include "driver/pile_lock.h"
#include "keepsake.h"

namespace fs = std::filesystem;

namespace driver {
namespace {

using keepsake::kMaxFiles;
using keepsake::kMaxStoredPath;
constexpr uint64_t kFourGiB = keepsake::kMaxSetBytes + 1;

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
  placed.relative = text;
  return placed;
}

std::string Stored(const fs::path& relative) {
  std::string text = relative.generic_string();
  std::replace(text.begin(), text.end(), '/', '\\');
  return text;
}

bool BadName(const fs::path& relative) {
  for (const fs::path& part : relative)
    if (part.string().find_first_of("\\:*?") != std::string::npos) return true;
  return false;
}

// Why a file cannot be opened for reading; "" when it can. Opened, not access()ed: the
// answer must be the one the control will get, also for root.
std::string Unreadable(const fs::path& file) {
  int fd = open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return std::strerror(errno);
  close(fd);
  return "";
}

// True when the regular file path (no link itself) lies inside folder (both resolved,
// links followed). The file's real path is its folder's real path and its name, so each
// folder is resolved once, in realFolders.
bool Inside(const fs::path& path, const fs::path& folder, std::map<fs::path, fs::path>& realFolders) {
  std::error_code error;
  fs::path parent = path.parent_path();
  auto known = realFolders.find(parent);
  if (known == realFolders.end()) {
    fs::path real = fs::weakly_canonical(parent, error);
    if (error) return false;
    known = realFolders.emplace(parent, real).first;
  }
  fs::path real = known->second / path.filename();
  auto [end, at] = std::mismatch(folder.begin(), folder.end(), real.begin(), real.end());
  return end == folder.end();
}

class Collector {
 public:
  Collector(const BackupChoice& choice, BackupList& list, Listener& listener)
      : choice_(choice), list_(list), listener_(listener) {
    std::error_code error;
    if (!choice.disks.empty()) volumes_ = fs::weakly_canonical(choice.disks, error);
  }

  // One argument; false when it cannot share the root of the earlier ones (told).
  bool Take(const std::string& argument) {
    Placed placed = Place(argument);
    if (list_.root.empty()) {
      list_.root = placed.root.string();
      rootArgument_ = argument;
    } else if (placed.root != fs::path(list_.root)) {
      listener_.Tell(Level::Error, {.topic = Topic::MixedRoots, .path = argument, .text = rootArgument_});
      return false;
    }
    if (placed.absolute && !saidSlash_ && !choice_.quiet) listener_.Tell(Level::Info, {.topic = Topic::LeadingSlash});
    if (placed.dots && !saidDots_ && !choice_.quiet) listener_.Tell(Level::Info, {.topic = Topic::LeadingDots});
    saidSlash_ = saidSlash_ || placed.absolute;
    saidDots_ = saidDots_ || placed.dots;
    if (!choice_.exclusions.Excludes(placed.relative.generic_string()))
      Entry(placed.relative, argument);
    return true;
  }

  bool Refused() const { return refused_; }

 private:
  // A path of the tree: a folder looked into, a regular file taken, anything else skipped.
  void Entry(const fs::path& relative, const std::string& shown) {
    fs::path host = fs::path(list_.root) / relative;
    // One look at each entry: what it is, and of a file its size and time.
    struct stat status;
    if (lstat(host.c_str(), &status) != 0)
      Skip({shown, SkipReason::Missing});
    else if (S_ISLNK(status.st_mode))
      Skip({shown, SkipReason::Link});
    else if (S_ISDIR(status.st_mode))
      Folder(relative);
    else if (S_ISREG(status.st_mode))
      File(relative, host, status);
    else
      Skip({shown, SkipReason::Special});
  }

  void Folder(const fs::path& relative) {
    std::string shown = relative.generic_string();
    // Every file inside would be skipped for its name: said once, for the folder.
    if (BadName(relative)) return Skip({shown, SkipReason::BadCharacter});
    std::error_code error;
    std::vector<std::string> names;
    for (fs::directory_iterator it(fs::path(list_.root) / relative, error), end; !error && it != end;
         it.increment(error))
      names.push_back(it->path().filename().string());
    if (error) return Skip({shown, SkipReason::Unreadable, error.message()});
    std::sort(names.begin(), names.end());
    for (const std::string& entry : names) {
      fs::path inner = relative.empty() ? fs::path(entry) : relative / entry;
      if (!choice_.exclusions.Excludes(inner.generic_string())) Entry(inner, inner.generic_string());
    }
  }

  void File(const fs::path& relative, const fs::path& host, const struct stat& status) {
    std::string stored = Stored(relative);
    if (!seen_.insert(stored).second) return;
    std::string shown = relative.generic_string();
    if (!volumes_.empty() && Inside(host, volumes_, realFolders_)) {
      if (host.filename() != kPileLockName) listener_.Tell(Level::Warning, {.topic = Topic::InDisksFolder, .path = shown});
      return;
    }
    uint64_t size = static_cast<uint64_t>(status.st_size);
    std::string unreadable = Unreadable(host);
    if (BadName(relative)) return Skip({shown, SkipReason::BadCharacter});
    if (stored.size() > kMaxStoredPath) return Skip({shown, SkipReason::PathTooLong, "", stored.size()});
    if (!unreadable.empty()) return Skip({shown, SkipReason::Unreadable, unreadable});
    if (size >= kFourGiB) return Skip({shown, SkipReason::TooBig, "", size});
    auto [other, fresh] = byFoldedName_.emplace(Folded(stored), shown);
    if (!fresh) return Skip({shown, SkipReason::CaseTwin, other->second});
    list_.files.push_back({stored, size, host.string(), LookOf(status)});
    list_.total += size;
  }

  void Skip(const SkippedPath& skipped) {
    list_.skipped.push_back(skipped);
    refused_ = refused_ || choice_.strict;
    Note note{.topic = choice_.strict ? Topic::PathRefused : Topic::PathSkipped, .path = skipped.path,
              .text = skipped.text, .count = skipped.count, .skip = skipped.reason};
    listener_.Tell(choice_.strict ? Level::Error : Level::Warning, note);
  }

  const BackupChoice& choice_;
  BackupList& list_;
  Listener& listener_;
  fs::path volumes_;
  std::map<fs::path, fs::path> realFolders_;  // real paths of the files' folders, for Inside
  std::string rootArgument_;
  bool saidSlash_ = false;
  bool saidDots_ = false;
  bool refused_ = false;
  std::set<std::string> seen_;
  std::map<std::string, std::string> byFoldedName_;
};

}  // namespace

bool CollectBackupFiles(const BackupChoice& choice, BackupList& list, Listener& listener) {
  Collector collector(choice, list, listener);
  bool ok = true;
  for (const std::string& argument : choice.paths) ok = collector.Take(argument) && ok;
  ok = ok && !collector.Refused();
  if (list.files.size() > kMaxFiles) {
    listener.Tell(Level::Error, {.topic = Topic::TooManyFiles, .count = list.files.size()});
    ok = false;
  }
  if (list.total >= kFourGiB) {
    listener.Tell(Level::Error, {.topic = Topic::TotalTooBig, .count = list.total});
    ok = false;
  }
  if (ok && list.files.empty()) {
    listener.Tell(Level::Error, {.topic = Topic::NothingToBackUp});
    ok = false;
  }
  return ok;
}

std::vector<ChangedFile> ChangedFiles(const BackupList& list) {
  std::vector<ChangedFile> changed;
  for (const BackupFile& file : list.files) {
    FileLook after = LookAt(file.host);
    Change change = HowChanged(file.look, after);
    if (change == Change::None) continue;
    std::string path = file.stored;
    std::replace(path.begin(), path.end(), '\\', '/');
    changed.push_back({path, file.look, after, change});
  }
  return changed;
}

}  // namespace driver
