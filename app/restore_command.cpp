// keepsake restore and keepsake verify: Action 2 (every file) or Action 3 (chosen files).
// A verify skips every file in GetDestination, so each block is decoded and its checksum
// tested while nothing is written.
//
// The set is checked first (set_check.h): where its catalogue can be trusted, the files
// are restored from it (Action 3, every file chosen), so that the control holds every
// file's record against its entry, and files that the check found wrong fail by their
// catalogue name before any is read. Without such a catalogue the files come from their
// records (Action 2), and what could not be checked is said. A person's drive cannot be
// read beforehand: its last disk is asked for first, for the catalogue.
//
// A failure fails the file it concerns (or the files on a disk that cannot be read), and
// the run goes on from the catalogue with the files not settled yet (Action 3), until
// every file is restored, failed or skipped; --fail-fast stops at the first failure. The
// file being written is staged under a temporary name (staged_file.h) and takes its name
// once the control has gone past its end: at the next GetDestination, or at a run's end.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "app/commands.h"
#include "app/messages.h"
#include "app/note_texts.h"
#include "app/progress.h"
#include "app/session_settings.h"
#include "app/set_check.h"
#include "app/summary.h"
#include "app/terminal.h"
#include "driver/disks.h"
#include "driver/image_disks.h"
#include "driver/session.h"
#include "driver/staged_file.h"
#include "driver/stored_paths.h"
#include "keepsake.h"
#include "platform/platform.h"

namespace fs = std::filesystem;

namespace app {
namespace {

// Where each catalogue entry stands.
enum class State { Open, Done, Failed, Skipped, Empty /* made at the end */ };

// What to do with a file whose destination is asked for.
enum class Go { Write, Skip, Cancel };

// A restore or verify of one set that goes on past failures, run after run, until every
// catalogue entry is settled.
class ContinuedRestore {
 public:
  ContinuedRestore(const Options& options, driver::Session& session, const driver::Disks& disks,
                   const std::string& to, std::vector<std::string> diskFolders)
      : options_(options), session_(session), control_(session.Control()), disks_(disks), to_(to),
        diskFolders_(std::move(diskFolders)), patterns_(options.paths),
        verify_(options.command == Command::Verify) {
    // The control writes temporary names only, which never exist: existing files are
    // asked about here.
    control_.Set("QueryOverwrite", false);
    control_.Set("IgnoreTimestamp", options.ignoreTimestamp);
    control_.On("GetDestination", [this](host::EventArgs& e) { OnDestination(e); });
    control_.On("EditRestoreList", [this](host::EventArgs&) { Choose(); });
  }

  int Run(const std::string& name) {
    RunClock clock;
    name_ = name;
    facts_ = CheckSet(disks_, name);
    session_.holdChecksumError = facts_.catalogue;
    SayProblems(facts_.lines);
    // A disk's own problems concern a restore of everything; a chosen file that meets
    // one fails by it.
    if (patterns_.Empty()) SayProblems(facts_.diskLines);
    // Said to a restore of chosen files too, which it does not fail.
    if (!facts_.overOlder.message.empty()) {
      if (patterns_.Empty())
        SayProblems({facts_.overOlder});
      else
        SayWarning(facts_.overOlder.message);
    }
    int16_t action = keepsake::kActionRestoreSelected;
    if (facts_.read && !facts_.catalogue) {
      action = keepsake::kActionRestoreAll;
      FromRecords();
    } else if (!facts_.read && patterns_.Empty() && !options_.quiet) {
      Say(Text(Msg::LastDiskFirst));
    }
    for (;;) {
      size_t before = Progressed();
      control_.Set("BackupStartPath", session_.StartPath(name));
      catalogueRead_ = false;
      bool done = session_.Run(action) == keepsake::kResultDone;
      if (action == keepsake::kActionRestoreAll)
        files_ = std::max<int>(files_, control_.GetNumber("FileNums"));
      if (done) {
        FinishCurrent();
      } else {
        SettleFailure(action);
        if (Stops()) break;
      }
      if (action == keepsake::kActionRestoreSelected && !catalogueRead_) {
        // A drive's last disk that gave no catalogue: the files come from their records.
        if (!facts_.read && states_.empty() && !session_.gaveUp && !Interrupted()) {
          action = keepsake::kActionRestoreAll;
          FromRecords();
          continue;
        }
        if (patterns_.Empty()) SayError(Fill(Msg::CatalogueLost, {lastSettled_}));
        incomplete_ = true;
        break;
      }
      bool all = action == keepsake::kActionRestoreAll && states_.size() >= static_cast<size_t>(files_);
      if (done && (action == keepsake::kActionRestoreSelected || all || fromRecords_)) {
        if (fromRecords_) chose_ = true;
        break;
      }
      if (fromRecords_) {
        SayError(Fill(Msg::CatalogueLost, {lastSettled_}));
        incomplete_ = true;
        break;
      }
      if (action == keepsake::kActionRestoreSelected && Progressed() == before) {
        incomplete_ = true;
        break;
      }
      // Action 2 judged the disks by disk 1, Action 3 judges them by the last disk.
      if (action == keepsake::kActionRestoreAll) lostDisks_.clear();
      action = keepsake::kActionRestoreSelected;
    }
    for (int entry : empties_)
      if (!session_.gaveUp && !Interrupted() && !(options_.failFast && incomplete_)) MakeEmpty(entry);
    if (chose_)
      for (const std::string& pattern : patterns_.Unused()) {
        SayError(Fill(Msg::NotInSet, {pattern}));
        failed_.push_back({pattern, "not-in-set", Fill(Msg::NotInSet, {pattern})});
      }
    return Report(clock);
  }

 private:
  // ---- Events -----------------------------------------------------------------------

  void OnDestination(host::EventArgs& e) {
    FinishCurrent();
    int entry = control_.GetNumber("FileListIndex");
    std::string stored = e.String("Path");
    Track(entry, stored);
    session_.fileShown = stored;
    if (fromRecords_ && !patterns_.Empty() && !patterns_.Choose(stored)) {
      // Not chosen: without a catalogue every record is met, and passed over.
      states_[entry] = State::Skipped;
      e.SetInteger("Skip", -1);
      return;
    }
    current_ = entry;
    stored_ = Facts(entry);
    if (verify_) {
      NameFile(options_, stored);
      e.SetInteger("Skip", -1);
      return;
    }
    Go go = Prepare(entry, stored, &staged_);
    if (go == Go::Write) {
      e.SetString("Path", staged_.TemporaryDosPath());
      return;
    }
    current_ = -1;
    e.SetInteger("Skip", -1);
    if (go == Go::Cancel) e.SetInteger("Cancel", -1);
  }

  // EditRestoreList: every entry not settled yet that the patterns choose, but those on
  // disks that could not be read. Entries without a record in any volume cannot be read
  // from a disk: the empty ones are made here, the others have lost their data.
  void Choose() {
    session_.CatalogueRead();
    catalogueRead_ = chose_ = true;
    int count = control_.GetNumber("FileListCount");
    int stopAt = count;
    for (int i = 0; i < count; ++i) {
      std::string path = control_.GetString("FileListPath", i);
      Track(i, path);
      bool wanted = patterns_.Empty() || patterns_.Choose(path);
      wanted = wanted && states_[i] == State::Open && i <= stopAt;
      int disk = control_.GetNumber("FileListDiskNumber", i);
      if (wanted && disk == 0) {
        if (control_.GetNumber("FileListSize", i) == 0) {
          empties_.push_back(i);
          states_[i] = State::Empty;
        } else {
          Fail(i, "no-data", Text(Msg::NoDataOnDisk));
        }
        wanted = false;
      }
      auto known = facts_.files.find(i);
      if (wanted && known != facts_.files.end()) {
        SayError(Fill(Msg::ConcernsFile, {path}) + ": " + known->second.message);
        Fail(i, known->second.reason, known->second.message);
        wanted = false;
        // --fail-fast: no file behind the first failure is read.
        if (options_.failFast) stopAt = i;
      }
      if (wanted && lostDisks_.count(disk) > 0) {
        Fail(i, "disk-missing", Fill(Msg::DiskLost, {std::to_string(disk)}));
        wanted = false;
      }
      if (!wanted) control_.Set("FileListRestore", i, false);
    }
    if (stopAt < count) incomplete_ = true;
  }

  // ---- Files ------------------------------------------------------------------------

  void Track(int entry, const std::string& stored) {
    if (entry < 0) return;
    if (states_.size() <= static_cast<size_t>(entry)) {
      states_.resize(entry + 1, State::Open);
      paths_.resize(entry + 1);
      retried_.resize(entry + 1, false);
    }
    paths_[entry] = stored;
  }

  driver::StoredFacts Facts(int entry) {
    driver::StoredFacts facts;
    facts.size = static_cast<uint32_t>(control_.GetNumber("FileListSize", entry));
    facts.readOnly = (control_.GetNumber("FileListAttribut", entry) & platform::kAttrReadOnly) != 0;
    facts.dated = keepsake::DosDateFromText(control_.GetString("FileListDate", entry).c_str(),
                                            static_cast<int16_t>(options_.language), &facts.date) &&
                  keepsake::DosTimeFromText(control_.GetString("FileListTime", entry).c_str(), &facts.time);
    return facts;
  }

  // Where the file of entry goes: a staged file beside its real name, or why not.
  Go Prepare(int entry, const std::string& stored, driver::StagedFile* staged) {
    bool dropped = false;
    std::string relative = driver::WithoutRoot(stored, &dropped);
    if (dropped && !saidRoot_) {
      Say(Text(Msg::DroppedRoot));
      saidRoot_ = true;
    }
    driver::Placement placement = driver::PlaceStored(to_, relative, true, diskFolders_, names_);
    if (placement.landing != driver::Landing::Inside) {
      Refused(entry, stored, placement);
      return Go::Skip;
    }
    std::error_code error;
    fs::file_status status = fs::symlink_status(placement.host, error);
    if (fs::is_directory(status)) {
      SayError(Fill(Msg::ConcernsFile, {stored}) + ": " + Text(Msg::FolderInTheWay));
      Fail(entry, "cannot-create", Text(Msg::FolderInTheWay));
      return Go::Skip;
    }
    if (fs::exists(status) && !options_.overwrite) {
      driver::Answer answer = OnExisting(entry, session_.ControlText(keepsake::kErrorFileExists, placement.dosPath),
                                 placement.dosPath);
      if (answer == driver::Answer::Cancel) return Go::Cancel;
      if (answer == driver::Answer::No) {
        if (states_[entry] == State::Open) {
          states_[entry] = State::Skipped;
          ++skipped_;
        }
        return Go::Skip;
      }
    }
    *staged = driver::StagedFile(placement.host, placement.dosPath);
    return Go::Write;
  }

  void Refused(int entry, const std::string& stored, const driver::Placement& placement) {
    switch (placement.landing) {
      case driver::Landing::BadName:
        SayWarning(Fill(Msg::BadStoredName, {stored}));
        return Fail(entry, "bad-name", Fill(Msg::BadStoredName, {stored}));
      case driver::Landing::DiskFolder:
        SayWarning(Fill(Msg::InDiskFolder, {stored, placement.folder}));
        return Fail(entry, "in-disk-folder", Fill(Msg::InDiskFolder, {stored, placement.folder}));
      case driver::Landing::NoFolder:
        SayWarning(Fill(Msg::CannotMakeFolder, {stored, placement.folder}));
        return Fail(entry, "no-folder", Fill(Msg::CannotMakeFolder, {stored, placement.folder}));
      default:
        SayWarning(Fill(Msg::UnsafePath, {stored, to_}));
        return Fail(entry, "outside", Fill(Msg::UnsafePath, {stored, to_}));
    }
  }

  // The file in hand is whole: it takes its name.
  void FinishCurrent() {
    if (current_ < 0) return;
    int entry = current_;
    current_ = -1;
    std::string why;
    if (!verify_ && !staged_.Finish(stored_, options_.ignoreTimestamp, &why)) {
      std::string reason = why.empty() ? Text(Msg::WrongSize) : Fill(Msg::CannotRename, {why});
      SayError(Fill(Msg::ConcernsFile, {paths_[entry]}) + ": " + reason);
      return Fail(entry, "cannot-create", reason);
    }
    states_[entry] = State::Done;
    lastSettled_ = paths_[entry];
    ++done_;
    bytes_ += stored_.size;
    if (!verify_) NameFile(options_, paths_[entry]);
  }

  // The file in hand did not get to its end: it goes, or stays as NAME.partial.
  void DropCurrent(bool named) {
    if (!verify_) {
      named = named && staged_.Made();
      std::string kept = staged_.Discard(options_.keepPartial && named);
      if (named)
        SayWarning(kept.empty() ? Fill(Msg::PartialRemoved, {paths_[current_]})
                                : Fill(Msg::PartialKept, {paths_[current_], kept}));
    }
    current_ = -1;
  }

  void Fail(int entry, const std::string& reason, const std::string& why) {
    if (entry >= 0 && static_cast<size_t>(entry) < states_.size()) {
      if (states_[entry] == State::Failed) return;
      states_[entry] = State::Failed;
      failed_.push_back({paths_[entry], reason, why});
    } else {
      failed_.push_back({"", reason, why});
    }
  }

  // A run that ended before it was done: the file it was at, or the file it was to read
  // next, fails. Action 2 does not tell whether a file whose data were all decoded met its
  // end: it is tried once more from the catalogue. A disk that could not be read is left
  // out from now on.
  void SettleFailure(int16_t action) {
    bool selected = action == keepsake::kActionRestoreSelected;
    int at = control_.GetNumber("FileListIndex");
    bool lost = session_.lostDisk > 0;
    bool cancelled = Interrupted() || (session_.gaveUp && !lost && !session_.lostLastDisk);
    std::string why = lost        ? Fill(Msg::DiskLost, {std::to_string(session_.lostDisk)})
                      : cancelled ? std::string(Text(Interrupted() ? Msg::Interrupted : Msg::Cancelled))
                      : !session_.lastErrorText.empty() ? session_.lastErrorText
                                                        : std::string(Text(Msg::RunStopped));
    const char* reason = cancelled                                              ? "cancelled"
                         : lost                                                 ? "disk-missing"
                         : session_.lastError == keepsake::kErrorCreateFile     ? "cannot-create"
                         : session_.lastError == keepsake::kErrorWriteFile ||
                                   session_.lastError == keepsake::kErrorCloseFile ? "cannot-write"
                                                                                 : "damaged";
    if (lost) lostDisks_.insert(session_.lostDisk);
    if (session_.errorsReported == 0 && !session_.gaveUp && !Interrupted())
      SayError(Text(Msg::IncompleteRun));
    bool storedKept = current_ >= 0 && selected && at <= current_ &&
                      session_.lastError == keepsake::kErrorChecksumError && KeepStoredBytes(current_);
    std::optional<driver::Note> held;
    held.swap(session_.heldChecksumError);
    if (storedKept) return;
    if (held) Sayer().Tell(driver::Level::Error, *held);
    if (current_ >= 0 && selected && at > current_) {
      FinishCurrent();
    } else if (current_ >= 0) {
      int entry = current_;
      bool cut = driver::Unsigned(control_, "FileWritten") < driver::Unsigned(control_, "FileSize");
      if (cut || lost || selected || retried_[entry] || Stops()) {
        DropCurrent(true);
        Fail(entry, reason, why);
      } else {
        DropCurrent(false);
        retried_[entry] = true;
      }
      return;
    }
    if (!cancelled && selected && catalogueRead_ && at >= 0 && static_cast<size_t>(at) < states_.size() &&
        states_[at] == State::Open)
      Fail(at, reason, why);
  }

  // The run cannot go on: the person or a signal stopped it, --fail-fast, or a failure
  // that every further file would meet too.
  bool Stops() {
    bool fatal = session_.lastError == keepsake::kErrorFileDriveFull ||
                 session_.lastError == keepsake::kErrorNoBuffers;
    bool cancelled = session_.gaveUp && session_.lostDisk == 0 && !session_.lostLastDisk;
    bool stops = Interrupted() || cancelled || fatal || options_.failFast;
    if (stops) incomplete_ = true;
    return stops;
  }

  // Entries settled and disks given up, to tell a restart that gets somewhere.
  size_t Progressed() const {
    size_t settled = lostDisks_.size();
    for (size_t i = 0; i < states_.size(); ++i) settled += (states_[i] != State::Open) + retried_[i];
    return settled;
  }

  // An empty file that no volume holds.
  void MakeEmpty(int entry) {
    states_[entry] = State::Open;
    stored_ = Facts(entry);
    if (!verify_) {
      driver::StagedFile staged;
      if (Prepare(entry, paths_[entry], &staged) != Go::Write) return;
      if (std::FILE* file = std::fopen(staged.TemporaryPath().c_str(), "wx")) std::fclose(file);
      std::string why;
      if (!staged.Finish(stored_, options_.ignoreTimestamp, &why)) {
        std::string reason = session_.ControlText(keepsake::kErrorCreateFile, "");
        SayError(reason + ": " + Fill(Msg::ConcernsFile, {paths_[entry]}));
        return Fail(entry, "cannot-create", reason);
      }
      NameFile(options_, paths_[entry]);
    }
    states_[entry] = State::Done;
    ++done_;
  }

  // An existing file: --overwrite never gets here. A cancel ends the run.
  driver::Answer OnExisting(int entry, const std::string& question, const std::string& file) {
    if (options_.noOverwrite) {
      if (!options_.quiet) Say(Fill(Msg::ExistsKept, {file}));
      return driver::Answer::No;
    }
    if (overwriteAll_) return driver::Answer::Yes;
    if (!StdinIsTerminal()) {
      SayWarning(Fill(Msg::ExistsRefused, {file}));
      Fail(entry, "exists", Fill(Msg::ExistsRefused, {file}));
      return driver::Answer::No;
    }
    for (;;) {
      Say(question);
      std::optional<std::string> answer = Ask("keepsake: " + std::string(Text(Msg::OverwriteQuestion)));
      if (!answer || *answer == "q" || *answer == "Q") {
        Say(Text(Msg::Cancelled));
        session_.gaveUp = true;
        incomplete_ = true;
        return driver::Answer::Cancel;
      }
      if (*answer == "y" || *answer == "Y" || *answer == "j" || *answer == "J") return driver::Answer::Yes;
      if (*answer == "n" || *answer == "N") return driver::Answer::No;
      if (*answer == "a" || *answer == "A") {
        overwriteAll_ = true;
        return driver::Answer::Yes;
      }
    }
  }

  // Problems of the set or of a disk, said and counted as failed.
  void SayProblems(const std::vector<FileProblem>& problems) {
    for (const FileProblem& problem : problems) {
      SayError(problem.message);
      failed_.push_back(problem);
    }
  }

  // The files come from their records: no catalogue was found that can be trusted.
  void FromRecords() {
    fromRecords_ = true;
    SayWarning(Text(Msg::NoTrustedCatalogue));
  }

  // A file that every block of gave right, but not its record's size (it changed while it
  // was backed up, or the record is damaged): the control refuses it, and its bytes as
  // stored, the only copy there is, are kept as NAME.damaged. False when its blocks do not
  // all decode: an ordinary failure.
  bool KeepStoredBytes(int entry) {
    if (!facts_.catalogue || static_cast<size_t>(entry) >= facts_.entries.size()) return false;
    std::FILE* out = verify_ ? nullptr : staged_.Rewrite();
    if (!verify_ && out == nullptr) return false;
    StoredBytes stored = ReadStoredFile(disks_, name_, facts_, entry, out);
    bool closed = out == nullptr || std::fclose(out) == 0;
    uint32_t size = static_cast<uint32_t>(facts_.entries[entry].Size);
    if (!stored.whole || !closed || stored.length == size) return false;
    std::string why = Fill(Msg::StoredLengthDiffers, {Grouped(stored.length), Grouped(size)});
    SayError(Fill(Msg::ConcernsFile, {paths_[entry]}) + ": " + why);
    if (!verify_) {
      std::string kept = staged_.KeepAs(".damaged");
      if (!kept.empty()) SayWarning(Fill(Msg::StoredBytesKept, {paths_[entry], kept}));
    }
    current_ = -1;
    Fail(entry, "size-differs", why);
    return true;
  }

  // ---- The end ----------------------------------------------------------------------

  // The files that failed; the set's and the disks' own problems name no file.
  size_t FailedFiles() const {
    return static_cast<size_t>(std::count_if(failed_.begin(), failed_.end(),
                                             [](const FileProblem& problem) { return !problem.path.empty(); }));
  }

  int Report(const RunClock& clock) {
    int status = failed_.empty() && !incomplete_ ? 0 : 1;
    if (!options_.quiet && !options_.json) {
      std::string files = Grouped(static_cast<uint64_t>(done_));
      std::string disks = std::to_string(session_.disksRead.size());
      std::string line;
      if (status == 0 && skipped_ == 0)
        line = verify_ ? Fill(disks_.Person() ? Msg::VerifyDoneBlocks : Msg::VerifyDone,
                              {files, Grouped(bytes_), disks})
                       : Fill(Msg::RestoreDone, {files, Grouped(bytes_), to_});
      else
        line = verify_ ? Fill(Msg::VerifySummary, {files, Grouped(bytes_), disks, std::to_string(FailedFiles())})
                       : Fill(Msg::RestoreSummary, {files, Grouped(bytes_), to_, std::to_string(FailedFiles()),
                                                    std::to_string(skipped_)});
      std::printf("%s\n", line.c_str());
      std::fflush(stdout);
      for (const FileProblem& problem : failed_) {
        bool named = problem.message.rfind(problem.path + ":", 0) == 0;
        if (!problem.path.empty())
          Say(Fill(Msg::FailedFile, {named ? problem.message : problem.path + ": " + problem.message}));
      }
      if (Interrupted()) SayError(Text(Msg::Interrupted));
    }
    if (status == 0) clock.Report(options_, bytes_);
    if (!options_.json) return status;
    Summary summary;
    summary.command = verify_ ? "verify" : "restore";
    summary.status = status;
    summary.files = static_cast<uint64_t>(done_);
    summary.bytes = bytes_;
    summary.disks = static_cast<int>(session_.disksRead.size());
    summary.to = to_;
    summary.failed = failed_;
    PrintJsonSummary(summary);
    return status;
  }

  const Options& options_;
  driver::Session& session_;
  host::Control& control_;
  const driver::Disks& disks_;
  std::string to_;
  std::vector<std::string> diskFolders_;
  driver::FolderNames names_;
  driver::Patterns patterns_;
  bool verify_;
  bool overwriteAll_ = false;
  bool saidRoot_ = false;
  bool chose_ = false;           // a catalogue was read at some time
  bool catalogueRead_ = false;   // in the run just made
  bool incomplete_ = false;      // the runs stopped with files not settled
  bool fromRecords_ = false;     // no trusted catalogue: Action 2 alone
  std::string name_;
  SetFacts facts_;
  int files_ = 0;  // of the set
  int done_ = 0;
  int skipped_ = 0;
  uint64_t bytes_ = 0;
  std::vector<State> states_;  // by catalogue entry
  std::vector<std::string> paths_;
  std::vector<bool> retried_;
  std::set<int> lostDisks_;
  std::vector<int> empties_;
  std::vector<FileProblem> failed_;
  std::string lastSettled_;
  int current_ = -1;  // the entry of the file in hand
  driver::StoredFacts stored_;
  driver::StagedFile staged_;
};

// The real paths of the folders that the disks are read from.
std::vector<std::string> DiskFolders(const driver::DiskSettings& disks) {
  std::vector<std::string> folders;
  std::error_code error;
  auto add = [&](const std::string& folder) {
    fs::path real = fs::canonical(folder, error);
    if (!error) folders.push_back(real.string());
  };
  if (!disks.medium.empty()) add(disks.medium);
  if (!disks.images.empty()) add(disks.images);
  if (!disks.pile.empty()) {
    add(disks.pile);
    for (const auto& [number, folder] : driver::PileFolders(disks.pile)) add(folder);
  }
  return folders;
}

// True when folder is one of folders or lies inside one.
bool InsideAny(const std::string& folder, const std::vector<std::string>& folders) {
  std::error_code error;
  fs::path real = fs::weakly_canonical(folder, error);
  for (fs::path at = real; !at.empty(); at = at.parent_path()) {
    if (std::find(folders.begin(), folders.end(), at.string()) != folders.end()) return true;
    if (at == at.parent_path()) break;
  }
  return false;
}

}  // namespace

int RestoreCommand(const Options& options) {
  std::string name;
  if (!FindSet(options, name)) return 1;
  std::error_code error;
  std::string to = fs::current_path(error).string();
  std::vector<std::string> diskFolders = DiskFolders(options.disks);
  if (options.command == Command::Restore) {
    if (InsideAny(options.to, diskFolders)) {
      SayError(Fill(Msg::ToInDiskFolder, {options.to}));
      return 1;
    }
    fs::create_directories(options.to, error);
    if (!fs::is_directory(options.to)) {
      SayError(NoFolderText(options.to));
      return 1;
    }
    to = fs::absolute(options.to, error).lexically_normal().string();
    while (to.size() > 1 && to.back() == '/') to.pop_back();
  }
  std::unique_ptr<driver::Disks> disks = driver::MakeReadDisks(options.disks, name, Sayer());
  driver::Session session(SessionSettingsOf(options), *disks, to, Sayer());
  ContinuedRestore run(options, session, *disks, to, diskFolders);
  return run.Run(name);
}

}  // namespace app
