// keepsake salvage: every byte that can be saved from damaged, incomplete or unordered
// disks. The one command that reads volumes below the host, with the format's scan: each
// set's volumes are read twice, once to find where every block belongs (PieceMap) and
// once to write the blocks placed; memory holds a few blocks and the file table.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "app/commands.h"
#include "app/messages.h"
#include "app/progress.h"
#include "app/salvage_output.h"
#include "app/salvage_report.h"
#include "app/salvage_sets.h"
#include "app/summary.h"
#include "app/terminal.h"
#include "app/text_escape.h"
#include "app/volume_file.h"
#include "driver/image_disks.h"
#include "inspect/volume_scan.h"

namespace fs = std::filesystem;

namespace app {
namespace {

using keepsake::ScanItem;
using keepsake::ScanKind;

// Called for each item of a volume's scan, with the run tracker fed; false stops the scan.
template <typename OnItem>
bool ScanVolume(keepsake::VolumeScan* scan, uint16_t number, const FoundVolume& found,
                std::vector<uint8_t>& decoded, OnItem onItem) {
  VolumeFile file(found.place);
  // A volume that cannot be opened counts as read without items: false is kept for interruption,
  // so the caller goes on to the next volume.
  if (!file.Open()) return true;
  keepsake::VolumeHeader header;
  keepsake::BeginScan(scan, file.Source(), &header);
  // Set after BeginScan, so the scan carries the number the set files this volume under, the same
  // one StartRuns gets.
  scan->volumeNumber = number;
  keepsake::RunTracker runs = keepsake::StartRuns(number);
  ScanItem item;
  do {
    if (Interrupted()) return false;
    keepsake::ScanNext(scan, &item, decoded.data());
    // The tracker is fed before onItem runs, so runs.open already counts the present block when a
    // callback looks at it; Write depends on this. The closing kEnd or kCatalogue item is handed
    // over too, because the loop tests the kind only afterwards.
    bool closed = keepsake::FeedRun(&runs, item);
    onItem(item, runs, closed, header);
  } while (item.kind != ScanKind::kEnd && item.kind != ScanKind::kCatalogue);
  return true;
}

class SetSalvage {
 public:
  // An empty folder reads the set and writes nothing (list --records).
  SetSalvage(const FoundSet& set, const std::string& folder, const Options& options)
      : set_(set), write_(!folder.empty()), output_(folder, options.overwrite), scan_(std::make_unique<keepsake::VolumeScan>()),
        decoded_(keepsake::kBlockSize) {
    outcome_.set = &set;
    outcome_.folder = folder;
    map_.totalSize = set.identity.totalSize;
    map_.fileCount = set.identity.fileCount;
  }

  // False when interrupted.
  bool Run() {
    for (const auto& [number, volume] : set_.volumes)
      if (!Find(number, volume)) return false;
    keepsake::SettlePieces(&map_);
    outcome_.catalogue = map_.hasCatalogue;
    outcome_.findings = map_.findings;
    uint16_t last = catalogueDisk_ != 0 ? catalogueDisk_ : set_.volumes.empty() ? 0 : set_.volumes.rbegin()->first;
    for (uint16_t disk = 1; disk < last; ++disk)
      if (set_.volumes.count(disk) == 0) outcome_.missing.push_back(disk);
    Prepare();
    if (!write_) return true;
    for (const auto& [number, volume] : set_.volumes)
      if (!Write(number, volume)) return false;
    Finish();
    return true;
  }

  SetOutcome& Outcome() { return outcome_; }

 private:
  // The first reading: records, runs, unreadable stretches and the catalogue.
  bool Find(uint16_t number, const FoundVolume& volume) {
    return ScanVolume(scan_.get(), number, volume, decoded_,
                      [&](const ScanItem& item, keepsake::RunTracker& runs, bool closed, const keepsake::VolumeHeader&) {
      if (item.kind == ScanKind::kRecord) keepsake::AddRecord(&map_, number, item);
      if (item.kind == ScanKind::kLost) outcome_.unreadable.push_back({number, item.offset, item.size});
      if (closed) keepsake::AddRun(&map_, runs.closed);
      if (item.kind == ScanKind::kCatalogue && !map_.hasCatalogue) ReadCatalogue(number);
    });
  }

  void ReadCatalogue(uint16_t number) {
    // The set's FileCount: a header whose own differs is damaged there.
    const uint16_t count = set_.identity.fileCount;
    if (keepsake::OpenCatalogue(&scan_->reader, count) != keepsake::VolumeDamage::kNone) return;
    catalogueDisk_ = number;
    uint16_t read = 0;
    for (; read < count; ++read) {
      keepsake::FileEntry entry;
      keepsake::VolumeDamage damage = keepsake::ReadCatalogueEntry(&scan_->reader, &entry);
      // An entry with data but no piece is the map's to judge, as every other entry read.
      if (damage != keepsake::VolumeDamage::kNone && damage != keepsake::VolumeDamage::kEntryWithoutPiece) break;
      keepsake::AddCatalogueEntry(&map_, entry);
    }
    outcome_.catalogueCut = read < count;
    outcome_.catalogueDisk = number;
    outcome_.catalogueRead = read;
  }

  void Prepare() {
    for (const keepsake::SalvagedFile& file : map_.files) {
      FileOutcome outcome{file, "", ""};
      if (write_ && file.outcome != keepsake::Salvage::kLost) {
        std::string shown;
        Ready ready = output_.Prepare(file.key, file.entry.Path, file.outcome == keepsake::Salvage::kWhole, &shown);
        outcome.refused = ready == Ready::kOutside;
        if (ready == Ready::kReady) outcome.restoredAs = shown;
        else if (outcome.refused) outcome.problem = Text(Msg::SalvageOutside);
        else if (ready == Ready::kNoFolder) outcome.problem = Fill(Msg::SalvageNoFolder, {shown});
        else outcome.problem = Text(Msg::SalvageExists);
        if (!outcome.problem.empty())
          SayWarning(Printable(file.entry.Path) + ": " + outcome.problem);
      }
      outcome_.files.push_back(outcome);
    }
  }

  // The second reading: each block placed goes to its file at its offset.
  bool Write(uint16_t number, const FoundVolume& volume) {
    // The same scan and tracker as in Find, so a run starts at the same offset in both readings
    // and can be looked up by volume number and that offset.
    return ScanVolume(scan_.get(), number, volume, decoded_,
                      [&](const ScanItem& item, keepsake::RunTracker& runs, bool, const keepsake::VolumeHeader&) {
      // Bad blocks are not written, so their place in the file stays a hole.
      if (item.kind != ScanKind::kBlock) return;
      const keepsake::Placement* placed = keepsake::PlacementOf(map_, number, runs.open.offset);
      if (placed == nullptr) return;
      // slot is the run's first block within the file, and count already includes this block,
      // hence the 1 taken off. With slot 4, the run's third block has count 3 and goes to 6 *
      // kBlockSize. Widening count to 64 bits keeps the product from wrapping in large files.
      uint64_t offset = (placed->slot + uint64_t{runs.open.count} - 1) * keepsake::kBlockSize;
      // A failed write only marks its file; the reading goes on for the sake of the others.
      if (!output_.Write(placed->file, offset, decoded_.data(), item.decoded)) failed_.push_back(placed->file);
    });
  }

  void Finish() {
    for (FileOutcome& file : outcome_.files) {
      if (file.restoredAs.empty()) continue;
      bool whole = file.file.outcome == keepsake::Salvage::kWhole;
      bool wrote = std::find(failed_.begin(), failed_.end(), file.file.key) == failed_.end();
      if (!output_.Finish(file.file.key, file.file.entry, whole) || !wrote) {
        file.problem = Text(Msg::SalvageNotWritten);
        SayError(Printable(file.restoredAs) + ": " + file.problem);
        file.restoredAs.clear();
      }
    }
  }

  const FoundSet& set_;
  bool write_;
  SalvageOutput output_;
  std::unique_ptr<keepsake::VolumeScan> scan_;
  // Holds one decoded block, which ScanNext may overwrite at its next call, so a callback must use
  // the bytes before it returns.
  std::vector<uint8_t> decoded_;
  keepsake::PieceMap map_;
  // 0 means that no catalogue could be opened; disk numbers count from 1.
  uint16_t catalogueDisk_ = 0;
  // One entry per failed write, so a key may stand here several times; Finish only asks whether it
  // is present.
  std::vector<keepsake::FileKey> failed_;
  SetOutcome outcome_;
};

// A set's own folder when several sets are salvaged at once: NAME-DATE-TIME-SESSION.
std::string SetFolder(const FoundSet& set) {
  char stamp[64];
  const keepsake::SetIdentity& id = set.identity;
  // For 5 March 1994, 09:07:02 and session 12 this gives "-19940305-090702-12".
  std::snprintf(stamp, sizeof stamp, "-%04u%02u%02u-%02u%02u%02u-%d", id.date.Year, id.date.Month, id.date.Day,
                id.time.Hour, id.time.Minute, id.time.Second, id.sessionId);
  return set.name + stamp;
}

// A file named as an image is one unless it starts as a volume does (a dump of any name).
bool IsImage(const std::string& file) {
  if (!driver::IsImageName(file)) return false;
  VolumeFile volume({file, ""});
  keepsake::VolumeReader reader;
  keepsake::VolumeHeader header;
  return !volume.Open() || keepsake::ReadVolumeHeader(&reader, volume.Source(), &header) != keepsake::HeaderVerdict::kSound;
}

// The volume files given and under the folder, and those in the images given; false (said)
// when the folder is missing.
bool Gather(const Options& options, const std::string& folder, Gathered* gathered) {
  std::vector<std::string> files, images = driver::ImagesToRead(options.disks);
  for (const std::string& path : options.paths) (IsImage(path) ? images : files).push_back(path);
  if (!folder.empty()) {
    if (!fs::is_directory(folder)) {
      SayError(Fill(Msg::NoFolder, {folder}));
      return false;
    }
    std::vector<std::string> under = FilesUnder(folder);
    files.insert(files.end(), under.begin(), under.end());
  }
  std::vector<DamagedImage> damaged;
  std::vector<VolumePlace> places = PlacesOf(files, images, &damaged);
  *gathered = GatherSets(places, std::move(damaged));
  return true;
}

// Salvages (or, with no root, only reads) every set and prints the report; the report's
// exit status, or nothing when interrupted.
std::optional<int> SalvageSets(const Options& options, const Gathered& gathered, const std::string& root) {
  if (gathered.sets.empty()) SayError(Text(Msg::SalvageNoVolumes));
  SalvageReport report;
  report.strays = &gathered.strays;
  report.damagedImages = &gathered.damagedImages;
  std::set<std::string> folders;
  for (const FoundSet& set : gathered.sets) {
    std::string folder = root.empty() || gathered.sets.size() == 1 ? root : root + "/" + SetFolder(set);
    // Sets that differ only in FileCount or TotalSize share the name; each still gets its own.
    for (int n = 2; !root.empty() && !folders.insert(folder).second; ++n)
      folder = root + "/" + SetFolder(set) + "-" + std::to_string(n);
    std::error_code error;
    if (!folder.empty()) fs::create_directories(folder, error);
    SetSalvage salvage(set, folder, options);
    if (!salvage.Run()) {
      SayError(Text(Msg::Interrupted));
      return std::nullopt;
    }
    report.sets.push_back(salvage.Outcome());
  }
  FILE* out = stdout;
  if (!options.report.empty() && (out = std::fopen(options.report.c_str(), "w")) == nullptr) {
    SayError(Printable(options.report) + ": " + Text(Msg::SalvageNotWritten));
    out = stdout;
  }
  if (options.json)
    PrintSalvageJson(report, out);
  else if (!options.quiet || out != stdout)
    PrintSalvageText(report, out);
  if (out != stdout) std::fclose(out);
  return SalvageStatus(report);
}

}  // namespace

// Gathers before it makes the target, so a missing source folder leaves no empty target folder
// behind.
int SalvageCommand(const Options& options) {
  Gathered gathered;
  if (!Gather(options, options.disks.pile, &gathered)) return 1;
  std::error_code error;
  fs::create_directories(options.to, error);
  // This test decides, not the error of create_directories, so a folder that already stands is as
  // good as a new one.
  if (!fs::is_directory(options.to)) {
    SayError(Fill(Msg::NoFolder, {options.to}));
    return 1;
  }
  // Later paths are built as root + "/" + name, so "/tmp/out/" becomes "/tmp/out", while "/" alone
  // is kept.
  std::string root = fs::absolute(options.to, error).lexically_normal().string();
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  return SalvageSets(options, gathered, root).value_or(1);
}

// Runs only the first reading, through the empty root. Its status is 0 once a set was found and
// read without interruption, even if files are damaged or lost.
int ListRecordsCommand(const Options& options) {
  const std::string& folder = options.disks.pile.empty() ? options.disks.medium : options.disks.pile;
  Gathered gathered;
  if (!Gather(options, folder, &gathered)) return 1;
  return SalvageSets(options, gathered, "").has_value() && !gathered.sets.empty() ? 0 : 1;
}

// True, with *file set, when the folder holds exactly one volume of one set and no strays.
bool SingleDisk(const Options& options, std::string* file) {
  if (options.disks.pile.empty()) return false;
  std::vector<DamagedImage> none;
  Gathered gathered = GatherSets(PlacesOf(FilesUnder(options.disks.pile), {}, &none));
  if (gathered.sets.size() != 1 || gathered.sets[0].volumes.size() != 1 || !gathered.strays.empty()) return false;
  const FoundVolume& volume = gathered.sets[0].volumes.begin()->second;
  // A one-disk set is verified whole by the control.
  if (volume.number == 1 && volume.header.CatalogueOffset != 0) return false;
  *file = volume.file;
  return true;
}

// The file must form a set, as one accepted by SingleDisk does: the first set and its first volume
// are used untested.
int VerifyDiskCommand(const Options& options, const std::string& file) {
  Gathered gathered = GatherSets({{file, ""}});
  const auto& [number, volume] = *gathered.sets[0].volumes.begin();
  auto scan = std::make_unique<keepsake::VolumeScan>();
  std::vector<uint8_t> decoded(keepsake::kBlockSize);
  uint64_t good = 0, bad = 0, bytes = 0;
  std::vector<Unreadable> unreadable;
  bool done = ScanVolume(scan.get(), number, volume, decoded,
                         [&](const ScanItem& item, keepsake::RunTracker&, bool, const keepsake::VolumeHeader&) {
    if (item.kind == ScanKind::kBlock) ++good, bytes += item.decoded;
    if (item.kind == ScanKind::kBadBlock) ++bad;
    if (item.kind == ScanKind::kLost) unreadable.push_back({number, item.offset, item.size});
  });
  if (!done) {
    SayError(Text(Msg::Interrupted));
    return 1;
  }
  std::string disk = std::to_string(number);
  Summary summary;
  summary.command = "verify";
  summary.disks = 1;
  summary.bytes = bytes;  // of the blocks that decoded: a single disk vouches for no whole file
  // Each unreadable stretch becomes a failure of its own, while bad blocks are summed into one;
  // either kind makes the status 1.
  for (const Unreadable& u : unreadable) {
    std::string said = Fill(Msg::SalvageUnreadable, {disk, Grouped(u.length), Grouped(u.offset)});
    SayError(said);
    summary.failed.push_back({file, "unreadable", said});
  }
  if (bad > 0) {
    std::string said = Fill(Msg::VerifyDiskBad, {disk, Printable(file), Grouped(bad)});
    SayError(said);
    summary.failed.push_back({file, "checksum", said});
  }
  summary.status = summary.failed.empty() ? 0 : 1;
  if (options.json)
    PrintJsonSummary(summary);
  else if (summary.status == 0 && !options.quiet)
    std::printf("%s\n", Fill(Msg::VerifyDiskDone, {disk, Printable(file), Grouped(good)}).c_str());
  return summary.status;
}

}  // namespace app
