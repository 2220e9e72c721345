// Command line: one subcommand, each with its own options and help.
#include "app/options.h"

#include <CLI/CLI.hpp>

#include <cctype>
#include <filesystem>

#include "app/messages.h"
#include "platform/machine.h"

namespace app {
namespace {

constexpr uint64_t kMinDisk = 64 * 1024;
constexpr uint64_t kMaxDisk = 2047ull * 1024 * 1024;

struct Raw {
  std::string disks, drive, diskSize, lang = "en";
};

void AddDiskOptions(CLI::App* command, Options& options, Raw& raw) {
  CLI::Option* disks = command->add_option(
      "--disks", raw.disks,
      "folder of simulated disks: DIR/disk1, DIR/disk2, ... (for reading also a flat "
      "folder of volume files NAME.001, NAME.002, ...)")->type_name("DIR");
  CLI::Option* drive = command->add_option(
      "--drive", raw.drive,
      "a real removable drive instead: LETTER=FOLDER, the mount point of a floppy or USB "
      "stick; disk changes are asked for on the terminal")->type_name("LETTER=FOLDER");
  disks->excludes(drive);
  command->add_option("--name", options.name,
                      "name of the set's volume files (default BACKUP when backing up; "
                      "found on the disks otherwise)")->type_name("NAME");
  command->add_option("--lang", raw.lang, "language of messages and prompts: en (default) or de")
      ->type_name("en|de")
      ->check(CLI::IsMember({"en", "de"}));
  command->add_flag("--message-boxes", options.messageBoxes,
                    "let the control show its own message boxes (on the terminal) instead "
                    "of answering its events");
  command->add_flag("-q,--quiet", options.quiet, "no progress line, notes or summary");
}

// -v and --json of the commands that go through a set's files.
void AddReportOptions(CLI::App* command, Options& options, const std::string& done) {
  command->add_flag("-v,--verbose", options.verbose, "name each file as it is " + done);
  command->add_flag("--json", options.json,
                    "end with a summary as JSON on standard output (counts, bytes, disks, "
                    "skipped and failed files with reasons)");
}

bool ParseDrive(const std::string& text, DiskOptions& disks) {
  if (text.size() < 3 || text[1] != '=' || !std::isalpha(static_cast<unsigned char>(text[0])))
    return false;
  disks.driveLetter = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  disks.medium = text.substr(2);
  return true;
}

bool PlainName(const std::string& name) {
  if (name.empty() || name.size() > 64) return false;
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') return false;
  return true;
}

// Checks that need the language chosen; the exit status or nothing.
std::optional<int> Validate(Options& options, const Raw& raw) {
  DiskOptions& disks = options.disks;
  if (raw.disks.empty() && raw.drive.empty()) {
    SayError(Text(Msg::NeedDisks));
    return 2;
  }
  disks.pile = raw.disks;
  if (!raw.drive.empty() && !ParseDrive(raw.drive, disks)) {
    SayError(Text(Msg::BadDrive));
    return 2;
  }
  if (!disks.medium.empty() && !std::filesystem::is_directory(disks.medium)) {
    SayError(Fill(Msg::NoFolder, {disks.medium}));
    return 2;
  }
  if (!raw.diskSize.empty()) {
    if (!ParseDiskSize(raw.diskSize, disks.diskBytes, disks.floppy)) {
      SayError(Fill(Msg::BadDiskSize, {raw.diskSize}));
      return 2;
    }
    if (disks.diskBytes < kMinDisk) {
      SayError(Text(Msg::DiskTooSmall));
      return 2;
    }
    if (disks.diskBytes > kMaxDisk) {
      SayError(Text(Msg::DiskTooBig));
      return 2;
    }
  }
  if (!options.name.empty() && !PlainName(options.name)) {
    SayError(Text(Msg::BadName));
    return 2;
  }
  if (options.command == Command::Backup && options.paths.empty() && options.filesFrom.empty()) {
    SayError(Text(Msg::NeedPaths));
    return 2;
  }
  if (options.dryRun && !disks.medium.empty() && disks.diskBytes == 0) {
    SayError(Text(Msg::DryRunNeedsSize));
    return 2;
  }
  if (options.filesFrom == "-" && !disks.medium.empty()) {
    SayError(Text(Msg::ListStdinTaken));
    return 2;
  }
  if (options.userData.size() > 30) {
    SayError(Text(Msg::UserDataTooLong));
    return 2;
  }
  return std::nullopt;
}

}  // namespace

bool ParseDiskSize(const std::string& text, uint64_t& bytes, int& floppy) {
  for (const platform::FloppyPreset& preset : platform::kFloppyPresets) {
    if (text == preset.name) {
      bytes = preset.nominalBytes;
      floppy = static_cast<int>(preset.kind);
      return true;
    }
  }
  size_t digits = 0;
  while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits]))) ++digits;
  if (digits == 0 || digits > 12) return false;
  uint64_t value = std::stoull(text.substr(0, digits));
  std::string suffix = text.substr(digits);
  if (suffix == "K" || suffix == "k")
    value *= 1024;
  else if (suffix == "M" || suffix == "m")
    value *= 1024 * 1024;
  else if (!suffix.empty())
    return false;
  bytes = value;
  floppy = -1;
  return true;
}

std::optional<int> ParseOptions(int argc, char** argv, Options& options) {
  CLI::App cli{"keepsake: back up files onto disks, list, verify and restore backup sets"};
  cli.require_subcommand(1);
  cli.footer(
      "Commands:\n"
      "  keepsake backup  --disks DIR [--disk-size SIZE] [--exclude PATTERN]\n"
      "                   [--files-from FILE] [--dry-run] [options] PATH...\n"
      "  keepsake list    --disks DIR [--json]\n"
      "  keepsake verify  --disks DIR [-v] [--json]\n"
      "  keepsake restore --disks DIR [--to DIR] [--overwrite | --no-overwrite]\n"
      "                   [--ignore-timestamp] [-v] [--json] [PATH...]\n"
      "--drive LETTER=FOLDER may stand for --disks DIR everywhere. 'keepsake COMMAND --help'\n"
      "describes each command's options, man keepsake all of them.\n\n"
      "Exit status: 0 done; 1 failed, cancelled, a path that a backup skipped, or a file left\n"
      "unrestored; 2 usage error.");
  Raw raw;
  bool showVersion = false;
  CLI::Option* version = cli.add_flag("-V,--version", showVersion,
                                      "show the version of the command and of the control");

  CLI::App* backup = cli.add_subcommand("backup", "back up files and folders onto disks");
  AddDiskOptions(backup, options, raw);
  backup->add_option("--disk-size", raw.diskSize,
                     "size of each disk: 360K, 720K, 1.2M, 1.44M (default), 2.88M, or bytes "
                     "with an optional K or M suffix (at least 64K)")->type_name("SIZE");
  backup->add_flag("--overwrite", options.overwrite,
                   "overwrite a disk that holds a volume of another backup set");
  backup->add_option("--user-data", options.userData,
                     "a text of up to 30 bytes stored in every volume header (list shows it)")
      ->type_name("TEXT");
  backup->add_flag("--strict", options.strict,
                   "refuse the whole backup, before writing anything, when a path cannot go "
                   "into the set (instead of skipping it with a warning)");
  backup->add_option("--exclude", options.excludes,
                     "leave out paths that match this shell pattern, as tar does: tried on the "
                     "stored path and each tail of it behind a /; repeatable")
      ->type_name("PATTERN")
      ->allow_extra_args(false);
  backup->add_option("-T,--files-from", options.filesFrom,
                     "read the paths to back up from FILE, one a line (- for standard input)")
      ->type_name("FILE");
  backup->add_flag("--null", options.null,
                   "the --files-from list ends each path with a NUL byte (find -print0)");
  backup->add_flag("--dry-run", options.dryRun,
                   "say what would be stored and skipped, and how many disks of the size "
                   "given it needs: the files are compressed onto scratch disks, thrown away");
  AddReportOptions(backup, options, "stored");
  backup->add_option("PATH", options.paths, "files and folders to back up (folders whole)")
      ->type_name("PATH");

  CLI::App* list = cli.add_subcommand("list", "show the files of a backup set");
  AddDiskOptions(list, options, raw);
  list->add_flag("--json", options.json, "print the set as JSON");

  CLI::App* verify =
      cli.add_subcommand("verify", "read the whole set and test every block's checksum");
  AddDiskOptions(verify, options, raw);
  AddReportOptions(verify, options, "verified");

  CLI::App* restore = cli.add_subcommand("restore", "restore all or chosen files of a set");
  AddDiskOptions(restore, options, raw);
  restore->add_option("--to", options.to, "folder to restore into (default: the current folder)")
      ->type_name("DIR");
  CLI::Option* overwrite =
      restore->add_flag("--overwrite", options.overwrite, "overwrite existing files");
  CLI::Option* keep = restore->add_flag("--no-overwrite", options.noOverwrite,
                                        "keep existing files, restore the others");
  overwrite->excludes(keep);
  restore->add_flag("--ignore-timestamp", options.ignoreTimestamp,
                    "give restored files the time of restoring, not their stored time");
  AddReportOptions(restore, options, "restored");
  restore->add_option("PATH", options.paths,
                      "stored paths or shell patterns of the files to restore (a folder "
                      "chooses everything in it); all files when none is given")
      ->type_name("PATH");

  // The version alone needs no command.
  if (argc == 2 && version->check_name(argv[1])) {
    options.command = Command::Version;
    return std::nullopt;
  }
  // CLI11 would call a mistyped command a missing one.
  std::vector<CLI::App*> commands = cli.get_subcommands([&](CLI::App* command) {
    return argc > 1 && command->check_name(argv[1]);
  });
  if (argc > 1 && argv[1][0] != '-' && commands.empty()) {
    SayError(Fill(Msg::UnknownCommand, {argv[1]}));
    return 2;
  }
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    int status = cli.exit(error);
    return status == 0 ? 0 : 2;
  }
  if (showVersion) {
    options.command = Command::Version;
    return std::nullopt;
  }
  if (backup->parsed()) options.command = Command::Backup;
  if (list->parsed()) options.command = Command::List;
  if (verify->parsed()) options.command = Command::Verify;
  if (restore->parsed()) options.command = Command::Restore;
  options.language = raw.lang == "de" ? Language::German : Language::English;
  SetLanguage(options.language);
  return Validate(options, raw);
}

}  // namespace app
