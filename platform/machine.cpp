// machine.cpp: installing a machine and setting up its drives and disks.
#include <cctype>
#include <thread>

#include "platform/state.h"

namespace platform {

// Holds which machine the services act on, and lets a host set up its drives, disks and limits.
// Current gives the installed machine's state, or a built-in one made on first use. The pointer
// here does not own its machine, whose destructor therefore clears it. The Machine methods work on
// their own state, installed or not. Drives lie in an array indexed by letter, each with a kind, a
// medium and a current directory, and open files share ownership of their medium, so ejecting a
// disk does not free it under them.
static Machine* installed = nullptr;

// The reference belongs to whichever machine serves now, so fetch it again after running a hook,
// which may install another.
MachineState& Current() {
  if (installed) return installed->State();
  // Never destroyed, so services called during the process's exit still find a machine.
  static MachineState* builtin = new MachineState;
  return *builtin;
}

void Install(Machine& machine) { installed = &machine; }
void Uninstall() { installed = nullptr; }
Machine* Installed() { return installed; }

MachineState::~MachineState() {
  // Passes this state on, because Current() may by now give another machine's: ~Machine uninstalls
  // itself before its state goes.
  CloseAllFiles(*this);
  FreeAllModules(*this);
}

Machine::Machine() : state_(std::make_unique<MachineState>()) {}

Machine::~Machine() {
  // Destroying a machine that is not installed must leave the installed one in place.
  if (installed == this) Uninstall();
}

static Drive* DriveOf(MachineState& state, char letter) {
  // The cast keeps toupper defined for characters above 127, which may be negative as char. Either
  // c or C gives 2.
  int index = std::toupper(static_cast<unsigned char>(letter)) - 'A';
  if (index < 0 || index >= 26) return nullptr;
  return &state.drives[index];
}

static char Letter(char letter) {
  return static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
}

void Machine::MapFixed(char letter, const std::string& folder) {
  Drive* drive = DriveOf(*state_, letter);
  if (!drive) return;
  Disk disk;
  disk.folder = folder;
  disk.hostMedium = true;
  *drive = Drive{Drive::kFixed, NewFolderMedium(disk, false), "\\"};
  // Only the first drive mapped becomes current by itself; 0 stands for none.
  if (!state_->currentDrive) state_->currentDrive = Letter(letter);
}

void Machine::MapRemovable(char letter) {
  Drive* drive = DriveOf(*state_, letter);
  if (!drive) return;
  *drive = Drive{Drive::kRemovable, nullptr, "\\"};
  if (!state_->currentDrive) state_->currentDrive = Letter(letter);
}

void Machine::Unmap(char letter) {
  Drive* drive = DriveOf(*state_, letter);
  if (!drive) return;
  *drive = Drive{};
  if (state_->currentDrive == Letter(letter)) {
    state_->currentDrive = 0;
    // The lowest letter still mapped takes over: with A and D left after C goes, A becomes
    // current. With none left it stays 0.
    for (int i = 0; i < 26 && !state_->currentDrive; ++i)
      if (state_->drives[i].kind != Drive::kNone) state_->currentDrive = static_cast<char>('A' + i);
  }
}

bool Machine::Insert(char letter, const Disk& disk) {
  Drive* drive = DriveOf(*state_, letter);
  if (!drive || drive->kind != Drive::kRemovable) return false;
  drive->medium = NewMedium(disk, true);
  // The old directory belonged to the disk that was there before, so the drive starts at the root
  // again.
  drive->currentDirectory = "\\";
  return true;
}

bool Machine::Eject(char letter) {
  Drive* drive = DriveOf(*state_, letter);
  if (!drive || drive->kind != Drive::kRemovable) return false;
  drive->medium.reset();
  drive->currentDirectory = "\\";
  return true;
}

bool Machine::HasDisk(char letter) const { return DiskIn(letter) != nullptr; }

const Disk* Machine::DiskIn(char letter) const {
  Drive* drive = DriveOf(*state_, letter);
  // A fixed drive gives nullptr too, although it holds a medium.
  if (!drive || drive->kind != Drive::kRemovable || !drive->medium) return nullptr;
  // Points into the medium, so do not keep it past an eject, an insert or a remapping of the
  // drive.
  return &drive->medium->disk;
}

void Machine::FillDisk(char letter) {
  Drive* drive = DriveOf(*state_, letter);
  // The mark sits on the medium, not the drive, so filling an empty slot does nothing for a disk
  // put in later.
  if (drive && drive->medium) drive->medium->filled = true;
}

void Machine::FreeDisk(char letter) {
  Drive* drive = DriveOf(*state_, letter);
  if (drive && drive->medium) drive->medium->filled = false;
}

bool Machine::SetCurrentDrive(char letter) {
  Drive* drive = DriveOf(*state_, letter);
  if (!drive || drive->kind == Drive::kNone) return false;
  state_->currentDrive = Letter(letter);
  return true;
}

char Machine::CurrentDrive() const { return state_->currentDrive; }

bool Machine::SetCurrentDirectory(char letter, const std::string& dosPath) {
  Drive* drive = DriveOf(*state_, letter);
  if (!drive || drive->kind == Drive::kNone) return false;
  std::string path = dosPath.empty() || (dosPath[0] != '\\' && dosPath[0] != '/')
                         ? drive->currentDirectory + "\\" + dosPath
                         : dosPath;
  // Check it against this machine, also when another one is installed.
  Machine* previous = installed;
  installed = this;
  std::string full = std::string(1, Letter(letter)) + ":" + path;
  std::shared_ptr<Medium> medium;
  bool folder = MediumOf(Letter(letter), &medium) == 0 && medium->methods->isFolder(full.c_str());
  // Put back before the result is looked at, so that the refusal below cannot leave this machine
  // installed.
  installed = previous;
  if (!folder) return false;
  // Stored with backslashes and without trailing ones, down to a single one: /SAVE/ becomes \SAVE,
  // and / becomes \.
  std::string normal;
  for (char c : path) normal += c == '/' ? '\\' : c;
  while (normal.size() > 1 && normal.back() == '\\') normal.pop_back();
  drive->currentDirectory = normal;
  return true;
}

std::string Machine::CurrentDirectory(char letter) const {
  Drive* drive = DriveOf(*state_, letter);
  return drive ? drive->currentDirectory : std::string();
}

void Machine::SetMessageBoxHandler(MessageBoxHandler handler) {
  state_->messageBox = std::move(handler);
}

void Machine::SetHandleLimit(uint16_t limit) { state_->handleLimit = limit; }

unsigned CoreCount() {
  // The standard library may answer 0 when it cannot tell the number of cores.
  unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : cores;
}

void Machine::SetThreads(unsigned threads) { state_->threads = threads == 0 ? 1 : threads; }
unsigned Machine::Threads() const { return state_->threads; }
unsigned MachineThreads() { return Current().threads; }

// These counts are the sizes of the live tables themselves, so there is no separate tally to keep
// in step.
size_t Machine::LiveMemoryBlocks() const { return state_->memory.size(); }
size_t Machine::OpenFiles() const { return state_->files.size(); }
size_t Machine::LiveGdiObjects() const { return state_->bitmaps.size() + state_->contexts.size(); }
size_t Machine::LoadedModules() const { return state_->modules.size(); }
size_t Machine::LiveWindows() const { return state_->windows.size(); }

}  // namespace platform
