// Command line: one subcommand, each with its own options and help.
#include "app/options.h"

#include <CLI/CLI.hpp>

#include <cctype>
#include <filesystem>
#include <system_error>
#include <vector>

#include "app/messages.h"
#include "app/usage_language.h"
#include "platform/machine.h"

namespace fs = std::filesystem;

namespace app {
namespace {

// Describes the command line to CLI11, parses it into Options and then checks what the parser was
// not told to check. ParseOptions picks a language first, because the help texts are fetched while
// the options are being added. CLI11 writes simple values straight into Options and those that
// need more work into Raw, from which Validate fills the disk settings. The subcommands share one
// Options and one Raw, which works because exactly one of them may be given. Throughout, a
// returned number means "stop with this exit status" and an empty result means "go on".
constexpr uint64_t kMinDisk = 64 * 1024;
// Both limits are inclusive: 64K and 2047M pass, 2048M does not.
constexpr uint64_t kMaxDisk = 2047ull * 1024 * 1024;

// Values as typed, before checking. CLI11 keeps references to these fields, so the object must
// live until parsing is over. An empty string or list means the option was not given.
struct Raw {
  std::string disks, drive, diskSize, lang = "en";
  std::vector<std::string> images;
};

// Adds what backup, list, verify and restore have in common; salvage declares its own smaller set.
// The options are bound by reference, so both objects must outlive the parse.
void AddDiskOptions(CLI::App* command, Options& options, Raw& raw) {
  CLI::Option* disks = command->add_option("--disks", raw.disks, Text(Msg::HelpDisks))->type_name("DIR");
  CLI::Option* drive =
      command->add_option("--drive", raw.drive, Text(Msg::HelpDrive))->type_name("LETTER=FOLDER");
  CLI::Option* images =
      command->add_option("--images", raw.images, Text(Msg::HelpImages))->type_name("DIR|IMAGE...");
  disks->excludes(drive);
  // Exclusion works both ways in CLI11, so this line and the one before cover all three pairs: no
  // two of --disks, --drive and --images go together.
  images->excludes(disks)->excludes(drive);
  // A backup writes one folder of images; the paths after it are the files to back up.
  if (command->get_name() == "backup") images->expected(1)->allow_extra_args(false);
  command->add_option("--name", options.name, Text(Msg::HelpName))->type_name("NAME");
  command->add_option("--lang", raw.lang, Text(Msg::HelpLang))
      ->type_name("en|de")
      ->check(CLI::IsMember({"en", "de"}));
  command->add_flag("--message-boxes", options.messageBoxes, Text(Msg::HelpMessageBoxes));
  command->add_flag("-q,--quiet", options.quiet, Text(Msg::HelpQuiet));
  // The range applies to what the user gives, so a typed 0 is refused; the default 0 survives when
  // neither the option nor the environment variable is set.
  command->add_option("--threads", options.threads, Text(Msg::HelpThreads))
      ->type_name("N")
      ->check(CLI::Range(1u, 256u))
      ->envname("KEEPSAKE_THREADS");
}

// -v and --json of the commands that go through a set's files.
void AddReportOptions(CLI::App* command, Options& options, Msg verbose) {
  // The help text is a parameter because each command does something different to the files it
  // lists.
  command->add_flag("-v,--verbose", options.verbose, Text(verbose));
  command->add_flag("--json", options.json, Text(Msg::HelpJson));
}

// Checks the form only: "b=/mnt/x" gives drive B and medium "/mnt/x". Whether the folder exists is
// left to Validate.
bool ParseDrive(const std::string& text, driver::DiskSettings& disks) {
  // The length test comes first so that text[1] exists and at least one character follows the
  // equals sign. The cast matters because isalpha is undefined for negative char values.
  if (text.size() < 3 || text[1] != '=' || !std::isalpha(static_cast<unsigned char>(text[0])))
    return false;
  disks.driveLetter = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  disks.medium = text.substr(2);
  return true;
}

// Accepts 1 to 64 letters, digits, underscores and hyphens, so dots, slashes and spaces are
// refused. Validate skips the call for an empty name, which means none was given.
bool PlainName(const std::string& name) {
  if (name.empty() || name.size() > 64) return false;
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') return false;
  return true;
}

// Takes the values of --images into options: one folder, or (for reading) image files named
// one by one. The exit status of a usage error (said), or nothing.
std::optional<int> TakeImagesOption(Options& options, const std::vector<std::string>& values) {
  if (values.empty()) return std::nullopt;
  std::error_code error;
  // A backup takes its single value as the folder without looking whether it exists; reading needs
  // an existing folder. The error_code form does not throw, so a missing path just goes on to the
  // file check below.
  if (values.size() == 1 && (options.command == Command::Backup || fs::is_directory(values[0], error))) {
    options.disks.images = values[0];
    return std::nullopt;
  }
  // A backup gets here only with two or more values, as a single one was taken above.
  if (options.command == Command::Backup) {
    SayError(Text(Msg::ImagesOneFolder));
    return 2;
  }
  // Each value must be a regular file before the list is stored, so a folder mixed in among images
  // is refused and imageFiles stays untouched on failure.
  for (const std::string& image : values) {
    if (!fs::is_regular_file(image, error)) {
      SayError(Fill(Msg::NoSuchPath, {image}));
      return 2;
    }
  }
  options.disks.imageFiles = values;
  return std::nullopt;
}

// Checks that need the language chosen; the exit status or nothing.
std::optional<int> Validate(Options& options, const Raw& raw) {
  driver::DiskSettings& disks = options.disks;
  // Salvage has its own test because it also accepts image files as plain arguments and has no
  // --drive.
  if (options.command == Command::Salvage && raw.disks.empty() && raw.images.empty() && options.paths.empty()) {
    SayError(Text(Msg::SalvageNeedInput));
    return 2;
  }
  if (options.command != Command::Salvage && raw.disks.empty() && raw.drive.empty() && raw.images.empty()) {
    SayError(Text(Msg::NeedDisks));
    return 2;
  }
  disks.pile = raw.disks;
  // Must run before the disk size checks, which look at disks.images to see whether a folder of
  // images was chosen.
  if (std::optional<int> status = TakeImagesOption(options, raw.images)) return status;
  if (!raw.drive.empty() && !ParseDrive(raw.drive, disks)) {
    SayError(Text(Msg::BadDrive));
    return 2;
  }
  if (!disks.medium.empty() && !fs::is_directory(disks.medium)) {
    SayError(NoFolderText(disks.medium));
    return 2;
  }
  // Only backup defines --disk-size; for the other commands the text is empty and the size
  // settings keep their defaults.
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
    // A floppy value below 0 marks a size typed as a number rather than a preset name. Such a size
    // is refused with an images folder even if its byte count equals a preset's.
    if (!disks.images.empty() && disks.floppy < 0) {
      SayError(Text(Msg::ImagesFloppyOnly));
      return 2;
    }
  }
  if (!options.name.empty() && !PlainName(options.name)) {
    SayError(Text(Msg::BadName));
    return 2;
  }
  // A list from --files-from can stand in for the paths; one of the two is enough.
  if (options.command == Command::Backup && options.paths.empty() && options.filesFrom.empty()) {
    SayError(Text(Msg::NeedPaths));
    return 2;
  }
  // A size of 0 here means none was given, since a typed one below kMinDisk has already been
  // refused.
  if (options.dryRun && !disks.medium.empty() && disks.diskBytes == 0) {
    SayError(Text(Msg::DryRunNeedsSize));
    return 2;
  }
  if (options.filesFrom == "-" && !disks.medium.empty()) {
    SayError(Text(Msg::ListStdinTaken));
    return 2;
  }
  // The length is in bytes, not letters: 30 pass, and an umlaut in UTF-8 takes two of them.
  if (options.userData.size() > 30) {
    SayError(Text(Msg::UserDataTooLong));
    return 2;
  }
  return std::nullopt;
}

}  // namespace

bool ParseDiskSize(const std::string& text, uint64_t& bytes, int& floppy) {
  // Presets come first, as "1.44M" would fail the digit parser at its dot and "360K" would lose
  // its floppy kind. The match is exact: "360k" falls through and becomes 368640 bytes with floppy
  // -1.
  for (const platform::FloppyPreset& preset : platform::kFloppyPresets) {
    if (text == preset.name) {
      bytes = preset.nominalBytes;
      floppy = static_cast<int>(preset.kind);
      return true;
    }
  }
  size_t digits = 0;
  while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits]))) ++digits;
  // Twelve digits keep stoull from throwing and the product within 64 bits: 999999999999 times
  // 1048576 is about 1.05e18. Text without a leading digit, such as "M" or "-5", is refused.
  if (digits == 0 || digits > 12) return false;
  uint64_t value = std::stoull(text.substr(0, digits));
  // All that follows the digits must be the suffix, so "64K" gives 65536 and "10MB" is refused.
  std::string suffix = text.substr(digits);
  if (suffix == "K" || suffix == "k")
    value *= 1024;
  else if (suffix == "M" || suffix == "m")
    value *= 1024 * 1024;
  else if (!suffix.empty())
    return false;
  // The outputs are written only on success; a false return leaves the caller's values as they
  // were.
  bytes = value;
  floppy = -1;
  return true;
}

std::optional<int> ParseOptions(int argc, char** argv, Options& options) {
  // Must come before any option is added: the help texts are copied in at that point, long before
  // --lang is parsed.
  SetLanguage(LanguageOfArguments(argc, argv));
  CLI::App cli{Text(Msg::HelpTitle)};
  LabelHelp(cli);
  cli.require_subcommand(1);
  cli.footer(Text(Msg::HelpFooter));
  Raw raw;
  bool showVersion = false;
  CLI::Option* version = cli.add_flag("-V,--version", showVersion, Text(Msg::HelpVersion));

  CLI::App* backup = cli.add_subcommand("backup", Text(Msg::HelpBackup));
  AddDiskOptions(backup, options, raw);
  backup->add_option("--disk-size", raw.diskSize, Text(Msg::HelpDiskSize))->type_name("SIZE");
  backup->add_flag("--overwrite", options.overwrite, Text(Msg::HelpOverwriteDisk));
  backup->add_option("--user-data", options.userData, Text(Msg::HelpUserData))->type_name("TEXT");
  backup->add_flag("--strict", options.strict, Text(Msg::HelpStrict));
  // Each --exclude takes one pattern, so the paths after it are not swallowed; several patterns
  // need the option repeated.
  backup->add_option("--exclude", options.excludes, Text(Msg::HelpExclude))
      ->type_name("PATTERN")
      ->allow_extra_args(false);
  backup->add_option("-T,--files-from", options.filesFrom, Text(Msg::HelpFilesFrom))->type_name("FILE");
  backup->add_flag("--null", options.null, Text(Msg::HelpNull));
  backup->add_flag("--dry-run", options.dryRun, Text(Msg::HelpDryRun));
  AddReportOptions(backup, options, Msg::HelpVerboseStored);
  backup->add_option("PATH", options.paths, Text(Msg::HelpBackupPaths))->type_name("PATH");

  CLI::App* list = cli.add_subcommand("list", Text(Msg::HelpList));
  AddDiskOptions(list, options, raw);
  list->add_flag("--json", options.json, Text(Msg::HelpListJson));
  list->add_flag("--records", options.records, Text(Msg::HelpRecords));

  CLI::App* verify = cli.add_subcommand("verify", Text(Msg::HelpVerify));
  AddDiskOptions(verify, options, raw);
  verify->add_flag("--fail-fast", options.failFast, Text(Msg::HelpFailFast));
  AddReportOptions(verify, options, Msg::HelpVerboseVerified);

  CLI::App* restore = cli.add_subcommand("restore", Text(Msg::HelpRestore));
  AddDiskOptions(restore, options, raw);
  restore->add_option("--to", options.to, Text(Msg::HelpTo))->type_name("DIR");
  CLI::Option* overwrite = restore->add_flag("--overwrite", options.overwrite, Text(Msg::HelpOverwrite));
  CLI::Option* keep = restore->add_flag("--no-overwrite", options.noOverwrite, Text(Msg::HelpNoOverwrite));
  overwrite->excludes(keep);
  restore->add_flag("--ignore-timestamp", options.ignoreTimestamp, Text(Msg::HelpIgnoreTimestamp));
  restore->add_flag("--keep-partial", options.keepPartial, Text(Msg::HelpKeepPartial));
  restore->add_flag("--fail-fast", options.failFast, Text(Msg::HelpFailFast));
  AddReportOptions(restore, options, Msg::HelpVerboseRestored);
  restore->add_option("PATH", options.paths, Text(Msg::HelpRestorePaths))->type_name("PATH");

  CLI::App* salvage = cli.add_subcommand("salvage", Text(Msg::HelpSalvage));
  // No exclusions are set between the sources here, so salvage may be given a pile, images and
  // single files together.
  salvage->add_option("--disks", raw.disks, Text(Msg::HelpSalvageDisks))->type_name("DIR");
  salvage->add_option("--images", raw.images, Text(Msg::HelpSalvageImages))->type_name("DIR|IMAGE...");
  salvage->add_option("FILE", options.paths, Text(Msg::HelpSalvageFiles))->type_name("FILE");
  // Required although Options defaults to the current folder, so that default serves restore
  // alone.
  salvage->add_option("--to", options.to, Text(Msg::HelpSalvageTo))->required()->type_name("DIR");
  salvage->add_option("--report", options.report, Text(Msg::HelpReport))->type_name("FILE");
  salvage->add_flag("--json", options.json, Text(Msg::HelpSalvageJson));
  salvage->add_flag("--overwrite", options.overwrite, Text(Msg::HelpOverwrite));
  salvage->add_option("--lang", raw.lang, Text(Msg::HelpLang))
      ->type_name("en|de")
      ->check(CLI::IsMember({"en", "de"}));
  salvage->add_flag("-q,--quiet", options.quiet, Text(Msg::HelpSalvageQuiet));
  LabelCommands(cli);

  // The version alone needs no command.
  if (argc == 2 && version->check_name(argv[1])) {
    options.command = Command::Version;
    return std::nullopt;
  }
  // CLI11 would call a mistyped command a missing one.
  std::vector<CLI::App*> commands = cli.get_subcommands([&](CLI::App* command) {
    // Looks at the first argument only. The result serves twice: to spot an unknown command and to
    // name the command in the usage hint.
    return argc > 1 && command->check_name(argv[1]);
  });
  // Arguments that begin with a hyphen are left to the parser, which handles options such as
  // --help itself.
  if (argc > 1 && argv[1][0] != '-' && commands.empty()) {
    SayError(Fill(Msg::UnknownCommand, {argv[1]}));
    return 2;
  }
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // A help request also arrives as an exception, with code 0. The returned 0 still tells the
    // caller to stop, unlike an empty result.
    if (error.get_exit_code() == 0) return cli.exit(error);  // --help
    // The space belongs to the name, so that the hint has no gap when no command was recognised.
    std::string command = commands.empty() ? "" : commands.front()->get_name() + " ";
    SayError(Fill(Msg::UsageHint, {UsageErrorText(error), command}));
    return 2;
  }
  // Reached when the flag stands beside a command; it wins, and the checks in Validate are
  // skipped.
  if (showVersion) {
    options.command = Command::Version;
    return std::nullopt;
  }
  if (backup->parsed()) options.command = Command::Backup;
  if (list->parsed()) options.command = Command::List;
  if (verify->parsed()) options.command = Command::Verify;
  if (restore->parsed()) options.command = Command::Restore;
  if (salvage->parsed()) options.command = Command::Salvage;
  options.language = raw.lang == "de" ? Language::German : Language::English;
  // Replaces the early choice with the parsed value, so the errors from Validate come in the
  // language asked for.
  SetLanguage(options.language);
  // Comes last because the checks depend on options.command, set just above.
  return Validate(options, raw);
}

}  // namespace app
