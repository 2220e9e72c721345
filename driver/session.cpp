// The control on its form, and the handlers that every command shares.
#include "driver/session.h"

#include <algorithm>

#include "platform/platform.h"

namespace driver {
namespace {

using keepsake::Concerns;

// An error of kind VolumeAndFile passes this test and ConcernsFile too, so its note can name both
// a disk and a file.
bool ConcernsDisk(int16_t index) {
  Concerns concerns = keepsake::ErrorInfo(static_cast<uint16_t>(index)).concerns;
  return concerns == Concerns::Volume || concerns == Concerns::VolumeAndFile;
}
bool ConcernsFile(int16_t index) {
  Concerns concerns = keepsake::ErrorInfo(static_cast<uint16_t>(index)).concerns;
  return concerns == Concerns::File || concerns == Concerns::VolumeAndFile;
}
// Only these two questions are answered by the overwrite setting; OnQuestion says No to the
// others.
bool IsSetQuestion(int16_t index) {
  return index == keepsake::kErrorDiskOfOtherBackup || index == keepsake::kErrorBackupFileExists;
}

// Str1 of the user data as text: up to its first zero byte.
std::string UserText(const std::string& bytes) { return bytes.substr(0, bytes.find('\0')); }

// The files' drive must not be the disks' drive: disks in C put the files on D, disks anywhere
// else leave them C.
char FileLetter(char diskLetter) { return diskLetter == 'C' ? 'D' : 'C'; }

}  // namespace

// A count above INT32_MAX comes out of a signed 32-bit number as negative; the cast wraps it back,
// so -1294967296 becomes 3000000000.
uint32_t Unsigned(host::Control& control, const char* property) {
  return static_cast<uint32_t>(control.GetNumber(property));
}

// Installs the machine and maps its drives before the host, form and control are made on it, then
// ties the control's events to this object. The handlers capture this, so the session must not
// move while the control lives, and the listener must outlive it, as the destructor still calls
// it.
Session::Session(const SessionSettings& settings, Disks& disks, const std::string& fileFolder,
                 Listener& listener)
    : settings_(settings), listener_(listener), disks_(disks) {
  platform::Install(machine_);
  if (settings.threads != 0) machine_.SetThreads(settings.threads);
  machine_.MapRemovable(disks.Letter());
  char files = FileLetter(disks.Letter());
  machine_.MapFixed(files, fileFolder);
  machine_.SetCurrentDrive(files);
  machine_.SetMessageBoxHandler([this](const std::string& text, const std::string&, uint16_t type) {
    return OnMessageBox(text, type);
  });

  host_ = std::make_unique<host::Application>(host::Mode::Run);
  library_ = &host_->LoadLibrary(settings.library);
  form_ = &host_->OpenForm("Keepsake");
  control_ = &form_->AddControl("KEEPSAKE");
  control_->Set("Language", static_cast<int32_t>(settings.language));
  control_->Set("DefaultEvents", settings.messageBoxes);

  // Boxes with Yes and No are questions, and the answer goes back in MsgBoxChoice. Other boxes are
  // errors to report, and their MsgBoxChoice stays as it came.
  control_->On("ErrorQuery", [this](host::EventArgs& e) {
    int16_t index = e.Integer("ErrIndex");
    int16_t box = e.Integer("MsgBoxChoice");
    if (box == keepsake::kBoxYesNoCancel || box == keepsake::kBoxYesNo)
      e.SetInteger("MsgBoxChoice", OnQuestion(index, e.String("ErrMsg")));
    else
      OnError(index, e.String("ErrMsg"), e.Integer("DosError"));
  });
  // The event brings no words for the prompt, so the empty text makes OnDiskPrompt take them from
  // the library's strings.
  control_->On("GetNextDisk", [this](host::EventArgs& e) {
    DiskRequest request{false, e.Integer("DiskNumber")};
    if (!OnDiskPrompt(request, "")) e.SetInteger("Cancel", -1);
  });
  control_->On("GetLastDisk", [this](host::EventArgs& e) {
    if (!OnDiskPrompt(DiskRequest{true, 0}, "")) e.SetInteger("Cancel", -1);
  });
  control_->On("Progress", [this](host::EventArgs& e) {
    if (listener_.Cancelled()) {
      e.SetInteger("Cancel", -1);
      gaveUp = true;
      return;
    }
    // No figures wanted now: nothing more is asked of the host for them.
    auto drawLine = [this] {
      ProgressFigures figures;
      bool backup = action_ == keepsake::kActionBackup;
      figures.done = Unsigned(*control_, backup ? "BackupRead" : "BackupWritten");
      figures.total = Unsigned(*control_, "BackupSize");
      if (!listener_.ProgressDue(figures.done, figures.total)) return;
      figures.disk = control_->GetNumber(backup ? "WrongDiskNumber" : "DiskNumber");
      figures.file = FileInHand();
      listener_.Progress(figures);
    };
    drawLine();
    if (onProgress) onProgress();
  });
  control_->On("GetUser", [this](host::EventArgs& e) {
    if (!settings_.userData.empty()) e.SetString("Str1", settings_.userData);
  });
  // A volume accepted here also tells OnMessageBox that later disk prompts of a catalogue run are
  // no longer for the last disk. Run does not reset highestDisk or disksRead, so they gather over
  // several runs.
  control_->On("CheckUser", [this](host::EventArgs& e) {
    userData = UserText(e.String("Str1"));
    volumeAccepted_ = true;
    highestDisk = std::max<int>(highestDisk, control_->GetNumber("WrongDiskNumber"));
    disksRead.insert(control_->GetNumber("WrongDiskNumber"));
  });
}

// The form and the host go before Uninstall, so that whatever they ask of the platform while
// closing still finds this machine.
Session::~Session() {
  listener_.RunEnded();
  if (form_ != nullptr) form_->Close();
  host_.reset();
  platform::Uninstall();
}

std::string Session::StartPath(const std::string& name) const {
  return std::string(1, disks_.Letter()) + ":\\" + name;
}

// Setting Action performs the whole run: the handlers are called inside that Set, and Result is
// ready after it. The state they use must therefore be reset before, above all haveRequest_, or
// the first prompt could pass for a repeat of the last run's.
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
  listener_.RunEnded();
  return static_cast<int16_t>(control_->GetNumber("Result"));
}

// Errors that compare two disks go to DiskConcerns alone. For the others a file, catalogue or list
// entry sets the concern first, and the disk becomes the concern only when none of them did,
// though its number and place are added either way.
void Session::Concerns(int16_t index, Note& note) {
  if (index == keepsake::kErrorWrongDiskNumber || index == keepsake::kErrorDiskOfCurrentBackup ||
      index == keepsake::kErrorDiskOfOtherSession)
    return DiskConcerns(index, note);
  if (ConcernsFile(index)) {
    // While the catalogue is read, FilePath still names a file of an earlier run.
    note.path = FileInHand();
    if (readingCatalogue_) note.concern = Concern::Catalogue;
    else if (!note.path.empty()) note.concern = Concern::File;
  }
  if (keepsake::ErrorInfo(static_cast<uint16_t>(index)).concerns == Concerns::ListEntry) {
    int32_t entry = control_->GetNumber("FileListIndex");
    // The index is checked against the list's count, so an error outside the list leaves the note
    // without a path.
    if (entry >= 0 && entry < control_->GetNumber("FileListCount")) {
      note.path = control_->GetString("FileListPath", entry);
      note.concern = Concern::File;
    }
  }
  if (ConcernsDisk(index)) {
    int32_t disk = control_->GetNumber("DiskNumber");
    // When neither property has a number, a prompt for the last disk can still supply one: with
    // LastNumber 5 the note names disk 5. A disk without a known place is left out of the note.
    if (disk == 0) disk = control_->GetNumber("WrongDiskNumber");
    if (disk == 0 && haveRequest_ && lastRequest_.last) disk = disks_.LastNumber();
    std::string where = disks_.Where(disk);
    if (disk > 0 && !where.empty()) {
      note.disk = disk;
      note.where = where;
      if (note.concern == Concern::None) note.concern = Concern::Disk;
    }
  }
}

std::string Session::FileInHand() {
  return fileShown.empty() ? control_->GetString("FilePath") : fileShown;
}

// The disk asked for beside the disk found, for the errors that compare the two:
// WrongDiskNumber is the number of the volume found (its file's extension).
void Session::DiskConcerns(int16_t index, Note& note) {
  int found = control_->GetNumber("WrongDiskNumber");
  bool last = haveRequest_ && lastRequest_.last;
  // Asked for disk 3 and finding volume 2 gives DiskAskedFound with disk 3 and found 2. If volume
  // 3 is found and the number is still called wrong, DiskHeaderDiffers remains.
  int asked = last ? disks_.LastNumber() : haveRequest_ ? lastRequest_.number : control_->GetNumber("DiskNumber");
  note.disk = asked;
  note.found = found;
  note.where = disks_.Where(asked);
  if (note.where.empty()) note.where = disks_.Where(found);
  note.concern = index == keepsake::kErrorDiskOfOtherSession     ? Concern::OtherSetDisk
                 : index == keepsake::kErrorDiskOfCurrentBackup ? Concern::CurrentDiskAgain
                 : last                                          ? Concern::NotLastDisk
                 : found != asked                                ? Concern::DiskAskedFound
                                                                 : Concern::DiskHeaderDiffers;
}

// Counts and records each error, even one that is then held back instead of told, so
// errorsReported can exceed what the listener heard.
void Session::OnError(int16_t index, const std::string& text, int16_t dosError) {
  ++errorsReported;
  lastErrorIndex_ = index;
  lastError = index;
  lastErrorText = text;
  Note note{.topic = Topic::ControlError, .text = text, .dosError = static_cast<uint16_t>(dosError)};
  // ErrorNumberOf gives 0 for words it does not know; such an error is told by its text alone.
  if (index > 0) Concerns(index, note);
  // When overwriting, the older volume behind this error may go; told only if it stays.
  if (index == keepsake::kErrorDiskOfCurrentBackup && action_ == keepsake::kActionBackup && settings_.overwrite &&
      !disks_.Person()) {
    // The next OnDiskPrompt settles it: told if the same disk is still being asked for, dropped if
    // the older volume was removed.
    heldError_ = note;
    return;
  }
  if (holdChecksumError && index == keepsake::kErrorChecksumError) {
    heldChecksumError = note;
    return;
  }
  listener_.Tell(Level::Error, note);
}

// The index is kept for OnDiskPrompt, which uses it to explain a refused disk. A question does not
// count as an error, so errorsReported and lastError stay as they are.
int16_t Session::OnQuestion(int16_t index, const std::string&) {
  if (IsSetQuestion(index)) {
    lastErrorIndex_ = index;
    return static_cast<int16_t>(settings_.overwrite ? Answer::Yes : Answer::No);
  }
  return static_cast<int16_t>(Answer::No);
}

bool Session::OnDiskPrompt(const DiskRequest& request, const std::string& boxText) {
  if (listener_.Cancelled()) {
    gaveUp = true;
    return false;
  }
  // The same request twice in a row means that the disk offered was refused: disk 2 after disk 2
  // is a repeat, disk 3 after disk 2 is not. Requests for the last disk match whatever their
  // number.
  bool again = haveRequest_ && request.last == lastRequest_.last &&
               (request.last || request.number == lastRequest_.number);
  int number = request.last ? disks_.LastNumber() : request.number;
  // A pile disk that the run has not written yet cannot hold a volume of this run: the
  // volume is an older set's that drew the same identifier.
  bool olderSameId =
      again && action_ == keepsake::kActionBackup && lastErrorIndex_ == keepsake::kErrorDiskOfCurrentBackup;
  // insert gives true only the first time for a number in a run. If the disk is refused again
  // after its older volume was removed, the request counts as a repeat and ends the run instead of
  // looping.
  if (olderSameId && settings_.overwrite && !disks_.Person() && clearedDisks_.insert(number).second) {
    if (disks_.RemoveOlderVolume(number)) again = false;
  }
  if (heldError_ && again) listener_.Tell(Level::Error, *heldError_);
  heldError_.reset();
  // A person is asked again for a refused medium; the reason that no message gave is told.
  if (again && disks_.Person() && IsSetQuestion(lastErrorIndex_) && !settings_.overwrite) {
    listener_.Tell(Level::Warning, {.topic = Topic::MediumRefused, .where = disks_.Where(number)});
    listener_.Tell(Level::Info, {Topic::OverwriteHint});
  }
  // With no person to change the medium, the same disk would only be offered and refused again, so
  // the run is given up and the disk recorded as lost.
  if (again && !disks_.Person()) {
    listener_.Tell(Level::Error, {.topic = Topic::DiskRefused, .disk = number, .where = disks_.Where(number)});
    if (IsSetQuestion(lastErrorIndex_) && !settings_.overwrite) listener_.Tell(Level::Info, {Topic::OverwriteHint});
    if (olderSameId && !settings_.overwrite) listener_.Tell(Level::Info, {Topic::SameIdentifier});
    if (request.last && lastErrorIndex_ == keepsake::kErrorWrongDiskNumber)
      listener_.Tell(Level::Info, {Topic::NoCatalogue});
    Lost(request, number);
    gaveUp = true;
    return false;
  }
  // Recorded before the disk goes in, because errors raised about it afterwards look here for what
  // was asked.
  haveRequest_ = true;
  lastRequest_ = request;
  std::string prompt = !boxText.empty() ? boxText
                       : request.last   ? ControlText(keepsake::kPromptLastDisk, "")
                                        : ControlText(keepsake::kPromptNextDisk, std::to_string(request.number));
  if (!boxText.empty() && !disks_.Person() && !settings_.quiet)
    listener_.Tell(Level::Info, {.topic = Topic::ControlBox, .text = boxText});
  // A failed Insert means that a person gave up, which loses no disk, or that the disk could not
  // be supplied, which Lost records for the caller.
  if (!disks_.Insert(machine_, request, prompt)) {
    if (disks_.Person())
      listener_.Tell(Level::Info, {Topic::Cancelled});
    else
      Lost(request, number);
    gaveUp = true;
    return false;
  }
  return true;
}

void Session::Lost(const DiskRequest& request, int number) {
  if (request.last)
    lostLastDisk = true;
  else
    lostDisk = number;
}

// Turns the control's message boxes into the same calls that its events make. The kind of box
// decides: OK and Cancel is a disk prompt, Yes and No a question, the others an error.
int16_t Session::OnMessageBox(const std::string& text, uint16_t type) {
  if (type == platform::kMbOkCancel) {
    // The only boxes with OK and Cancel are the disk prompts. While a catalogue run has
    // not accepted a volume yet, the prompt is the one for the last disk.
    bool last = (action_ == keepsake::kActionRestoreSelected || action_ == keepsake::kActionReadCatalogue) &&
                !volumeAccepted_;
    DiskRequest request{last, last ? 0 : static_cast<int>(control_->GetNumber("DiskNumber"))};
    return OnDiskPrompt(request, text) ? platform::kIdOk : platform::kIdCancel;
  }
  if (type == platform::kMbYesNoCancel || type == platform::kMbYesNo) {
    // A box carries no error number, so one is chosen by the action: in a backup the question
    // follows the overwrite setting, in other runs the answer is No.
    int16_t answer = OnQuestion(action_ == keepsake::kActionBackup ? keepsake::kErrorDiskOfOtherBackup
                                                                  : keepsake::kErrorFileExists,
                                text);
    if (type == platform::kMbYesNo && answer == static_cast<int16_t>(Answer::Cancel))
      return platform::kIdNo;
    // The Answer goes back as the button pressed, so its values must agree with the platform's
    // button ids.
    return answer;
  }
  OnError(ErrorNumberOf(text), "[KEEPSAKE] " + text, 0);
  return platform::kIdOk;
}

// Finds an error's number by comparing the box's words with each error text in the session's
// language; the first match wins.
int16_t Session::ErrorNumberOf(const std::string& text) const {
  for (int16_t index = keepsake::kFirstError; index <= keepsake::kLastError; ++index) {
    std::string known = ControlText(static_cast<uint16_t>(index), "");
    // An id without a text is passed over, since an empty text would count as the beginning of
    // whatever the box says.
    if (known.empty()) continue;
    // The wrong-disk message may go on after its known text, so its beginning is enough; other
    // messages must match whole.
    if (text == known || (index == keepsake::kErrorWrongDiskNumber && text.rfind(known, 0) == 0)) return index;
  }
  return 0;
}

// Gives the library's string with the first %s and the first %u replaced by fill: "Disk %u" with
// "3" becomes "Disk 3". An id that has no string gives fill itself, which is empty for
// ErrorNumberOf and the bare number for a next-disk prompt.
std::string Session::ControlText(uint16_t id, const std::string& fill) const {
  char text[100];
  uint16_t number = keepsake::TextNumber(id, settings_.language);
  if (number == 0 || platform::LoadString(library_->Instance(), number, text, sizeof text) <= 0)
    return fill;
  std::string filled = text;
  for (const char* placeholder : {"%s", "%u"})
    if (size_t at = filled.find(placeholder); at != std::string::npos) filled.replace(at, 2, fill);
  return filled;
}

}  // namespace driver
