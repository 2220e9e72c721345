// keepsake restore and keepsake verify: Action 2 (every file) or Action 3 (chosen files).
// A verify skips every file in GetDestination, so each block is decoded and its checksum
// tested while nothing is written.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "app/commands.h"
#include "app/disks.h"
#include "app/messages.h"
#include "app/progress.h"
#include "app/session.h"
#include "app/stored_paths.h"
#include "app/summary.h"
#include "app/terminal.h"
#include "keepsake.h"
#include "platform/platform.h"

namespace fs = std::filesystem;

namespace app {
namespace {

class RestoreRun {
 public:
  RestoreRun(const Options& options, Session& session, const std::string& to)
      : options_(options), session_(session), control_(session.Control()), to_(to),
        patterns_(options.paths), verify_(options.command == Command::Verify) {
    control_.Set("QueryOverwrite", !options.overwrite);
    control_.Set("IgnoreTimestamp", options.ignoreTimestamp);
    control_.On("GetDestination", [this](host::EventArgs& e) { OnDestination(e); });
    control_.On("EditRestoreList", [this](host::EventArgs&) { Choose(); });
    session_.overwriteQuestion = [this](const std::string& text) {
      Answer answer = OnExisting(text, control_.GetString("FilePath"));
      if (answer != Answer::Yes) Uncount();
      return answer;
    };
    session_.onProgress = [this] { NamePending(); };
  }

  int Run(const std::string& name) {
    control_.Set("BackupStartPath", session_.StartPath(name));
    bool chosen = !patterns_.Empty();
    RunClock clock;
    int16_t result = session_.Run(chosen ? keepsake::kActionRestoreSelected : keepsake::kActionRestoreAll);
    NamePending();
    if (verify_) {
      files_ = std::max(files_, static_cast<int>(control_.GetNumber("FileNums")));
      bytes_ = Unsigned(control_, "BackupWritten");
    }
    bool done = result == keepsake::kResultDone;
    if (done && !verify_) done = RestoreUnwritten(name, chosen);
    for (const std::string& pattern : chose_ ? patterns_.Unused() : std::vector<std::string>{}) {
      SayError(Fill(Msg::NotInSet, {pattern}));
      Failed(pattern, "not-in-set", Fill(Msg::NotInSet, {pattern}));
    }
    if (!done) {
      if (Interrupted())
        SayError(Text(Msg::Interrupted));
      if (Interrupted() && !verify_ && !session_.cutShort.empty())
        SayWarning(Fill(Msg::PartlyRestored, {session_.cutShort}));
      else if (session_.errorsReported == 0 && !session_.gaveUp)
        SayError(Text(Msg::IncompleteRun));
      return Report(1);
    }
    if (!options_.quiet && !options_.json) {
      std::string files = Grouped(static_cast<uint64_t>(files_));
      std::string disks = std::to_string(session_.highestDisk);
      std::printf("%s\n", verify_ ? Fill(Msg::VerifyDone, {files, Grouped(bytes_), disks}).c_str()
                                  : Fill(Msg::RestoreDone, {files, Grouped(bytes_), to_}).c_str());
    }
    clock.Report(options_, bytes_);
    return Report(unrestored_ == 0 ? 0 : 1);
  }

 private:
  void OnDestination(host::EventArgs& e) {
    std::string stored = e.String("Path");
    if (verify_) {
      ++files_;
      NameFile(options_, stored);
      e.SetInteger("Skip", -1);
      return;
    }
    Placement placement = PlaceStored(to_, stored, true, names_);
    if (placement.landing != Landing::Inside) {
      Skipped(stored, placement);
      e.SetInteger("Skip", -1);
      return;
    }
    e.SetString("Path", placement.dosPath);
    NamePending();
    pending_ = stored;
    ++files_;
    bytes_ += Unsigned(control_, "FileSize");
  }

  void Skipped(const std::string& stored, const Placement& placement) {
    bool outside = placement.landing == Landing::Outside;
    std::string why = outside ? Fill(Msg::UnsafePath, {stored, to_})
                              : Fill(Msg::CannotMakeFolder, {stored, placement.folder});
    SayWarning(why);
    Failed(stored, outside ? "outside" : "no-folder", why);
  }

  // A file left unrestored, for the exit status and the summary.
  void Failed(const std::string& stored, const char* reason, const std::string& why) {
    failed_.push_back({stored, reason, why});
    ++unrestored_;
  }

  // The summary with --json; gives status.
  int Report(int status) {
    if (!options_.json) return status;
    Summary summary;
    summary.command = verify_ ? "verify" : "restore";
    summary.status = status;
    summary.files = static_cast<uint64_t>(std::max(files_, 0));
    summary.bytes = bytes_;
    summary.disks = session_.highestDisk;
    summary.to = to_;
    summary.failed = failed_;
    PrintJsonSummary(summary);
    return status;
  }

  // The file of the current GetDestination is not written after all.
  void Uncount() {
    --files_;
    bytes_ -= Unsigned(control_, "FileSize");
    pending_.clear();
  }

  // -v names a file once its data is written (or, for an empty one, the next file begins):
  // an existing file that is kept after all is not named.
  void NamePending() {
    if (!pending_.empty()) NameFile(options_, pending_);
    pending_.clear();
  }

  // The catalogue entries chosen by the patterns. Entries without a record in any volume
  // (empty files at the end of a set) cannot be read from a disk: they are made here.
  void Choose() {
    chose_ = true;
    int count = control_.GetNumber("FileListCount");
    for (int i = 0; i < count; ++i) {
      bool chosen = patterns_.Choose(control_.GetString("FileListPath", i));
      if (chosen && control_.GetNumber("FileListDiskNumber", i) == 0) {
        unwritten_.push_back(i);
        chosen = false;
      }
      if (!chosen) control_.Set("FileListRestore", i, false);
    }
  }

  // Empty files that the run did not meet. Action 2 ends with the set's last data byte, so
  // the empty files behind it are taken from the catalogue (Action 4) when there are any.
  bool RestoreUnwritten(const std::string& name, bool chosen) {
    if (!chosen) {
      int met = control_.GetNumber("FileListCount");
      int all = control_.GetNumber("FileNums");
      if (met >= all) return true;
      control_.Set("BackupStartPath", session_.StartPath(name));
      if (session_.Run(keepsake::kActionReadCatalogue) != keepsake::kResultCatalogueRead) return false;
      for (int i = met; i < all; ++i) unwritten_.push_back(i);
    }
    for (int i : unwritten_)
      if (!session_.gaveUp) MakeEmpty(i);
    return true;
  }

  void MakeEmpty(int entry) {
    std::string stored = control_.GetString("FileListPath", entry);
    Placement placement = PlaceStored(to_, stored, true, names_);
    if (placement.landing != Landing::Inside) {
      Skipped(stored, placement);
      return;
    }
    const char* path = placement.dosPath.c_str();
    if (platform::DosFileExists(path) && !options_.overwrite &&
        OnExisting(session_.ControlText(keepsake::kErrorFileExists, placement.dosPath), placement.dosPath) != Answer::Yes)
      return;
    int16_t handle = -1;
    if (uint16_t dosError = platform::DosCreate(path, &handle); dosError != 0) {
      std::string why = session_.ControlText(keepsake::kErrorCreateFile, "") + Fill(Msg::DosError, {std::to_string(dosError)});
      SayError(why + ": " + Fill(Msg::ConcernsFile, {stored}));
      Failed(stored, "cannot-create", why);
      return;
    }
    uint16_t date = 0, time = 0;
    if (!options_.ignoreTimestamp &&
        keepsake::DosDateFromText(control_.GetString("FileListDate", entry).c_str(),
                                  static_cast<int16_t>(options_.language), &date) &&
        keepsake::DosTimeFromText(control_.GetString("FileListTime", entry).c_str(), &time))
      platform::DosSetFileDateTime(handle, date, time);
    platform::DosClose(handle);
    NameFile(options_, stored);
    ++files_;
  }

  // An existing file: --overwrite never gets here (the control does not ask then). A
  // cancel ends the run and leaves the file unrestored.
  Answer OnExisting(const std::string& question, const std::string& file) {
    if (options_.noOverwrite) {
      if (!options_.quiet) Say(Fill(Msg::ExistsKept, {file}));
      return Answer::No;
    }
    if (overwriteAll_) return Answer::Yes;
    if (!StdinIsTerminal()) {
      SayWarning(Fill(Msg::ExistsRefused, {file}));
      Failed(file, "exists", Fill(Msg::ExistsRefused, {file}));
      return Answer::No;
    }
    for (;;) {
      Say(question);
      std::optional<std::string> answer = Ask("keepsake: " + std::string(Text(Msg::OverwriteQuestion)));
      if (!answer || *answer == "q" || *answer == "Q") {
        Say(Text(Msg::Cancelled));
        session_.gaveUp = true;
        ++unrestored_;
        return Answer::Cancel;
      }
      if (*answer == "y" || *answer == "Y" || *answer == "j" || *answer == "J") return Answer::Yes;
      if (*answer == "n" || *answer == "N") return Answer::No;
      if (*answer == "a" || *answer == "A") {
        overwriteAll_ = true;
        return Answer::Yes;
      }
    }
  }

  const Options& options_;
  Session& session_;
  host::Control& control_;
  std::string to_;
  Patterns patterns_;
  FolderNames names_;
  bool verify_;
  bool overwriteAll_ = false;
  bool chose_ = false;
  int files_ = 0;
  uint64_t bytes_ = 0;
  int unrestored_ = 0;
  std::vector<FileProblem> failed_;
  std::string pending_;  // the file placed last, not named yet
  std::vector<int> unwritten_;
};

}  // namespace

int RestoreCommand(const Options& options) {
  std::string name;
  if (!FindSet(options, name)) return 1;
  std::error_code error;
  std::string to = fs::current_path(error).string();
  if (options.command == Command::Restore) {
    fs::create_directories(options.to, error);
    if (!fs::is_directory(options.to)) {
      SayError(Fill(Msg::NoFolder, {options.to}));
      return 1;
    }
    to = fs::absolute(options.to, error).lexically_normal().string();
    while (to.size() > 1 && to.back() == '/') to.pop_back();
  }
  std::unique_ptr<Disks> disks = MakeReadDisks(options.disks, name);
  Session session(options, *disks, to);
  RestoreRun run(options, session, to);
  return run.Run(name);
}

}  // namespace app
