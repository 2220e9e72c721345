// The whole command on the machine's own trees: the system headers, the Python library and
// the folder that holds the most files, backed up onto piles of 360K and 1.44M disks and
// onto 1.44M images. A sound set verifies, lists every file it stores and restores each one
// byte for byte with its time; with a middle disk gone and 4 KiB of another disk zeroed,
// verify fails exactly the files that restore fails, and every other file comes back whole.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iomanip>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "program.h"

namespace fs = std::filesystem;
using apptest::Keepsake;
using apptest::Outcome;
using apptest::ReadFile;
using apptest::TempFolder;

namespace {

// At most this many files of a tree onto 360K disks: its catalogue (152 bytes a file, behind
// 32767 free bytes) then takes a disk of its own, and one disk still holds it.
constexpr size_t kFilesOn360K = 2150;
// Onto 1.44M disks: below the 9,370 files whose catalogue one disk holds.
constexpr size_t kFilesOn144M = 9000;
constexpr uint64_t kMostBytes = uint64_t{160} << 20;

struct Medium {
  const char* name;
  const char* option;  // --disks or --images
  const char* size;
  size_t files;  // at most this many files of a tree
  size_t least;  // a tree with fewer files makes no set worth the test
  bool catalogueAlone;  // the set's catalogue takes its last disk alone
};

struct Tree {
  const char* name;
  // The tree's root, when the machine has one of at least least files.
  std::function<std::optional<fs::path>(size_t least)> find;
  size_t files;  // at most this many of its files, whatever the medium takes
  size_t least;  // fewer files than this make it no such tree
};

// What a backup is given: its root as one path, or its first files one by one when the root
// holds more than a set of the medium takes. Paths relative to parent, with '/'.
struct Chosen {
  fs::path parent;
  std::vector<std::string> given;
  bool oneByOne = false;
  std::map<std::string, bool> entries;  // every entry that is no folder: a regular file?
};

std::vector<fs::path> Sorted(const fs::path& folder) {
  std::vector<fs::path> names;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    names.push_back(it->path());
  std::sort(names.begin(), names.end());
  return names;
}

bool IsFolder(const fs::path& path) {
  std::error_code error;
  return fs::symlink_status(path, error).type() == fs::file_type::directory;
}

bool IsRegular(const fs::path& path) {
  std::error_code error;
  return fs::symlink_status(path, error).type() == fs::file_type::regular;
}

// The entries below folder in name order, links not followed, until there are files regular
// files or kMostBytes of them; false when that cut the walk short.
bool Walk(const fs::path& folder, size_t files, Chosen& chosen, size_t& regular, uint64_t& bytes) {
  for (const fs::path& path : Sorted(folder)) {
    if (IsFolder(path)) {
      if (!Walk(path, files, chosen, regular, bytes)) return false;
      continue;
    }
    std::error_code error;
    bool isRegular = IsRegular(path);
    uint64_t size = isRegular ? fs::file_size(path, error) : 0;
    if (regular == files || bytes + size > kMostBytes) return false;
    regular += isRegular ? 1 : 0;
    bytes += size;
    chosen.entries[path.lexically_relative(chosen.parent).generic_string()] = isRegular;
  }
  return true;
}

Chosen Choose(const fs::path& root, size_t files) {
  Chosen chosen;
  chosen.parent = root.parent_path();
  size_t regular = 0;
  uint64_t bytes = 0;
  chosen.oneByOne = !Walk(root, files, chosen, regular, bytes);
  if (chosen.oneByOne)
    for (const auto& [path, isRegular] : chosen.entries) chosen.given.push_back(path);
  else
    chosen.given.push_back(root.filename().string());
  return chosen;
}

// The regular files directly in folder, or below it too.
size_t RegularFiles(const fs::path& folder, bool below) {
  size_t count = 0;
  for (const fs::path& path : Sorted(folder))
    count += IsRegular(path) ? 1 : below && IsFolder(path) ? RegularFiles(path, true) : 0;
  return count;
}

std::optional<fs::path> Enough(const fs::path& folder, size_t least) {
  if (IsFolder(folder) && RegularFiles(folder, true) >= least) return folder;
  return std::nullopt;
}

std::optional<fs::path> Headers(size_t least) { return Enough("/usr/include", least); }

std::optional<fs::path> PythonLibrary(size_t least) {
  for (const fs::path& lib : {fs::path("/usr/lib"), fs::path("/usr/local/lib")})
    for (const fs::path& path : Sorted(lib))
      if (path.filename().string().starts_with("python3.") && Enough(path, least)) return path;
  return std::nullopt;
}

// The folder with the most regular files in it, of those down to depth levels below folder.
void MostFiles(const fs::path& folder, int depth, fs::path& best, size_t& most) {
  size_t count = RegularFiles(folder, false);
  if (count > most) {
    best = folder;
    most = count;
  }
  if (depth > 0)
    for (const fs::path& path : Sorted(folder))
      if (IsFolder(path)) MostFiles(path, depth - 1, best, most);
}

std::optional<fs::path> FullestFolder(size_t least) {
  fs::path best;
  size_t most = 0;
  for (const char* top : {"/usr/share", "/usr/lib", "/usr/include", "/usr/bin"}) MostFiles(top, 3, best, most);
  return most >= least ? std::optional<fs::path>(best) : std::nullopt;
}

// The text of key's JSON string in line, its escapes undone (\u as UTF-8).
std::string JsonText(const std::string& line, const std::string& key) {
  size_t at = line.find("\"" + key + "\": \"");
  if (at == std::string::npos) return "";
  std::string text;
  for (at += key.size() + 5; at < line.size() && line[at] != '"'; ++at) {
    if (line[at] != '\\') {
      text += line[at];
      continue;
    }
    char c = line[++at];
    if (c != 'u') {
      text += c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c == 'b' ? '\b' : c == 'f' ? '\f' : c;
      continue;
    }
    unsigned code = static_cast<unsigned>(std::stoul(line.substr(at + 1, 4), nullptr, 16));
    at += 4;
    if (code < 0x80) {
      text += static_cast<char>(code);
    } else if (code < 0x800) {
      text += static_cast<char>(0xC0 | code >> 6);
      text += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      text += static_cast<char>(0xE0 | code >> 12);
      text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      text += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  return text;
}

long long JsonNumber(const std::string& json, const std::string& key) {
  size_t at = json.find("\"" + key + "\": ");
  return at == std::string::npos ? -1 : std::stoll(json.substr(at + key.size() + 4));
}

// A stored path as a host path relative to the folder the backup ran in.
std::string Host(std::string stored) {
  std::replace(stored.begin(), stored.end(), '\\', '/');
  return stored;
}

struct StoredTime {
  std::string date, time;  // "2024-03-01", "10:15:00"
  bool operator==(const StoredTime&) const = default;
};

// The files of list --json, by host path.
std::map<std::string, StoredTime> StoredFiles(const std::string& json) {
  std::map<std::string, StoredTime> files;
  std::istringstream lines(json);
  for (std::string line; std::getline(lines, line);)
    if (line.starts_with("    {\"path\": "))
      files[Host(JsonText(line, "path"))] = {JsonText(line, "date"), JsonText(line, "time")};
  return files;
}

// The paths of a summary's list (skipped or failed) by host path, less the problems of the
// set rather than of one file (an empty path).
std::set<std::string> Listed(const std::string& json, const std::string& list) {
  std::set<std::string> paths;
  std::istringstream lines(json);
  bool inside = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("  \"" + list + "\": [")) inside = !line.ends_with("[],");
    else if (line.starts_with("  ]")) inside = false;
    else if (inside && !JsonText(line, "path").empty()) paths.insert(Host(JsonText(line, "path")));
  }
  return paths;
}

// The files that salvage's report calls whole, as host paths.
std::set<std::string> SalvagedWhole(const std::string& report) {
  std::set<std::string> paths;
  std::istringstream lines(report);
  const std::string head = "  whole     ";
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with(head)) continue;
    paths.insert(Host(line.substr(head.size(), line.rfind("  (disks") - head.size())));
  }
  return paths;
}

template <typename Keys>
std::set<std::string> KeysOf(const Keys& map) {
  std::set<std::string> keys;
  for (const auto& [key, value] : map) keys.insert(key);
  return keys;
}

// What is in one set and not the other, a few of each, for a failure's message.
std::string Difference(const std::set<std::string>& a, const char* aName, const std::set<std::string>& b,
                       const char* bName) {
  std::string said;
  for (auto [from, fromName, other] : {std::tuple{&a, aName, &b}, std::tuple{&b, bName, &a}}) {
    std::vector<std::string> only;
    std::set_difference(from->begin(), from->end(), other->begin(), other->end(), std::back_inserter(only));
    said += std::to_string(only.size()) + " only in " + fromName + ":";
    for (size_t i = 0; i < std::min<size_t>(only.size(), 5); ++i) said += " " + only[i];
    said += "\n";
  }
  return said;
}

std::string FirstLines(const std::string& text, int lines = 12) {
  size_t at = 0;
  for (int i = 0; i < lines && at != std::string::npos; ++i) at = text.find('\n', at + 1);
  return text.substr(0, at);
}

// A modification time as the set stores it: local time in even seconds, 1980 at the earliest.
std::tm DosTime(time_t seconds) {
  std::tm local{};
  localtime_r(&seconds, &local);
  if (local.tm_year < 80) {
    local = std::tm{};
    local.tm_year = 80;
    local.tm_mday = 1;
  }
  local.tm_sec -= local.tm_sec % 2;
  local.tm_isdst = -1;
  return local;
}

StoredTime Shown(const std::tm& time) {
  char date[16], clock[16];
  std::strftime(date, sizeof date, "%Y-%m-%d", &time);
  std::strftime(clock, sizeof clock, "%H:%M:%S", &time);
  return {date, clock};
}

time_t ModificationTime(const fs::path& path) {
  struct stat status {};
  return lstat(path.c_str(), &status) == 0 ? status.st_mtime : -1;
}

// The set stores every regular file it was given but those the backup skipped (or that lie
// in a folder it skipped), each with its time; every link or special file is skipped.
void ExpectStoredAsGiven(const Chosen& chosen, const std::map<std::string, StoredTime>& stored,
                         const std::set<std::string>& skipped) {
  std::set<std::string> wanted;
  for (const auto& [path, isRegular] : chosen.entries) {
    bool skip = std::any_of(skipped.begin(), skipped.end(), [&](const std::string& s) {
      return path == s || path.starts_with(s + "/");
    });
    if (isRegular && !skip) wanted.insert(path);
    EXPECT_TRUE(isRegular || skip) << path << " is no regular file and was not skipped";
  }
  EXPECT_TRUE(KeysOf(stored) == wanted) << Difference(KeysOf(stored), "the list", wanted, "the tree");
  for (const auto& [path, time] : stored) {
    if (wanted.count(path) == 0) continue;
    EXPECT_EQ(time, Shown(DosTime(ModificationTime(chosen.parent / path)))) << path;
  }
}

// out holds every stored file but the failed ones, each byte for byte the file it was made
// from, with its stored time, and nothing else.
void ExpectRestored(const Chosen& chosen, const fs::path& out, const std::map<std::string, StoredTime>& stored,
                    const std::set<std::string>& failed) {
  std::set<std::string> wanted;
  for (const auto& [path, time] : stored)
    if (failed.count(path) == 0) wanted.insert(path);
  std::set<std::string> found;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(out))
    if (!entry.is_directory()) found.insert(entry.path().lexically_relative(out).generic_string());
  EXPECT_TRUE(found == wanted) << Difference(found, "the restored tree", wanted, "the set less its failed files");
  for (const std::string& path : found) {
    if (wanted.count(path) == 0) continue;
    EXPECT_TRUE(ReadFile(out / path) == ReadFile(chosen.parent / path)) << path << " differs from its original";
    const StoredTime& time = stored.at(path);
    std::tm parts{};
    std::istringstream(time.date + " " + time.time) >> std::get_time(&parts, "%Y-%m-%d %H:%M:%S");
    parts.tm_isdst = -1;
    EXPECT_EQ(ModificationTime(out / path), std::mktime(&parts)) << path << " restored without its time";
  }
}

// Where disk n of a set lies: a pile's disk folder, or an image.
fs::path Disk(const fs::path& set, const Medium& medium, int n) {
  return set / ("disk" + std::to_string(n) + (std::string(medium.option) == "--images" ? ".img" : ""));
}

// The file that holds disk n's volume, and where the volume starts in it: the volume file of
// a pile's disk, or the image, whose fresh FAT keeps the volume in one run of clusters.
std::pair<fs::path, size_t> Volume(const fs::path& set, const Medium& medium, int n) {
  fs::path disk = Disk(set, medium, n);
  if (IsFolder(disk)) return {Sorted(disk).at(0), 0};
  size_t header = ReadFile(disk).find(std::string("\x77\x65\x10\x72", 4));
  return {disk, header == std::string::npos ? 0 : header};
}

uint32_t CatalogueOffset(const fs::path& set, const Medium& medium, int n) {
  auto [file, start] = Volume(set, medium, n);
  std::string bytes = ReadFile(file);
  uint32_t offset = 0;
  if (bytes.size() >= start + 34) std::memcpy(&offset, bytes.data() + start + 30, sizeof offset);
  return offset;
}

void ZeroMiddle(const fs::path& set, const Medium& medium, int n) {
  auto [file, start] = Volume(set, medium, n);
  size_t middle = start + (fs::file_size(file) - start) / 2;
  std::fstream volume(file, std::ios::in | std::ios::out | std::ios::binary);
  volume.seekp(static_cast<std::streamoff>(middle));
  volume.write(std::string(4096, '\0').data(), 4096);
}

void PrintTo(const Tree& tree, std::ostream* out) { *out << tree.name; }
void PrintTo(const Medium& medium, std::ostream* out) { *out << medium.name; }

using Param = std::tuple<Tree, Medium>;

class RealTree : public testing::TestWithParam<Param> {};

TEST_P(RealTree, SoundSetRestoresWholeAndDamagedSetFailsTheSameFilesInVerifyAndRestore) {
  const auto& [tree, medium] = GetParam();
  const size_t least = std::max(tree.least, medium.least);
  std::optional<fs::path> root = tree.find(least);
  if (!root) GTEST_SKIP() << "the machine has no " << tree.name << " of " << least << " files or more";
  Chosen chosen = Choose(*root, std::min(tree.files, medium.files));
  TempFolder t;
  const std::string set = t / "set";
  std::vector<std::string> backup{"backup", medium.option, set, "--disk-size", medium.size, "--json"};
  if (chosen.oneByOne) {
    std::string list;
    for (const std::string& path : chosen.given) list += path + '\0';
    apptest::WriteFile(t / "given", list);
    backup.insert(backup.end(), {"--null", "-T", t / "given"});
  } else {
    backup.insert(backup.end(), chosen.given.begin(), chosen.given.end());
  }
  Outcome made = Keepsake(backup, chosen.parent.string());
  std::set<std::string> skipped = Listed(made.out, "skipped");
  ASSERT_EQ(made.status, skipped.empty() ? 0 : 1) << FirstLines(made.err);
  ASSERT_TRUE(apptest::Contains(made.out, "\"errors\": []")) << made.out.substr(made.out.find("\"failed\""));

  Outcome list = Keepsake({"list", medium.option, set, "--json"});
  ASSERT_EQ(list.status, 0) << list.err;
  const std::map<std::string, StoredTime> stored = StoredFiles(list.out);
  const int disks = static_cast<int>(JsonNumber(list.out, "disks"));
  ASSERT_EQ(static_cast<long long>(stored.size()), JsonNumber(list.out, "fileCount"));
  ExpectStoredAsGiven(chosen, stored, skipped);
  if (medium.catalogueAlone) {
    EXPECT_EQ(CatalogueOffset(set, medium, disks), 140u)
        << "the last disk should hold the catalogue alone, behind its header: " << stored.size() << " files";
  }

  Outcome verify = Keepsake({"verify", medium.option, set, "--json"});
  EXPECT_EQ(verify.status, 0) << FirstLines(verify.err);
  Outcome restore = Keepsake({"restore", medium.option, set, "--to", t / "out", "--json"});
  EXPECT_EQ(restore.status, 0) << FirstLines(restore.err);
  ExpectRestored(chosen, t / "out", stored, {});
  Outcome salvage = Keepsake({"salvage", medium.option, set, "--to", t / "salvaged"});
  EXPECT_EQ(salvage.status, 0) << FirstLines(salvage.out);
  EXPECT_EQ(SalvagedWhole(salvage.out), KeysOf(stored)) << "salvage of the sound set:\n" << FirstLines(salvage.out, 20);

  // A middle disk lost, and 4 KiB in the middle of the next disk's volume zeroed.
  if (disks < 4) GTEST_SKIP() << "a set of " << disks << " disks has no middle disk to lose beside another to damage";
  const std::string damaged = t / "damaged";
  fs::copy(set, damaged, fs::copy_options::recursive);
  fs::remove_all(Disk(damaged, medium, disks / 2));
  ZeroMiddle(damaged, medium, disks / 2 + 1);
  Outcome verifyDamaged = Keepsake({"verify", medium.option, damaged, "--json"});
  Outcome restoreDamaged = Keepsake({"restore", medium.option, damaged, "--to", t / "out-damaged", "--json"});
  EXPECT_EQ(verifyDamaged.status, 1);
  EXPECT_EQ(restoreDamaged.status, 1);
  std::set<std::string> verifyFailed = Listed(verifyDamaged.out, "failed");
  std::set<std::string> restoreFailed = Listed(restoreDamaged.out, "failed");
  EXPECT_FALSE(restoreFailed.empty());
  EXPECT_TRUE(verifyFailed == restoreFailed)
      << Difference(verifyFailed, "verify's failed files", restoreFailed, "restore's failed files")
      << "verify said:\n" << FirstLines(verifyDamaged.err, 20);
  ExpectRestored(chosen, t / "out-damaged", stored, restoreFailed);
  // Salvage gets back whole at least every file that restore got back.
  Outcome salvageDamaged = Keepsake({"salvage", medium.option, damaged, "--to", t / "salvaged-damaged"});
  EXPECT_EQ(salvageDamaged.status, 1);
  std::set<std::string> whole = SalvagedWhole(salvageDamaged.out);
  for (const auto& [path, time] : stored)
    EXPECT_TRUE(restoreFailed.count(path) != 0 || whole.count(path) != 0) << path << " restored whole, not salvaged whole";
}

// A restore into one folder costs more a file the more files it holds: 3,000 are thousands
// and keep the test short.
const Tree kTrees[] = {
    {"Headers", Headers, kFilesOn144M, 0},
    {"PythonLibrary", PythonLibrary, kFilesOn144M, 0},
    {"FullestFolder", FullestFolder, 3000, 2000},
};

const Medium kMedia[] = {
    {"Pile360K", "--disks", "360K", kFilesOn360K, kFilesOn360K, true},
    {"Pile144M", "--disks", "1.44M", kFilesOn144M, 1000, false},
    {"Images144M", "--images", "1.44M", kFilesOn144M, 1000, false},
};

INSTANTIATE_TEST_SUITE_P(Machine, RealTree, testing::Combine(testing::ValuesIn(kTrees), testing::ValuesIn(kMedia)),
                         [](const testing::TestParamInfo<Param>& info) {
                           return std::string(std::get<0>(info.param).name) + "On" + std::get<1>(info.param).name;
                         });

}  // namespace
