// rig.h: the shared test rig. A machine with temporary host folders as drives, a host, the
// KEEPSAKE library, a form with one control "Backup1", and scripted event handlers that
// record every event and answer as the test says. Tests assert what an application sees:
// events in order, properties, errors, bytes on the disks.
//
// Contract:
// - One Rig at a time per process (the host allows one Application, the platform one
//   installed machine). Everything lives under a fresh folder made with mkdtemp in $TMPDIR
//   (or /tmp), removed by the destructor, so tests may run in parallel processes.
// - Drives: C: is a fixed drive on Root()/c (exists, empty). A: is a removable drive with a
//   pile of Options::disks simulated disks of the chosen preset, disk n (from 1) on the
//   folder Root()/diskN; the slot starts empty. Insert, Eject and DiskInDrive work on the
//   pile; AddDisk adds one of any geometry, or an image disk (whose files the host-path
//   helpers below do not reach).
// - Clock: fixed at Options::clock (local time), standing still unless the test moves it
//   (Machine().AdvanceClock).
// - Library: Options::load says how KEEPSAKE is loaded: Load::Linked registers the control
//   linked into the test program (host::Application::LoadLinkedLibrary with the control's
//   entries and resources); Load::Module loads the built module file by path (ModulePath(),
//   build/KEEPSAKE.VBX); Load::None loads nothing and makes no form (the test loads and
//   builds what it needs through App()). With a library, Form() is "Form1" in Options::mode
//   and Control() is its KEEPSAKE control "Backup1".
// - Events: every event of Control() is recorded, in order, with its parameters as the
//   control sent them (before any answer changes them), then answered by the test's Answer
//   for that event, if any. An Answer gets the host's EventArgs (change the by-reference
//   parameters there) and the 1-based count of that event so far. Answers may call back
//   into the control and the rig (insert disks, read properties, write Action).
// - Message boxes: every box is recorded (text, caption, type). With InsertOnPrompts, an
//   OK/Cancel box (a disk prompt) inserts the disk it names ("... disk 3", "... Diskette
//   3"; the last disk, LastUsedDisk(), when it names none) and answers OK. Any other box
//   gets OnBox's answer, else the machine's default (Cancel where there is one, else No,
//   else OK).
// - Errors: host::RuntimeError passes out of Set, AddItem and Clear; Action, Add and Try
//   return its number instead (0 for success).
// - Leaks: unless Options::checkLeaks is false, the destructor closes the form and reports
//   (ADD_FAILURE) string handle faults, handles alive at close, live memory blocks and open
//   DOS files. Faults() holds the host's string handle faults seen so far.
// - Files: DOS paths ("C:\WORK\A.TXT", "A:\SAVE.001") name host files under the drives'
//   folders (A: means the disk in the drive; no disk is a test error). Writing makes the
//   missing folders. Trees are maps from the relative path ('/' separated, case as on the
//   host) to the bytes of every regular file under a folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "run/instance.h"
#include "host/application.h"
#include "platform/machine.h"

namespace rig {

enum class Load { Linked, Module, None };

struct Options {
  host::Mode mode = host::Mode::Run;
  Load load = Load::Linked;
  platform::Floppy floppy = platform::Floppy::k1440K;
  int disks = 8;
  // Local date and time of the fixed clock.
  int clock[6] = {1994, 3, 14, 9, 30, 0};
  bool checkLeaks = true;
};

// One event as the control raised it. Parameters in their order (EventArgs::Param: name,
// type, integer, real, text); seq orders events and boxes against each other.
struct EventRecord {
  std::string name;
  std::vector<host::EventArgs::Param> params;
  int seq = 0;
  // The parameter of that name (case-insensitive); a missing one is a test failure and 0/"".
  int16_t Integer(std::string_view param) const;
  double Double(std::string_view param) const;
  std::string String(std::string_view param) const;
};

struct BoxRecord {
  std::string text;
  std::string caption;
  uint16_t type = 0;
  int seq = 0;
};

// Answers an event: args as the host gives them, nth = how many of this event so far (1 =
// the first).
using Answer = std::function<void(host::EventArgs& args, int nth)>;
using BoxAnswer = std::function<int16_t(const BoxRecord& box)>;

// Common answers.
Answer Reply(int16_t msgBoxChoice);   // ErrorQuery: sets MsgBoxChoice every time
Answer CancelAt(int nth);              // sets Cancel = -1 at the nth raise of the event
Answer Both(Answer first, Answer second);

// One file-list entry as the array properties show it.
struct ListEntry {
  std::string path, date, time;
  int32_t size = 0, attributes = 0, compressedSize = 0, diskNumber = 0;
  bool restore = false;
};

// Deterministic file contents of size bytes: Text is compressible (words and lines),
// Random is not.
enum class Content { Text, Random };
std::string Bytes(size_t size, uint32_t seed, Content kind = Content::Text);

using Tree = std::map<std::string, std::string>;

class Rig {
 public:
  explicit Rig(Options options = {});
  ~Rig();
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;

  // ---- The parts ----
  platform::Machine& Machine() { return machine_; }
  host::Application& App() { return *app_; }
  host::Library& Library() { return *library_; }
  host::Form& Form() { return *form_; }
  host::Control& Control() { return *control_; }
  host::ControlHandle Handle() const;
  // The instance record, fetched afresh.
  keepsake::ControlInstance* Record() const;
  // Path of the built module file (build/KEEPSAKE.VBX).
  static std::string ModulePath();

  // ---- Folders, disks ----
  const std::string& Root() const { return root_; }
  std::string FixedFolder() const;    // C:
  std::string DiskFolder(int n) const;  // disk n of the pile, from 1
  int DiskCount() const { return static_cast<int>(disks_.size()); }
  int AddDisk(const platform::Disk& disk);  // its number
  void Insert(int n);
  void Eject();
  int DiskInDrive() const;  // 0 when the slot is empty
  // Highest disk number whose folder holds a file; 0 when none does.
  int LastUsedDisk() const;

  // ---- Files ----
  std::string HostPath(std::string_view dosPath) const;
  void WriteFile(std::string_view dosPath, std::string_view bytes);
  std::string ReadFile(std::string_view dosPath) const;  // "" and a failure when missing
  bool Exists(std::string_view dosPath) const;
  // Makes the folder and its parents (the control makes no folders; an application does).
  void MakeFolder(std::string_view dosPath);
  static void WriteTree(const std::string& hostFolder, const Tree& tree);
  static Tree ReadTree(const std::string& hostFolder);

  // ---- Properties and methods of Control() ----
  int32_t Number(const host::Property& property, std::optional<int32_t> element = {});
  std::string Text(const host::Property& property, std::optional<int32_t> element = {});
  void Set(const host::Property& property, int32_t value);
  void Set(const host::Property& property, const std::string& text);
  void AddItem(std::string_view path);
  void Clear();
  // Writes Action; 0, or the error number the write raised.
  int32_t Action(int32_t value);
  // AddItem; 0 or the error number.
  int32_t Add(std::string_view path);
  // Runs call; 0, or the number of the host::RuntimeError it threw.
  static int32_t Try(const std::function<void()>& call);
  // The whole file list through the array properties.
  std::vector<ListEntry> FileList();

  // ---- Events and boxes ----
  void On(std::string_view event, Answer answer);  // replaces; empty = none
  // GetNextDisk inserts disk DiskNumber, GetLastDisk inserts LastUsedDisk(), and disk
  // prompt boxes insert what they name (see the contract).
  void InsertOnPrompts();
  void OnBox(BoxAnswer answer);
  const std::vector<EventRecord>& Events() const { return events_; }
  const std::vector<BoxRecord>& Boxes() const { return boxes_; }
  std::vector<std::string> EventNames() const;
  int Count(std::string_view event) const;
  // The last event of that name, or nullptr.
  const EventRecord* Last(std::string_view event) const;
  void ClearLog();

  // ---- Accounting ----
  size_t LiveMemoryBlocks() const { return machine_.LiveMemoryBlocks(); }
  size_t OpenFiles() const { return machine_.OpenFiles(); }
  size_t LiveStrings() const { return form_->LiveStrings(); }
  size_t LiveCountedStrings() const { return form_->LiveCountedStrings(); }
  const std::vector<std::string>& Faults() const { return faults_; }
  // Closes the form (destroy message); safe to repeat.
  void CloseForm();

 private:
  void Log(host::EventArgs& args);
  int16_t MessageBox(const std::string& text, const std::string& caption, uint16_t type);

  Options options_;
  std::string root_;
  platform::Machine machine_;
  std::vector<platform::Disk> disks_;
  int inDrive_ = 0;
  std::unique_ptr<host::Application> app_;
  host::Library* library_ = nullptr;
  host::Form* form_ = nullptr;
  host::Control* control_ = nullptr;
  std::map<std::string, Answer, std::less<>> answers_;
  std::map<std::string, int, std::less<>> counts_;
  std::vector<EventRecord> events_;
  std::vector<BoxRecord> boxes_;
  BoxAnswer boxAnswer_;
  bool insertOnPrompts_ = false;
  int seq_ = 0;
  std::vector<std::string> faults_;
};

}  // namespace rig
