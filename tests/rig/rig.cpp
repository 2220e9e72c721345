// rig.cpp: the shared test rig (see rig.h).
#include "tests/rig/rig.h"

#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "control/entries.h"
#include "control/model.h"
#include "run/events.h"
#include "platform/platform.h"

namespace fs = std::filesystem;

namespace rig {
namespace {

// Event and parameter names are compared through this, so tests may write them in any case. The
// cast matters because tolower is undefined for negative char values.
std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

std::string MakeRoot() {
  const char* base = getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr && *base != 0 ? base : "/tmp") +
                        "/keepsake-rig-XXXXXX";
  // mkdtemp writes the unique name over the X's in place, so pattern holds the real folder
  // afterwards. Each rig therefore has its own disks, even when tests run in parallel.
  if (mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "mkdtemp failed for " << pattern;
  }
  return pattern;
}

// The pointer leads into the record and lives no longer than it. A misspelt name fails the test
// and gives null, which the getters turn into 0 or an empty string so that the test can go on.
const host::EventArgs::Param* FindParam(const EventRecord& record, std::string_view name) {
  std::string wanted = Lower(name);
  for (const auto& param : record.params) {
    if (Lower(param.name) == wanted) return &param;
  }
  ADD_FAILURE() << record.name << " has no parameter " << name;
  return nullptr;
}

// The disk that a prompt's text names: its first number, or 0 when it names none (the
// prompt for the last disk).
int PromptedDisk(const std::string& text) {
  auto digit = std::find_if(text.begin(), text.end(),
                            [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
  // atoi reads from the first digit up to the next character that is not one, so a text with "disk
  // 12 of" gives 12. The string's own terminator stops it when the number comes last.
  return digit == text.end() ? 0 : std::atoi(&*digit);
}

// The highest disk number for which InsertOnPrompts still enlarges the pile, so a wild number in a
// prompt cannot create folders without end.
constexpr int kMostDisks = 400;

}  // namespace

int16_t EventRecord::Integer(std::string_view param) const {
  const auto* found = FindParam(*this, param);
  return found == nullptr ? 0 : found->integer;
}

double EventRecord::Double(std::string_view param) const {
  const auto* found = FindParam(*this, param);
  return found == nullptr ? 0 : found->real;
}

std::string EventRecord::String(std::string_view param) const {
  const auto* found = FindParam(*this, param);
  return found == nullptr ? "" : found->text;
}

Answer Reply(int16_t msgBoxChoice) {
  return [msgBoxChoice](host::EventArgs& args, int) {
    args.SetInteger("MsgBoxChoice", msgBoxChoice);
  };
}

Answer CancelAt(int nth) {
  // Log counts from 1 and ClearLog starts the count again, so nth means the nth event since the
  // last ClearLog. Other occurrences are left unanswered.
  return [nth](host::EventArgs& args, int count) {
    if (count == nth) args.SetInteger("Cancel", -1);
  };
}

Answer Both(Answer first, Answer second) {
  return [first, second](host::EventArgs& args, int nth) {
    // An empty Answer is skipped, because calling an empty std::function throws. The second runs
    // on what the first has set, so it wins where both set the same parameter.
    if (first) first(args, nth);
    if (second) second(args, nth);
  };
}

// The same size, seed and kind give the same bytes on every run, so a test can make its expected
// data again instead of keeping it.
std::string Bytes(size_t size, uint32_t seed, Content kind) {
  static const char* const kWords[] = {
      "keepsake", "backup", "disk", "volume", "the", "of", "a", "restore", "catalogue",
      "file", "and", "to", "block", "data", "in", "record", "set", "1994", "march", "form",
  };
  std::string bytes;
  bytes.reserve(size);
  // The added constant gives seed 0 a start other than zero, a state that the shifts and xors
  // below could never leave.
  uint32_t state = seed * 2654435761u + 0x9E3779B9u;
  auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  };
  while (bytes.size() < size) {
    if (kind == Content::Random) {
      bytes.push_back(static_cast<char>(next() >> 24));
      continue;
    }
    uint32_t draw = next();
    // One draw picks both the word and the separator: 22 gives word 2, "disk", and a line end, as
    // 22 divides by 11. The 20 must stay equal to the number of words.
    bytes += kWords[draw % 20];
    bytes.push_back(draw % 11 == 0 ? '\n' : ' ');
  }
  // The last word may run past the end, so the text is cut to exactly size bytes.
  bytes.resize(size);
  return bytes;
}

// ---- The rig ------------------------------------------------------------------------------

Rig::Rig(Options options) : options_(options), root_(MakeRoot()) {
  // The machine has to be in place, with its drives, clock and message box handler, before the
  // application below loads the control. The hooks and handlers hold this, so the rig must stay at
  // one address until it is destroyed.
  platform::Install(machine_);
  host::SetFaultHook([this](const std::string& text) { faults_.push_back(text); });
  fs::create_directories(FixedFolder());
  machine_.MapFixed('C', FixedFolder());
  machine_.MapRemovable('A');
  machine_.SetCurrentDrive('C');
  const int* c = options_.clock;
  machine_.FixClockLocal(c[0], c[1], c[2], c[3], c[4], c[5]);
  for (int n = 1; n <= options_.disks; ++n) {
    AddDisk(platform::FloppyDisk(root_ + "/disk" + std::to_string(n), options_.floppy));
  }
  machine_.SetMessageBoxHandler(
      [this](const std::string& text, const std::string& caption, uint16_t type) {
        return MessageBox(text, caption, type);
      });

  app_ = std::make_unique<host::Application>(options_.mode);
  // With Load::None there is no form and no control, so the members that go through control_ must
  // not be used.
  if (options_.load == Load::None) return;
  if (options_.load == Load::Linked) {
    library_ = &app_->LoadLinkedLibrary({LibMain, WEP, VBGETMODELINFO, VBINITCC, VBTERMCC},
                                        ModuleResources());
  } else {
    library_ = &app_->LoadLibrary(ModulePath());
  }
  form_ = &app_->OpenForm("Form1");
  control_ = &form_->AddControl("KEEPSAKE");
  // Every event goes to Log once, for the life of the control. Log looks up the answer when the
  // event comes, so On can change answers at any time, even during a run.
  for (const host::EventInfo& event : keepsake::kEvents) {
    control_->On(event.name, [this](host::EventArgs& args) { Log(args); });
  }
}

Rig::~Rig() {
  if (form_ != nullptr) {
    // The form closes before anything is counted, since closing it is what lets the control
    // release its strings, memory and files.
    CloseForm();
    if (options_.checkLeaks) {
      EXPECT_EQ(form_->LeakedAtClose(), 0u) << "string handles alive when the form closed";
    }
  }
  if (options_.checkLeaks) {
    EXPECT_TRUE(faults_.empty()) << "string handle fault: " << faults_.front();
    EXPECT_EQ(machine_.LiveMemoryBlocks(), 0u) << "memory blocks left";
    EXPECT_EQ(machine_.OpenFiles(), 0u) << "DOS files left open";
  }
  // The application goes while the machine is still installed, and the hook is removed because it
  // points at this rig. The folders go last, and a failure to delete them is ignored.
  app_.reset();
  host::SetFaultHook({});
  platform::Uninstall();
  std::error_code ignored;
  fs::remove_all(root_, ignored);
}

host::ControlHandle Rig::Handle() const { return control_->Handle(); }

keepsake::ControlInstance* Rig::Record() const {
  return static_cast<keepsake::ControlInstance*>(control_->Record());
}

std::string Rig::ModulePath() { return KEEPSAKE_MODULE_PATH; }

void Rig::CloseForm() {
  // May be called again after the form is closed, as the destructor does when a test has closed it
  // already.
  if (form_ != nullptr && form_->IsOpen()) form_->Close();
}

// ---- Folders and disks ----

std::string Rig::FixedFolder() const { return root_ + "/c"; }

std::string Rig::DiskFolder(int n) const {
  // Disks are numbered from 1 but stored from 0. A wrong number fails the test and gives a folder
  // that does not exist, instead of reading outside the pile.
  if (n < 1 || n > DiskCount()) {
    ADD_FAILURE() << "no disk " << n << " in the pile";
    return root_ + "/no-such-disk";
  }
  return disks_[n - 1].folder;
}

int Rig::AddDisk(const platform::Disk& disk) {
  // Only a disk without an image is backed by a folder that has to exist. The result is the new
  // disk's number, which is also the new size of the pile.
  if (disk.image.empty()) fs::create_directories(disk.folder);
  disks_.push_back(disk);
  return DiskCount();
}

void Rig::Insert(int n) {
  if (n < 1 || n > DiskCount()) {
    ADD_FAILURE() << "no disk " << n << " in the pile";
    return;
  }
  machine_.Insert('A', disks_[n - 1]);
}

void Rig::Eject() { machine_.Eject('A'); }

int Rig::DiskInDrive() const {
  const platform::Disk* disk = machine_.DiskIn('A');
  if (disk == nullptr) return 0;
  for (int n = 1; n <= DiskCount(); ++n) {
    // The machine knows the disk but not its place in the pile, so it is found by folder and
    // image. 0 means an empty drive or a disk from outside the pile.
    if (disks_[n - 1].folder == disk->folder && disks_[n - 1].image == disk->image) return n;
  }
  return 0;
}

int Rig::LastUsedDisk() const {
  // Searches from the top of the pile down: with files on disks 1 to 3 of 4 the result is 3.
  // Because of the error code, a folder that cannot be read counts as empty instead of throwing.
  for (int n = DiskCount(); n >= 1; --n) {
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(disks_[n - 1].folder, error)) {
      if (entry.is_regular_file()) return n;
    }
  }
  return 0;
}

// ---- Files ----

std::string Rig::HostPath(std::string_view dosPath) const {
  std::string folder;
  // A path without a drive is taken to be on C:. A path on A: means the disk in the drive at this
  // moment, so the same path gives another host file after a disk change.
  char letter = dosPath.size() >= 2 && dosPath[1] == ':'
                    ? static_cast<char>(std::toupper(static_cast<unsigned char>(dosPath[0])))
                    : 'C';
  if (letter == 'C') {
    folder = FixedFolder();
  } else if (letter == 'A' && DiskInDrive() != 0) {
    folder = disks_[DiskInDrive() - 1].folder;
  } else {
    ADD_FAILURE() << "no folder behind " << dosPath;
    return root_ + "/nowhere";
  }
  std::string rest(dosPath.size() >= 2 && dosPath[1] == ':' ? dosPath.substr(2) : dosPath);
  std::replace(rest.begin(), rest.end(), '\\', '/');
  while (!rest.empty() && rest.front() == '/') rest.erase(rest.begin());
  return rest.empty() ? folder : folder + "/" + rest;
}

static void WriteHostFile(const std::string& path, std::string_view bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) ADD_FAILURE() << "cannot write " << path;
}

static std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    ADD_FAILURE() << "cannot read " << path;
    return "";
  }
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void Rig::WriteFile(std::string_view dosPath, std::string_view bytes) {
  WriteHostFile(HostPath(dosPath), bytes);
}

std::string Rig::ReadFile(std::string_view dosPath) const {
  return ReadHostFile(HostPath(dosPath));
}

bool Rig::Exists(std::string_view dosPath) const { return fs::is_regular_file(HostPath(dosPath)); }

void Rig::MakeFolder(std::string_view dosPath) { fs::create_directories(HostPath(dosPath)); }

// Paths in a Tree are relative to hostFolder and use forward slashes, as ReadTree returns them, so
// a tree that was written can be compared directly with one read back. Folders without files leave
// no entry.
void Rig::WriteTree(const std::string& hostFolder, const Tree& tree) {
  for (const auto& [path, bytes] : tree) WriteHostFile(hostFolder + "/" + path, bytes);
}

Tree Rig::ReadTree(const std::string& hostFolder) {
  Tree tree;
  std::error_code error;
  for (const auto& entry : fs::recursive_directory_iterator(hostFolder, error)) {
    if (!entry.is_regular_file()) continue;
    tree[fs::relative(entry.path(), hostFolder).generic_string()] =
        ReadHostFile(entry.path().string());
  }
  return tree;
}

// ---- Properties and methods ----

int32_t Rig::Number(const host::Property& property, std::optional<int32_t> element) {
  return control_->GetNumber(property, element);
}

std::string Rig::Text(const host::Property& property, std::optional<int32_t> element) {
  return control_->GetString(property, element);
}

void Rig::Set(const host::Property& property, int32_t value) { control_->Set(property, value); }

void Rig::Set(const host::Property& property, const std::string& text) {
  control_->Set(property, text);
}

void Rig::AddItem(std::string_view path) { control_->AddItem(path); }

void Rig::Clear() { control_->Clear(); }

// Returns the number of the run-time error that the call raised, or 0. Any other exception passes
// through.
int32_t Rig::Try(const std::function<void()>& call) {
  try {
    call();
  } catch (const host::RuntimeError& error) {
    return error.Number();
  }
  return 0;
}

int32_t Rig::Action(int32_t value) {
  // The result is the error raised by setting the property, not the outcome of the run: a
  // cancelled run also gives 0 here, and its outcome is in Result.
  return Try([&] { control_->Set("Action", value); });
}

int32_t Rig::Add(std::string_view path) {
  return Try([&] { control_->AddItem(path); });
}

std::vector<ListEntry> Rig::FileList() {
  std::vector<ListEntry> list;
  // The mask undoes the sign of a 16-bit count: 40000 entries that arrive as -25536 are 40000
  // again.
  int32_t count = Number("FileListCount") & 0xFFFF;
  for (int32_t i = 0; i < count; ++i) {
    ListEntry entry;
    entry.path = Text("FileListPath", i);
    entry.date = Text("FileListDate", i);
    entry.time = Text("FileListTime", i);
    entry.size = Number("FileListSize", i);
    entry.attributes = Number("FileListAttribut", i);
    entry.compressedSize = Number("FileListCompressedSize", i);
    entry.diskNumber = Number("FileListDiskNumber", i);
    entry.restore = Number("FileListRestore", i) != 0;
    list.push_back(entry);
  }
  return list;
}

// ---- Events and boxes ----

void Rig::On(std::string_view event, Answer answer) {
  if (answer) {
    // Replaces an earlier answer for the event, and an empty answer removes it. The key is in
    // lower case because Log looks it up that way.
    answers_[Lower(event)] = std::move(answer);
  } else {
    answers_.erase(Lower(event));
  }
}

void Rig::InsertOnPrompts() {
  // Lets MessageBox answer disk prompts too, for runs that ask by a box instead of an event. The
  // two On calls replace earlier answers to these events.
  insertOnPrompts_ = true;
  On("GetNextDisk", [this](host::EventArgs& args, int) {
    int n = args.Integer("DiskNumber");
    // A pile of 2 asked for disk 4 gets disks 3 and 4 first. Beyond kMostDisks nothing is added
    // and Insert fails the test.
    while (n > DiskCount() && n <= kMostDisks) {
      AddDisk(platform::FloppyDisk(root_ + "/disk" + std::to_string(DiskCount() + 1),
                                   options_.floppy));
    }
    Insert(n);
  });
  // This prompt names no disk, so the highest disk holding a file is looked up when the prompt
  // comes, after the backup has written its volumes.
  On("GetLastDisk", [this](host::EventArgs&, int) { Insert(LastUsedDisk()); });
}

void Rig::OnBox(BoxAnswer answer) { boxAnswer_ = std::move(answer); }

void Rig::Log(host::EventArgs& args) {
  EventRecord record;
  record.name = args.Event();
  record.params = args.Params();
  // Events and boxes share this counter, so their numbers give the order of one against the other.
  record.seq = ++seq_;
  // Recorded and counted before the answer runs, so the log shows what the control passed and not
  // what the test replied, and an event raised from inside the answer comes after this one.
  events_.push_back(record);
  std::string key = Lower(args.Event());
  int nth = ++counts_[key];
  auto answer = answers_.find(key);
  if (answer != answers_.end()) {
    Answer copy = answer->second;  // the answer may replace itself
    copy(args, nth);
  }
}

int16_t Rig::MessageBox(const std::string& text, const std::string& caption, uint16_t type) {
  boxes_.push_back({text, caption, type, ++seq_});
  // Automatic disk changes come before a test's own box answer, so with InsertOnPrompts an OnBox
  // answer does not see OK/Cancel boxes. A text without a number is taken as the prompt for the
  // last disk.
  if (insertOnPrompts_ && type == platform::kMbOkCancel) {
    int n = PromptedDisk(text);
    Insert(n == 0 ? LastUsedDisk() : n);
    return platform::kIdOk;
  }
  if (boxAnswer_) return boxAnswer_(boxes_.back());
  // Without an answer the box gets Cancel, or No where there is no Cancel, so a question that a
  // test did not expect is declined.
  if (type == platform::kMbOkCancel || type == platform::kMbYesNoCancel) {
    return platform::kIdCancel;
  }
  if (type == platform::kMbYesNo) return platform::kIdNo;
  return platform::kIdOk;
}

std::vector<std::string> Rig::EventNames() const {
  std::vector<std::string> names;
  for (const auto& event : events_) names.push_back(event.name);
  return names;
}

int Rig::Count(std::string_view event) const {
  auto found = counts_.find(Lower(event));
  return found == counts_.end() ? 0 : found->second;
}

// The pointer leads into the log, so it holds only until the next event is recorded or ClearLog is
// called.
const EventRecord* Rig::Last(std::string_view event) const {
  std::string wanted = Lower(event);
  for (auto it = events_.rbegin(); it != events_.rend(); ++it) {
    if (Lower(it->name) == wanted) return &*it;
  }
  return nullptr;
}

void Rig::ClearLog() {
  events_.clear();
  boxes_.clear();
  // Clearing the counts makes CancelAt count from 1 again. The answers stay in force and seq_ runs
  // on, so later records still have higher numbers than any kept from before.
  counts_.clear();
}

}  // namespace rig
