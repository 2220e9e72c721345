// keepsake backup: the files chosen and checked first, then Action 1 onto the disks.
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include "app/backup_paths.h"
#include "app/commands.h"
#include "app/disks.h"
#include "app/files_from.h"
#include "app/image_disks.h"
#include "app/messages.h"
#include "app/pile_lock.h"
#include "app/progress.h"
#include "app/scratch_disks.h"
#include "app/session.h"
#include "app/summary.h"
#include "app/terminal.h"
#include "keepsake.h"

namespace fs = std::filesystem;

namespace app {
namespace {

constexpr uint64_t kVolumeHeaderBytes = 140;
constexpr uint64_t kCatalogueEntryBytes = 152;
constexpr uint64_t kCatalogueMargin = 32767;

// Volumes of this name on pile disks beyond the set's last one belong to an older set; a
// later list or restore would take the highest of them for this set's last disk. Only
// --overwrite removes them, and only inside the pile's own disk folders (never through a
// symbolic link); each removal is said, even with --quiet.
void SettleOlderDisks(const Options& options, const std::string& name, int lastDisk) {
  const std::string& pile = options.disks.pile;
  bool left = false;
  for (const auto& [number, folder] : PileFolders(pile)) {
    if (number <= lastDisk) continue;
    std::error_code error;
    bool linked = fs::is_symlink(fs::symlink_status(folder, error));
    for (const auto& [volume, file] : VolumeFiles(folder, name)) {
      if (options.overwrite && !linked && fs::remove(file, error))
        Say(Fill(Msg::StaleRemoved, {file}));
      else
        left = true;
    }
  }
  if (left) SayWarning(Fill(Msg::StaleDisks, {pile, std::to_string(lastDisk)}));
}

// The catalogue goes onto one disk, behind a volume header, with the control's margin of
// 32767 free bytes; a set of more files than that leaves room for cannot be completed.
bool CatalogueFits(const Options& options, size_t files) {
  std::optional<platform::DiskGeometry> geometry = KnownDiskGeometry(options.disks);
  if (!geometry) return true;
  uint64_t cluster = geometry->ClusterBytes();
  uint64_t header = (kVolumeHeaderBytes + cluster - 1) / cluster * cluster;
  uint64_t catalogue = uint64_t{kCatalogueEntryBytes} * files;
  if (header + catalogue + kCatalogueMargin <= geometry->Bytes()) return true;
  SayError(Fill(Msg::CatalogueTooBig,
                {Grouped(files), Grouped(catalogue), Grouped(geometry->Bytes())}));
  return false;
}

// Skipped paths for the summary.
std::vector<FileProblem> Problems(const std::vector<SkippedPath>& skipped) {
  std::vector<FileProblem> problems;
  for (const SkippedPath& path : skipped) problems.push_back({path.path, ReasonCode(path.reason), path.why});
  return problems;
}

// The run itself: the status, with the figures in summary.
int Back(const Options& options, const BackupList& list, Summary& summary) {
  std::string name = options.name.empty() ? "BACKUP" : options.name;
  PileLock lock;
  if (!options.disks.pile.empty() && !options.dryRun) {
    std::error_code error;
    fs::create_directories(options.disks.pile, error);
    if (!fs::is_directory(options.disks.pile)) {
      SayError(NoFolderText(options.disks.pile));
      return 1;
    }
    if (!lock.Take(options.disks.pile)) return 1;
  }
  std::unique_ptr<Disks> disks = options.dryRun ? MakeScratchDisks(options.disks) : MakeBackupDisks(options.disks);
  Session session(options, *disks, list.root);
  host::Control& control = session.Control();
  control.Set("BackupStartPath", session.StartPath(name));
  for (const BackupFile& file : list.files) control.AddItem(file.stored);
  // -v names a file when its data begins; empty files, which give no Progress, with the next.
  size_t named = 0;
  auto nameUpTo = [&](size_t end) {
    for (; named < end && named < list.files.size(); ++named) NameFile(options, list.files[named].stored);
  };
  // Without -v nothing is named, so nothing is asked of the host for it.
  if (options.verbose)
    session.onProgress = [&] { nameUpTo(static_cast<size_t>(control.GetNumber("FileListIndex")) + 1); };

  // Once an older set's volume goes, its later volumes go first: a run that is killed then
  // leaves no older last disk that list and restore would take for a whole set.
  bool settled = false;
  if (!options.disks.pile.empty() && !options.dryRun)
    session.onOverwrite = [&](int disk) {
      if (!std::exchange(settled, true)) SettleOlderDisks(options, name, disk);
    };

  RunClock clock;
  int16_t result = session.Run(keepsake::kActionBackup);
  summary.disks = control.GetNumber("DiskNumber");
  summary.written = Unsigned(control, "BackupWritten");
  if (result != keepsake::kResultDone) {
    if (Interrupted())
      SayError(Text(Msg::Interrupted));
    else if (session.errorsReported == 0 && !session.gaveUp)
      SayError(Text(Msg::ChangedWhileRead));
    return 1;
  }
  nameUpTo(list.files.size());
  summary.files = list.files.size();
  summary.bytes = list.total;
  if (!options.disks.pile.empty() && !options.dryRun) SettleOlderDisks(options, name, summary.disks);
  if (!options.disks.images.empty() && !options.dryRun) SettleOlderImages(options, name, summary.disks);
  if (!options.quiet && !options.json)
    std::printf("%s\n", Fill(options.dryRun ? Msg::DryRunDone : Msg::BackupDone,
                             {Grouped(summary.files), Grouped(summary.bytes), std::to_string(summary.disks),
                              Grouped(summary.written)})
                            .c_str());
  clock.Report(options, summary.bytes);
  if (list.skipped.empty()) return 0;
  SayWarning(Fill(Msg::SkippedCount, {Grouped(list.skipped.size())}));
  return 1;
}

}  // namespace

int BackupCommand(const Options& options) {
  BackupChoice choice;
  choice.paths = options.paths;
  choice.exclusions = Exclusions(options.excludes);
  const DiskOptions& where = options.disks;
  choice.disks = !where.pile.empty() ? where.pile : !where.images.empty() ? where.images : where.medium;
  choice.strict = options.strict;
  choice.quiet = options.quiet;
  BackupList list;
  Summary summary;
  summary.command = "backup";
  summary.dryRun = options.dryRun;
  if ((!options.filesFrom.empty() && !ReadFilesFrom(options.filesFrom, options.null, choice.paths)) ||
      !CollectBackupFiles(choice, list) || !CatalogueFits(options, list.files.size())) {
    SayError(Text(Msg::NothingWritten));
    summary.status = 1;
  } else {
    summary.status = Back(options, list, summary);
  }
  summary.skipped = Problems(list.skipped);
  if (options.json) PrintJsonSummary(summary);
  return summary.status;
}

}  // namespace app
