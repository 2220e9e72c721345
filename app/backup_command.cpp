// keepsake backup: the files chosen and checked first, then Action 1 onto the disks.
#include <sys/statvfs.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <optional>
#include <system_error>
#include <thread>

#include "app/commands.h"
#include "app/files_from.h"
#include "app/messages.h"
#include "app/note_texts.h"
#include "app/progress.h"
#include "app/session_settings.h"
#include "app/summary.h"
#include "app/terminal.h"
#include "driver/backup_paths.h"
#include "driver/disks.h"
#include "driver/image_disks.h"
#include "driver/pile_lock.h"
#include "driver/scratch_disks.h"
#include "driver/session.h"
#include "keepsake.h"

namespace fs = std::filesystem;

namespace app {
namespace {

// Volumes of this name on pile disks beyond the set's last one belong to an older set; a
// later list or restore would take the highest of them for this set's last disk. Only
// --overwrite removes them, and only inside the pile's own disk folders (never through a
// symbolic link); each removal is said, even with --quiet.
void SettleOlderDisks(const Options& options, const std::string& name, int lastDisk) {
  const std::string& pile = options.disks.pile;
  bool left = false;
  for (const auto& [number, folder] : driver::PileFolders(pile)) {
    if (number <= lastDisk) continue;
    std::error_code error;
    bool linked = fs::is_symlink(fs::symlink_status(folder, error));
    for (const auto& [volume, file] : driver::VolumeFiles(folder, name)) {
      if (options.overwrite && !linked && fs::remove(file, error))
        Say(Fill(Msg::StaleRemoved, {file}));
      else
        left = true;
    }
  }
  if (left) SayWarning(Fill(Msg::StaleDisks, {pile, std::to_string(lastDisk)}));
}

// The bytes and the cluster size of one disk: the geometry of a simulated one, or the whole
// size of the real medium's file system (the last disk is given empty or overwritten).
bool DiskSize(const driver::DiskSettings& options, uint64_t& bytes, uint64_t& cluster) {
  if (std::optional<platform::DiskGeometry> geometry = driver::KnownDiskGeometry(options)) {
    bytes = geometry->Bytes();
    cluster = geometry->ClusterBytes();
    return true;
  }
  struct statvfs medium;
  if (statvfs(options.medium.c_str(), &medium) != 0 || medium.f_frsize == 0) return false;
  bytes = uint64_t{medium.f_blocks} * medium.f_frsize;
  cluster = medium.f_frsize;
  return true;
}

// The catalogue goes onto one disk, behind a volume header, with the control's margin of
// free bytes; a set of more files than that leaves room for cannot be completed.
bool CatalogueFits(const Options& options, size_t files) {
  uint64_t bytes = 0, cluster = 1;
  if (!DiskSize(options.disks, bytes, cluster)) return true;
  uint64_t header = (keepsake::kVolumeHeaderBytes + cluster - 1) / cluster * cluster;
  uint64_t catalogue = uint64_t{keepsake::kCatalogueEntryBytes} * files;
  if (header <= bytes && keepsake::CatalogueFitsDisk(bytes - header, files)) return true;
  SayError(Fill(Msg::CatalogueTooBig, {Grouped(files), Grouped(catalogue), Grouped(bytes)}));
  return false;
}

// The reason as a word for scripts: "bad-character", "case-twin", ...
const char* ReasonCode(driver::SkipReason reason) {
  using driver::SkipReason;
  switch (reason) {
    case SkipReason::Missing: return "missing";
    case SkipReason::BadCharacter: return "bad-character";
    case SkipReason::CaseTwin: return "case-twin";
    case SkipReason::PathTooLong: return "path-too-long";
    case SkipReason::TooBig: return "too-big";
    case SkipReason::Unreadable: return "unreadable";
    case SkipReason::Link: return "symbolic-link";
    case SkipReason::Special: return "special-file";
  }
  return "";
}

// Skipped paths for the summary.
std::vector<FileProblem> Problems(const std::vector<driver::SkippedPath>& skipped) {
  std::vector<FileProblem> problems;
  for (const driver::SkippedPath& path : skipped)
    problems.push_back({path.path, ReasonCode(path.reason), SkipText(path.reason, path.text, path.count)});
  return problems;
}

std::string SetName(const Options& options) { return options.name.empty() ? "BACKUP" : options.name; }

// What changed in a file, in words ("its size went from 10 to 20 bytes").
std::string WhatChanged(const driver::ChangedFile& file) {
  switch (file.change) {
    case driver::Change::None: return "";
    case driver::Change::Gone: return Text(Msg::ChangeGone);
    case driver::Change::Size: return Fill(Msg::ChangeSize, {Grouped(file.before.size), Grouped(file.after.size)});
    case driver::Change::Time: break;
  }
  std::time_t seconds = static_cast<std::time_t>(file.after.modified / 1000000000);
  char when[16] = "";
  std::tm local{};
  if (localtime_r(&seconds, &local) != nullptr) std::strftime(when, sizeof when, "%H:%M:%S", &local);
  return Fill(Msg::ChangeTime, {when});
}

// Each file that is not as it was when chosen, said as an error (the set is incomplete)
// or as a warning (the set is whole, the file's bytes perhaps not); gives their count.
size_t SayChangedFiles(const driver::BackupList& list, bool incomplete) {
  std::vector<driver::ChangedFile> changed = driver::ChangedFiles(list);
  for (const driver::ChangedFile& file : changed) {
    if (incomplete)
      SayError(Fill(Msg::ChangedNamed, {file.path, WhatChanged(file)}));
    else
      SayWarning(Fill(Msg::ChangedMixed, {file.path, WhatChanged(file)}));
  }
  return changed.size();
}

// After a set left incomplete by a changed file, a person at the terminal may run the backup
// again at once: the incomplete set's volumes on the pile go first; on a real drive (or
// images) its disks are overwritten when given again.
bool RunAgain(Options& options, int disks) {
  if (!StdinIsTerminal() || !StderrIsTerminal()) return false;
  bool pile = !options.disks.pile.empty();
  std::optional<std::string> answer =
      Ask("keepsake: " + std::string(Text(pile ? Msg::RunAgain : Msg::RunAgainDrive)));
  if (!answer || (*answer != "y" && *answer != "Y" && *answer != "j" && *answer != "J")) return false;
  // A run begun in the same second as the last one would draw its set identifier again.
  for (std::time_t now = std::time(nullptr); std::time(nullptr) == now;)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (!pile || options.dryRun) {
    options.overwrite = options.overwrite || !pile;
    return true;
  }
  for (const auto& [number, folder] : driver::PileFolders(options.disks.pile)) {
    std::error_code error;
    if (number > disks || fs::is_symlink(fs::symlink_status(folder, error))) continue;
    for (const auto& [volume, file] : driver::VolumeFiles(folder, SetName(options)))
      if (fs::remove(file, error)) Say(Fill(Msg::IncompleteRemoved, {file}));
  }
  return true;
}

// The run itself: the status, with the figures in summary; changed is set when a file that
// changed left the set incomplete, which the control has said (error 35): what changed in
// each file is said here.
int Back(const Options& options, const driver::BackupList& list, Summary& summary, bool& changed) {
  std::string name = SetName(options);
  driver::PileLock lock;
  const std::string& folder = !options.disks.pile.empty() ? options.disks.pile : options.disks.images;
  if (!folder.empty() && !options.dryRun) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (!fs::is_directory(folder)) {
      SayError(NoFolderText(folder));
      return 1;
    }
    if (!lock.Take(folder, Sayer())) return 1;
  }
  std::unique_ptr<driver::Disks> disks =
      options.dryRun ? driver::MakeScratchDisks(options.disks, Sayer())
                     : driver::MakeBackupDisks(options.disks, Sayer(), options.overwrite ? name : "");
  driver::Session session(SessionSettingsOf(options), *disks, list.root, Sayer());
  host::Control& control = session.Control();
  control.Set("BackupStartPath", session.StartPath(name));
  for (const driver::BackupFile& file : list.files) control.AddItem(file.stored);
  // -v names a file when its data begins; empty files, which give no Progress, with the next.
  size_t named = 0;
  auto nameUpTo = [&](size_t end) {
    for (; named < end && named < list.files.size(); ++named) NameFile(options, list.files[named].stored);
  };
  // Without -v nothing is named, so nothing is asked of the host for it.
  if (options.verbose)
    session.onProgress = [&] { nameUpTo(static_cast<size_t>(control.GetNumber("FileListIndex")) + 1); };

  RunClock clock;
  int16_t result = session.Run(keepsake::kActionBackup);
  summary.disks = control.GetNumber("DiskNumber");
  summary.written = driver::Unsigned(control, "BackupWritten");
  if (!disks->Flush()) return 1;
  if (result != keepsake::kResultDone) {
    if (Interrupted())
      SayError(Text(Msg::Interrupted));
    else if (session.lastError == keepsake::kErrorFileChanged)
      changed = true;
    if (changed) SayChangedFiles(list, true);
    return 1;
  }
  nameUpTo(list.files.size());
  summary.files = list.files.size();
  summary.bytes = list.total;
  if (!options.disks.pile.empty() && !options.dryRun) SettleOlderDisks(options, name, summary.disks);
  if (!options.disks.images.empty() && !options.dryRun) {
    driver::SettleOlderImages(options.disks, options.overwrite, name, summary.disks, Sayer());
    driver::WarnUnreadableImages(options.disks, summary.disks, Sayer());
  }
  if (!options.quiet && !options.json)
    std::printf("%s\n", Fill(options.dryRun ? Msg::DryRunDone : Msg::BackupDone,
                             {Grouped(summary.files), Grouped(summary.bytes), std::to_string(summary.disks),
                              Grouped(summary.written)})
                            .c_str());
  clock.Report(options, summary.bytes);
  bool mixed = SayChangedFiles(list, false) > 0;
  if (list.skipped.empty()) return mixed ? 1 : 0;
  SayWarning(Fill(Msg::SkippedCount, {Grouped(list.skipped.size())}));
  return 1;
}

}  // namespace

int BackupCommand(const Options& options) {
  driver::BackupChoice choice;
  choice.paths = options.paths;
  choice.exclusions = driver::Exclusions(options.excludes);
  const driver::DiskSettings& where = options.disks;
  choice.disks = !where.pile.empty() ? where.pile : !where.images.empty() ? where.images : where.medium;
  choice.strict = options.strict;
  choice.quiet = options.quiet;
  driver::BackupList list;
  Summary summary;
  summary.command = "backup";
  summary.dryRun = options.dryRun;
  if (!options.filesFrom.empty() && !ReadFilesFrom(options.filesFrom, options.null, choice.paths)) {
    SayError(Text(Msg::NothingWritten));
    summary.status = 1;
  }
  Options run = options;
  for (bool again = summary.status == 0; again;) {
    list = driver::BackupList{};
    if (!driver::CollectBackupFiles(choice, list, Sayer()) || !CatalogueFits(run, list.files.size())) {
      SayError(Text(Msg::NothingWritten));
      summary.status = 1;
      break;
    }
    bool changed = false;
    summary.status = Back(run, list, summary, changed);
    again = changed && RunAgain(run, summary.disks);
  }
  summary.skipped = Problems(list.skipped);
  if (options.json) PrintJsonSummary(summary);
  return summary.status;
}

}  // namespace app
