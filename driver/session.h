// session.h: one run of the control, as an application drives it: the machine (the disks'
// letter for the disks, drive C: for the files), the host with the control library loaded
// from the settings' path, a run-time form with one KEEPSAKE control, and the handlers that
// every use shares:
//
// - ErrorQuery (or, with the control's own message boxes, those): each error is told as a
//   ControlError note with the control's text, the DOS error and the file or disk it
//   concerns; questions are answered as the settings say (Answer).
// - GetNextDisk and GetLastDisk (or prompt boxes): the disk is put into the drive by Disks.
//   When the control asks again for the disk just given, it refused it: the prompt is
//   cancelled and the refusal told, unless a person changes the disks.
// - Progress: the listener's progress figures; the listener's Cancelled cancels the run here.
// - GetUser and CheckUser: the user data text in Str1.
//
// Users attach GetDestination and EditRestoreList themselves.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "driver/disks.h"
#include "driver/notes.h"
#include "host/application.h"
#include "keepsake.h"
#include "platform/machine.h"

namespace driver {

// What a session is given.
struct SessionSettings {
  std::string library;     // the control library's path
  int16_t language = keepsake::kLanguageEnglish;
  bool messageBoxes = false;  // the control shows its own boxes, answered as its events are
  bool quiet = false;         // box texts are not told beside the disks' own notes
  unsigned threads = 0;       // the machine's threads for pure work; 0 = one per core
  bool overwrite = false;     // questions about older sets and existing files are answered yes
  std::string userData;       // Str1 for GetUser
};

// How the program answers the control's questions.
enum class Answer : int16_t {
  Yes = keepsake::kAnswerYes,
  No = keepsake::kAnswerNo,
  Cancel = keepsake::kAnswerCancel
};

class Session {
 public:
  // fileFolder is the host folder behind drive C:, where file paths resolve. Throws
  // host::RuntimeError when the library cannot be loaded.
  Session(const SessionSettings& settings, Disks& disks, const std::string& fileFolder, Listener& listener);
  ~Session();

  host::Control& Control() { return *control_; }
  platform::Machine& Machine() { return machine_; }

  // BackupStartPath for a set of that name on the disk drive: "A:\NAME".
  std::string StartPath(const std::string& name) const;

  // The control's own text number id (in the chosen language), "%s" and "%u" filled in.
  std::string ControlText(uint16_t id, const std::string& fill) const;

  // Writes Action and gives Result. Also resets the run's bookkeeping below (but for
  // highestDisk, disksRead and userData).
  int16_t Run(int16_t action);

  // Called after every Progress event that goes on (for -v).
  std::function<void()> onProgress;

  // The catalogue has been read (Action 3 calls it from EditRestoreList): the files'
  // data comes next.
  void CatalogueRead() { readingCatalogue_ = false; }

  // A checksum error is kept in heldChecksumError, not told, while holdChecksumError is
  // set: the user may find it to be something else.
  bool holdChecksumError = false;
  std::optional<Note> heldChecksumError;

  // What the run met.
  int errorsReported = 0;
  bool gaveUp = false;  // the program or the person cancelled a prompt
  int highestDisk = 0;  // of the volumes accepted for reading
  std::set<int> disksRead;  // the numbers of those volumes
  std::string userData;  // Str1 of the last volume accepted
  std::string fileShown;  // the name to say for the file in hand; FilePath when empty
  int16_t lastError = 0;       // the number of the last error told (0: none, or unknown)
  std::string lastErrorText;   // and its text, in the control's words
  int lostDisk = 0;            // a disk that was missing or refused, so the run gave up
  bool lostLastDisk = false;   // the same for the last disk, asked for by no number

 private:
  void OnError(int16_t index, const std::string& text, int16_t dosError);
  int16_t OnQuestion(int16_t index, const std::string& text);
  bool OnDiskPrompt(const DiskRequest& request, const std::string& boxText);
  // The program could not give the disk asked for.
  void Lost(const DiskRequest& request, int number);
  int16_t OnMessageBox(const std::string& text, uint16_t type);
  // The error number of a message box's text (the box tells no number); 0 when unknown.
  int16_t ErrorNumberOf(const std::string& text) const;
  // Fills in note what the error index concerns.
  void Concerns(int16_t index, Note& note);
  std::string FileInHand();
  void DiskConcerns(int16_t index, Note& note);

  SessionSettings settings_;
  Listener& listener_;
  Disks& disks_;
  platform::Machine machine_;
  std::unique_ptr<host::Application> host_;
  host::Library* library_ = nullptr;
  host::Form* form_ = nullptr;
  host::Control* control_ = nullptr;
  int16_t action_ = 0;
  bool haveRequest_ = false;
  DiskRequest lastRequest_;
  int16_t lastErrorIndex_ = 0;
  bool volumeAccepted_ = false;
  bool readingCatalogue_ = false;
  std::set<int> clearedDisks_;  // disks whose older volume the run removed
  std::optional<Note> heldError_;  // an error told only if its disk stays refused
};

// The text of a Long property read as unsigned 32 bits.
uint32_t Unsigned(host::Control& control, const char* property);

}  // namespace driver
