// The control on its form, and the handlers that every command shares.
#include "app/session.h"

#include <algorithm>

#include "app/install_paths.h"
#include "app/messages.h"
#include "app/progress.h"
#include "app/terminal.h"
#include "platform/platform.h"

namespace app {
namespace {

using keepsake::Concerns;

// An error whose concerns value is VolumeAndFile passes both this test and ConcernsFile, so
// Session::Concerns can name a file and a disk for it in one line.
bool ConcernsDisk(int16_t index) {
  Concerns concerns = keepsake::ErrorInfo(static_cast<uint16_t>(index)).concerns;
  return concerns == Concerns::Volume || concerns == Concerns::VolumeAndFile;
}
bool ConcernsFile(int16_t index) {
  Concerns concerns = keepsake::ErrorInfo(static_cast<uint16_t>(index)).concerns;
  return concerns == Concerns::File || concerns == Concerns::VolumeAndFile;
}
// The two errors whose question OnQuestion answers from the overwrite option; OnDiskPrompt uses
// the same test to decide when the overwrite hint fits a refusal.
bool IsSetQuestion(int16_t index) {
  return index == keepsake::kErrorDiskOfOtherBackup || index == keepsake::kErrorBackupFileExists;
}

// Str1 of the user data as text: up to its first zero byte.
std::string UserText(const std::string& bytes) { return bytes.substr(0, bytes.find('\0')); }

// Keeps the host folder off the letter of the removable disks: with disks at A the files go on C,
// with disks at C they go on D.
char FileLetter(char diskLetter) { return diskLetter == 'C' ? 'D' : 'C'; }

// " (DOS error 32: sharing violation: ...)": the code, and its meaning when it has a common one.
std::string DosErrorText(int16_t code) {
  // Needs no initial value: each listed code assigns it, and the default case returns before it is
  // read.
  Msg meaning;
  switch (code) {
    case 2: meaning = Msg::DosFileNotFound; break;
    case 3: meaning = Msg::DosPathNotFound; break;
    case 4: meaning = Msg::DosTooManyOpen; break;
    case 5: meaning = Msg::DosAccessDenied; break;
    case 21: meaning = Msg::DosNotReady; break;
    case 32: meaning = Msg::DosSharingViolation; break;
    default: return Fill(Msg::DosError, {std::to_string(code)});
  }
  return Fill(Msg::DosErrorNamed, {std::to_string(code), Text(meaning)});
}

}  // namespace

// The cast wraps modulo 2^32, so a count that comes back negative lands in the upper half of the
// range: -2147483648 reads as 2147483648.
uint32_t Unsigned(host::Control& control, const char* property) {
  return static_cast<uint32_t>(control.GetNumber(property));
}

// The handlers set here capture this, so the session must stay at its address for as long as the
// control or the machine can call them.
Session::Session(const Options& options, driver::Disks& disks, const std::string& fileFolder)
    : options_(options), disks_(disks) {
  platform::Install(machine_);
  if (options.threads != 0) machine_.SetThreads(options.threads);
  machine_.MapRemovable(disks.Letter());
  char files = FileLetter(disks.Letter());
  machine_.MapFixed(files, fileFolder);
  machine_.SetCurrentDrive(files);
  machine_.SetMessageBoxHandler([this](const std::string& text, const std::string&, uint16_t type) {
    return OnMessageBox(text, type);
  });
  EnableProgress(StderrIsTerminal() && !options.quiet);

  host_ = std::make_unique<host::Application>(host::Mode::Run);
  library_ = &host_->LoadLibrary(LibraryPath());
  form_ = &host_->OpenForm("Keepsake");
  control_ = &form_->AddControl("KEEPSAKE");
  control_->Set("Language", static_cast<int32_t>(options.language));
  control_->Set("DefaultEvents", options.messageBoxes);

  // MsgBoxChoice comes in as the kind of box. Only the two yes/no kinds are questions and get an
  // answer written back over it; for the rest it is left alone and the error is reported.
  control_->On("ErrorQuery", [this](host::EventArgs& e) {
    int16_t index = e.Integer("ErrIndex");
    int16_t box = e.Integer("MsgBoxChoice");
    if (box == keepsake::kBoxYesNoCancel || box == keepsake::kBoxYesNo)
      e.SetInteger("MsgBoxChoice", OnQuestion(index, e.String("ErrMsg")));
    else
      OnError(index, e.String("ErrMsg"), e.Integer("DosError"));
  });
  control_->On("GetNextDisk", [this](host::EventArgs& e) {
    driver::DiskRequest request{false, e.Integer("DiskNumber")};
    if (!OnDiskPrompt(request, "")) e.SetInteger("Cancel", -1);
  });
  control_->On("GetLastDisk", [this](host::EventArgs& e) {
    if (!OnDiskPrompt(driver::DiskRequest{true, 0}, "")) e.SetInteger("Cancel", -1);
  });
  control_->On("Progress", [this](host::EventArgs& e) {
    // Tested first, so an interrupted run returns before a progress line is drawn or onProgress is
    // called.
    if (Interrupted()) {
      e.SetInteger("Cancel", -1);
      gaveUp = true;
      return;
    }
    // No line (--quiet, or not a terminal), or none due yet: nothing is asked of the host
    // for it.
    auto drawLine = [this] {
      if (!ProgressEnabled()) return;
      ProgressFigures figures;
      bool backup = action_ == keepsake::kActionBackup;
      figures.done = Unsigned(*control_, backup ? "BackupRead" : "BackupWritten");
      figures.total = Unsigned(*control_, "BackupSize");
      if (!ProgressDue(figures.done, figures.total)) return;
      figures.disk = control_->GetNumber(backup ? "WrongDiskNumber" : "DiskNumber");
      figures.file = FileInHand();
      ShowProgress(figures);
    };
    drawLine();
    if (onProgress) onProgress();
  });
  control_->On("GetUser", [this](host::EventArgs& e) {
    if (!options_.userData.empty()) e.SetString("Str1", options_.userData);
  });
  // An accepted volume ends the phase in which OnMessageBox takes a disk box of a catalogue run
  // for the last-disk prompt. Run resets volumeAccepted_ but neither highestDisk nor disksRead, so
  // those two add up over several runs.
  control_->On("CheckUser", [this](host::EventArgs& e) {
    userData = UserText(e.String("Str1"));
    volumeAccepted_ = true;
    highestDisk = std::max<int>(highestDisk, control_->GetNumber("WrongDiskNumber"));
    disksRead.insert(control_->GetNumber("WrongDiskNumber"));
  });
}

// The host is reset by hand because members are destroyed only after this body, which would be
// after Uninstall; this way the form and the host go while the platform is still installed.
Session::~Session() {
  ClearProgress();
  if (form_ != nullptr) form_->Close();
  host_.reset();
  platform::Uninstall();
}

std::string Session::StartPath(const std::string& name) const {
  return std::string(1, disks_.Letter()) + ":\\" + name;
}

// Setting the Action property is what runs the action, and the handlers fire inside that call.
// They read action_, so it is set before the call and is 0 again after it. The per-run state is
// cleared first, so that no refusal or request of an earlier run counts in this one.
int16_t Session::Run(int16_t action) {
  action_ = action;
  haveRequest_ = false;
  volumeAccepted_ = false;
  clearedDisks_.clear();
  lastErrorIndex_ = 0;
  errorsReported = 0;
  gaveUp = false;
  lastError = 0;
  lastErrorText.clear();
  lostDisk = 0;
  lostLastDisk = false;
  readingCatalogue_ = action == keepsake::kActionRestoreSelected || action == keepsake::kActionReadCatalogue;
  control_->Set("Action", static_cast<int32_t>(action));
  action_ = 0;
  ClearProgress();
  return static_cast<int16_t>(control_->GetNumber("Result"));
}

// Builds the tail that OnError puts behind an error's text: the file or catalogue part, then the
// disk part, joined by a comma when both exist. Empty when nothing can be named, and OnError then
// adds nothing.
std::string Session::Concerns(int16_t index) {
  if (index == keepsake::kErrorWrongDiskNumber || index == keepsake::kErrorDiskOfCurrentBackup ||
      index == keepsake::kErrorDiskOfOtherSession)
    return DiskConcerns(index);
  std::string parts;
  if (ConcernsFile(index)) {
    // While the catalogue is read, FilePath still names a file of an earlier run.
    std::string file = FileInHand();
    if (readingCatalogue_) parts = Text(Msg::TheCatalogue);
    else if (!file.empty()) parts = Fill(Msg::ConcernsFile, {file});
  }
  // An error has a single concerns value, so this branch never overwrites a file part set above.
  if (keepsake::ErrorInfo(static_cast<uint16_t>(index)).concerns == Concerns::ListEntry) {
    int32_t entry = control_->GetNumber("FileListIndex");
    // The index counts from 0: with 3 entries, 0 to 2 are looked up, while -1 or 3 leaves the
    // entry unnamed.
    if (entry >= 0 && entry < control_->GetNumber("FileListCount"))
      parts = Fill(Msg::ConcernsFile, {control_->GetString("FileListPath", entry)});
  }
  if (ConcernsDisk(index)) {
    int32_t disk = control_->GetNumber("DiskNumber");
    // Falls back step by step: the disk in use, then the disk found, then the last disk if that
    // was the request, since such a request carries no number of its own.
    if (disk == 0) disk = control_->GetNumber("WrongDiskNumber");
    if (disk == 0 && haveRequest_ && lastRequest_.last) disk = disks_.LastNumber();
    std::string where = disks_.Where(disk);
    if (disk > 0 && !where.empty())
      parts += (parts.empty() ? "" : ", ") + Fill(Msg::OnDisk, {std::to_string(disk), where});
  }
  return parts;
}

std::string Session::FileInHand() {
  return fileShown.empty() ? control_->GetString("FilePath") : fileShown;
}

// The disk asked for beside the disk found, for the errors that compare the two:
// WrongDiskNumber is the number of the volume found (its file's extension).
std::string Session::DiskConcerns(int16_t index) {
  int found = control_->GetNumber("WrongDiskNumber");
  bool last = haveRequest_ && lastRequest_.last;
  // A last-disk request holds 0 as its number, so the pile's last number stands in for it; before
  // any request in this run, the control's own DiskNumber is used.
  int asked = last ? disks_.LastNumber() : haveRequest_ ? lastRequest_.number : control_->GetNumber("DiskNumber");
  std::string where = disks_.Where(asked);
  if (where.empty()) where = disks_.Where(found);
  std::string disk = std::to_string(asked);
  if (index == keepsake::kErrorDiskOfOtherSession) return Fill(Msg::OtherSetDisk, {disk, where});
  if (index == keepsake::kErrorDiskOfCurrentBackup)
    return Fill(Msg::CurrentDiskAgain, {disk, where, std::to_string(found)});
  if (last) return Fill(Msg::NotLastDisk, {where, std::to_string(found)});
  // Disk 3 asked and 5 found names both numbers. With 3 asked and 3 found the file's extension is
  // right, so the message is that the header differs.
  if (found != asked) return Fill(Msg::DiskAskedFound, {disk, where, std::to_string(found)});
  return Fill(Msg::DiskHeaderDiffers, {disk, where});
}

// Counts and records the error before deciding whether to print it, so a held line still shows in
// errorsReported, lastError and lastErrorText.
void Session::OnError(int16_t index, const std::string& text, int16_t dosError) {
  ++errorsReported;
  lastErrorIndex_ = index;
  lastError = index;
  lastErrorText = text;
  std::string line = text;
  if (dosError != 0) line += DosErrorText(dosError);
  // Index 0 comes from ErrorNumberOf when a box text matches no known error; there is nothing to
  // look up for it.
  std::string concerns = index > 0 ? Concerns(index) : "";
  if (!concerns.empty()) line += ": " + concerns;
  // With --overwrite the older volume behind this error may go; said only if it stays.
  if (index == keepsake::kErrorDiskOfCurrentBackup && action_ == keepsake::kActionBackup && options_.overwrite && !disks_.Person()) {
    // The next OnDiskPrompt settles it: the line is said if the same disk is still refused after
    // the attempt to remove the older volume, and dropped otherwise.
    heldError_ = line;
    return;
  }
  if (holdChecksumError && index == keepsake::kErrorChecksumError) {
    heldChecksumError = line;
    return;
  }
  SayError(line);
}

// Only the set questions follow the overwrite option; any other gets No. The index is kept because
// a No brings no error message, and OnDiskPrompt needs it to explain why the disk was refused.
int16_t Session::OnQuestion(int16_t index, const std::string&) {
  if (IsSetQuestion(index)) {
    lastErrorIndex_ = index;
    return static_cast<int16_t>(options_.overwrite ? Answer::Yes : Answer::No);
  }
  return static_cast<int16_t>(Answer::No);
}

// Meets a disk request, or returns false to make the caller cancel. The same request twice running
// means that the medium was refused: a person may put in another, but a pile would offer the same
// disk again, so there the run gives up.
bool Session::OnDiskPrompt(const driver::DiskRequest& request, const std::string& boxText) {
  if (Interrupted()) {
    gaveUp = true;
    return false;
  }
  // Two last-disk requests always match; numbered ones match only on the same number. After disk
  // 2, a request for 2 is a repeat and one for 3 is not.
  bool again = haveRequest_ && request.last == lastRequest_.last &&
               (request.last || request.number == lastRequest_.number);
  int number = request.last ? disks_.LastNumber() : request.number;
  // A pile disk that the run has not written yet cannot hold a volume of this run: the
  // volume is an older set's that drew the same identifier.
  bool olderSameId =
      again && action_ == keepsake::kActionBackup && lastErrorIndex_ == keepsake::kErrorDiskOfCurrentBackup;
  // The insert stands last so that a disk is marked only when a removal is really tried. Each disk
  // gets one try per run; a second refusal finds it marked and ends the run below instead of
  // looping.
  if (olderSameId && options_.overwrite && !disks_.Person() && clearedDisks_.insert(number).second) {
    if (disks_.RemoveOlderVolume(number)) again = false;
  }
  if (!heldError_.empty() && again) SayError(heldError_);
  heldError_.clear();
  // A person is asked again for a refused medium; the reason that no message gave is said.
  if (again && disks_.Person() && IsSetQuestion(lastErrorIndex_) && !options_.overwrite) {
    SayWarning(Fill(Msg::MediumRefused, {disks_.Where(number)}));
    Say(Text(Msg::OverwriteHint));
  }
  if (again && !disks_.Person()) {
    std::string disk = std::to_string(number);
    std::string where = disks_.Where(number);
    SayError(Fill(Msg::DiskRefused, {where.empty() ? disk : disk + " (" + where + ")"}));
    if (IsSetQuestion(lastErrorIndex_) && !options_.overwrite)
      Say(Text(Msg::OverwriteHint));
    if (olderSameId && !options_.overwrite) Say(Text(Msg::SameIdentifier));
    if (request.last && lastErrorIndex_ == keepsake::kErrorWrongDiskNumber) Say(Text(Msg::NoCatalogue));
    Lost(request, number);
    gaveUp = true;
    return false;
  }
  // Stored before Insert, so that errors raised from here on are described against this request
  // and the next prompt can tell a repeat.
  haveRequest_ = true;
  lastRequest_ = request;
  std::string prompt = !boxText.empty() ? boxText
                       : request.last   ? ControlText(keepsake::kPromptLastDisk, "")
                                        : ControlText(keepsake::kPromptNextDisk, std::to_string(request.number));
  if (!boxText.empty() && !disks_.Person() && !options_.quiet) Say("[KEEPSAKE] " + boxText);
  // With a person, failure is a cancelled prompt; with a pile, the disk is recorded as lost.
  if (!disks_.Insert(machine_, request, prompt)) {
    if (disks_.Person())
      Say(Text(Msg::Cancelled));
    else
      Lost(request, number);
    gaveUp = true;
    return false;
  }
  return true;
}

void Session::Lost(const driver::DiskRequest& request, int number) {
  if (request.last)
    lostLastDisk = true;
  else
    lostDisk = number;
}

int16_t Session::OnMessageBox(const std::string& text, uint16_t type) {
  if (type == platform::kMbOkCancel) {
    // The only boxes with OK and Cancel are the disk prompts. While a catalogue run has
    // not accepted a volume yet, the prompt is the one for the last disk.
    bool last = (action_ == keepsake::kActionRestoreSelected || action_ == keepsake::kActionReadCatalogue) &&
                !volumeAccepted_;
    driver::DiskRequest request{last, last ? 0 : static_cast<int>(control_->GetNumber("DiskNumber"))};
    return OnDiskPrompt(request, text) ? platform::kIdOk : platform::kIdCancel;
  }
  if (type == platform::kMbYesNoCancel || type == platform::kMbYesNo) {
    // A box brings only its text, so the action stands in for the error index. In a backup the
    // question follows the overwrite option; in other actions it is no set question and gets No.
    int16_t answer = OnQuestion(action_ == keepsake::kActionBackup ? keepsake::kErrorDiskOfOtherBackup
                                                                  : keepsake::kErrorFileExists,
                                text);
    // A box with only Yes and No has no Cancel to return, so that answer becomes No.
    if (type == platform::kMbYesNo && answer == static_cast<int16_t>(Answer::Cancel))
      return platform::kIdNo;
    return answer;
  }
  OnError(ErrorNumberOf(text), "[KEEPSAKE] " + text, 0);
  return platform::kIdOk;
}

// Finds the error by comparing the box text with the control's own strings in the session's
// language; the first match wins. The wrong-disk text need only begin with its string.
int16_t Session::ErrorNumberOf(const std::string& text) const {
  for (int16_t index = keepsake::kFirstError; index <= keepsake::kLastError; ++index) {
    std::string known = ControlText(static_cast<uint16_t>(index), "");
    // An empty string would count as the beginning of any text in the prefix test below.
    if (known.empty()) continue;
    if (text == known || (index == keepsake::kErrorWrongDiskNumber && text.rfind(known, 0) == 0)) return index;
  }
  return 0;
}

// Returns fill itself when the string has no number or does not load, so a next-disk prompt
// shrinks to the bare disk number.
std::string Session::ControlText(uint16_t id, const std::string& fill) const {
  char text[100];
  uint16_t number = keepsake::TextNumber(id, static_cast<int16_t>(options_.language));
  if (number == 0 || platform::LoadString(library_->Instance(), number, text, sizeof text) <= 0)
    return fill;
  std::string filled = text;
  // Replaces the first of each placeholder, both two characters long: "disk %u" with fill "3"
  // gives "disk 3". An empty fill just removes it.
  for (const char* placeholder : {"%s", "%u"})
    if (size_t at = filled.find(placeholder); at != std::string::npos) filled.replace(at, 2, fill);
  return filled;
}

}  // namespace app
