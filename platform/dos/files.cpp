// files.cpp: files by name: open, create, delete, existence; exclusive sharing.
#include "platform/dos/files.h"

namespace platform {

// Opens, creates, deletes and looks up files by DOS path, leaving the disk work to the methods of
// the medium the path leads to. Open, create and delete count the call with Enter, then resolve
// the path through NameEntry, which refuses a file that a handle of this machine already holds. A
// successful open ends as an OpenFile in the current machine's table, under the lowest free
// handle. That table is the shared state: the sharing check scans it, so a handle must go before
// its file can be opened or deleted again.
bool HeldByAHandle(const FileIdentity& identity) {
  for (const auto& [handle, file] : Current().files)
    if (file.identity == identity) return true;
  return false;
}

int16_t FreeHandle() {
  const MachineState& state = Current();
  // The limit counts the device handles too: with a limit of 20, handles 5 to 19 are tried. The
  // INT16_MAX bound keeps the cast from turning negative.
  for (int h = kFirstFileHandle; h < state.handleLimit && h <= INT16_MAX; ++h)
    if (state.files.find(static_cast<int16_t>(h)) == state.files.end()) return static_cast<int16_t>(h);
  return -1;
}

// The entry that path names on its medium, checked for access: there (unless it is to be
// created), allowed by its medium, and held by no handle.
static uint16_t NameEntry(const char* path, Access access, std::shared_ptr<Medium>* medium,
                          char* letter, std::unique_ptr<NamedEntry>* entry) {
  if (uint16_t error = MediumOfPath(path, medium, letter)) return error;
  if (uint16_t error = (*medium)->methods->name(path, access, entry)) return error;
  if (!(*entry)->exists) return access == Access::kCreate ? 0 : kErrFileNotFound;
  return HeldByAHandle((*entry)->identity) ? kErrSharingViolation : 0;
}

static uint16_t OpenByName(Service service, const char* path, Access access, int16_t* handle) {
  if (auto error = Enter(service)) return *error;
  std::shared_ptr<Medium> medium;
  std::unique_ptr<NamedEntry> entry;
  OpenFile file;
  if (uint16_t error = NameEntry(path, access, &medium, &file.letter, &entry)) return error;
  // Found before the medium's open runs, so a full table fails the call with nothing opened or
  // created.
  int16_t slot = FreeHandle();
  if (slot < 0) return kErrTooManyOpenFiles;
  file.medium = medium;
  file.canRead = access != Access::kWrite;
  file.canWrite = access != Access::kRead;
  // A created file counts as written even if no byte follows; one opened for writing does so from
  // its first non-empty DosWrite.
  file.written = access == Access::kCreate;
  if (uint16_t error = medium->methods->open(*entry, access, &file)) return error;
  Current().files[slot] = std::move(file);
  *handle = slot;
  return 0;
}

uint16_t DosOpenRead(const char* path, int16_t* handle) {
  return OpenByName(Service::OpenRead, path, Access::kRead, handle);
}

uint16_t DosOpenWrite(const char* path, int16_t* handle) {
  return OpenByName(Service::OpenWrite, path, Access::kWrite, handle);
}

uint16_t DosCreate(const char* path, int16_t* handle) {
  return OpenByName(Service::Create, path, Access::kCreate, handle);
}

uint16_t DosDelete(const char* path) {
  if (auto error = Enter(Service::Delete)) return *error;
  std::shared_ptr<Medium> medium;
  std::unique_ptr<NamedEntry> entry;
  char letter = 0;
  if (uint16_t error = NameEntry(path, Access::kDelete, &medium, &letter, &entry)) return error;
  return medium->methods->remove(*entry);
}

bool DosFileExists(const char* path) {
  // The result has no room for an error, so an injected fault reads as a missing file.
  if (Enter(Service::FileExists)) return false;
  std::shared_ptr<Medium> medium;
  return MediumOfPath(path, &medium) == 0 && medium->methods->exists(path);
}

void CloseAllFiles(MachineState& state) {
  state.files.clear();
  state.searches.clear();
}

}  // namespace platform
