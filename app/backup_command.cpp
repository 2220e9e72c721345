// keepsake backup: the files chosen and checked first, then Action 1 onto the disks.
#include <filesystem>
#include <optional>
#include <system_error>

#include "app/backup_paths.h"
#include "app/commands.h"
#include "app/disks.h"
#include "app/files_from.h"
#include "app/messages.h"
#include "app/progress.h"
#include "app/session.h"
#include "keepsake.h"
#include "app/terminal.h"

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

}  // namespace

int BackupCommand(const Options& options) {
  BackupChoice choice;
  choice.paths = options.paths;
  choice.exclusions = Exclusions(options.excludes);
  choice.disks = options.disks.pile.empty() ? options.disks.medium : options.disks.pile;
  choice.strict = options.strict;
  choice.quiet = options.quiet;
  BackupList list;
  if ((!options.filesFrom.empty() && !ReadFilesFrom(options.filesFrom, options.null, choice.paths)) ||
      !CollectBackupFiles(choice, list) || !CatalogueFits(options, list.files.size())) {
    SayError(Text(Msg::NothingWritten));
    return 1;
  }
  std::string name = options.name.empty() ? "BACKUP" : options.name;
  if (!options.disks.pile.empty()) {
    std::error_code error;
    fs::create_directories(options.disks.pile, error);
    if (!fs::is_directory(options.disks.pile)) {
      SayError(Fill(Msg::NoFolder, {options.disks.pile}));
      return 1;
    }
  }

  std::unique_ptr<Disks> disks = MakeBackupDisks(options.disks);
  Session session(options, *disks, list.root);
  host::Control& control = session.Control();
  control.Set("BackupStartPath", session.StartPath(name));
  for (const BackupFile& file : list.files) control.AddItem(file.stored);

  int16_t result = session.Run(keepsake::kActionBackup);
  int lastDisk = control.GetNumber("DiskNumber");
  if (result == keepsake::kResultDone) {
    if (!options.disks.pile.empty()) SettleOlderDisks(options, name, lastDisk);
    if (!options.quiet)
      std::printf("%s\n", Fill(Msg::BackupDone, {Grouped(list.files.size()), Grouped(list.total),
                                                 std::to_string(lastDisk),
                                                 Grouped(Unsigned(control, "BackupWritten"))})
                              .c_str());
    if (list.skipped.empty()) return 0;
    SayWarning(Fill(Msg::SkippedCount, {Grouped(list.skipped.size())}));
    return 1;
  }
  if (Interrupted())
    SayError(Text(Msg::Interrupted));
  else if (session.errorsReported == 0 && !session.gaveUp)
    SayError(Text(Msg::ChangedWhileRead));
  return 1;
}

}  // namespace app
