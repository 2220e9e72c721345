// handles.cpp: files by handle: read, write, close, seek, position, date and time, over the
// medium's own reads, writes and closes.
#include <algorithm>

#include "platform/dos/files.h"

namespace platform {

// Serves reads, writes, seeks and closes on the handles in the current machine's file table. The
// Dos services first count themselves with Enter, which may give an injected error, and then find
// the file, where a disk gone from its drive answers not-ready. DosClose looks the handle up
// itself, so that it is freed even then. The pointer returned here leads into the table and is
// good only until that handle is closed.
OpenFile* FindOpenFile(int16_t handle, uint16_t* error) {
  auto found = Current().files.find(handle);
  if (found == Current().files.end()) {
    *error = kErrInvalidHandle;
    return nullptr;
  }
  if (!StillThere(found->second.letter, found->second.medium)) {
    *error = kErrNotReady;
    return nullptr;
  }
  return &found->second;
}

uint16_t DosRead(int16_t handle, void* buffer, uint16_t n, uint16_t* done) {
  *done = 0;
  if (auto error = Enter(Service::Read)) return *error;
  uint16_t error = 0;
  OpenFile* file = FindOpenFile(handle, &error);
  if (!file) return error;
  if (!file->canRead) return kErrAccessDenied;
  return file->medium->methods->read(*file, buffer, n, done);
}

// Neither counted nor failed by Enter, and each refusal here comes back as 0 bytes. At position
// 1000 with ahead 512, the medium is asked for the bytes from 1512.
uint16_t PeekFile(int16_t handle, uint32_t ahead, void* buffer, uint16_t n) {
  uint16_t error = 0;
  OpenFile* file = FindOpenFile(handle, &error);
  if (!file || !file->canRead) return 0;
  return file->medium->methods->peek(*file, file->position + ahead, buffer, n);
}

uint16_t DosWrite(int16_t handle, const void* buffer, uint16_t n, uint16_t* done) {
  *done = 0;
  if (auto error = Enter(Service::Write)) return *error;
  MachineState& state = Current();
  // Enter has just counted this call, so the counter gives its own number, the key CutWrite stores
  // cuts under.
  uint64_t call = state.services[static_cast<size_t>(Service::Write)].calls;
  uint16_t error = 0;
  OpenFile* file = FindOpenFile(handle, &error);
  if (!file) return error;
  if (!file->canWrite) return kErrAccessDenied;
  uint16_t allowed = n;
  uint16_t result = 0;
  auto cut = state.writeCuts.find(call);
  if (cut != state.writeCuts.end()) {
    // A cut can only shorten: asked for 512 bytes with a cut to 100, the medium gets 100. Erasing
    // it makes it work once, even if the counters start over.
    allowed = std::min(allowed, cut->second.bytes);
    result = cut->second.error;
    state.writeCuts.erase(cut);
  }
  // Goes by the count asked for, so a write cut to nothing still marks the file.
  if (n > 0) file->written = true;
  error = file->medium->methods->write(*file, buffer, allowed, done);
  return error ? error : result;
}

// Lets the file go, stamping its time when asked; the handle goes in any case.
static uint16_t Release(int16_t handle, bool stamp) {
  MachineState& state = Current();
  auto found = state.files.find(handle);
  // The handle must be in the table, which DosClose checks first. The file is moved out and erased
  // before the medium closes it, so the handle is free whatever that close returns.
  OpenFile file = std::move(found->second);
  state.files.erase(found);
  bool there = StillThere(file.letter, file.medium);
  uint16_t result = file.medium->methods->close(file, there && stamp);
  return there ? result : kErrNotReady;
}

uint16_t DosClose(int16_t handle) {
  std::optional<uint16_t> error = Enter(Service::Close);
  // Looked up after Enter, whose hook may have changed the table.
  if (!Current().files.count(handle)) return error ? *error : kErrInvalidHandle;
  if (error) {
    Release(handle, false);
    return *error;
  }
  return Release(handle, true);
}

uint16_t DosSeek(int16_t handle, uint32_t offset) {
  if (auto error = Enter(Service::Seek)) return *error;
  uint16_t error = 0;
  OpenFile* file = FindOpenFile(handle, &error);
  if (!file) return error;
  file->position = offset;
  return 0;
}

uint16_t DosTell(int16_t handle, uint32_t* position) {
  if (auto error = Enter(Service::Tell)) return *error;
  uint16_t error = 0;
  OpenFile* file = FindOpenFile(handle, &error);
  if (!file) return error;
  if (file->position > kLargestDosFile) return kErrAccessDenied;
  *position = static_cast<uint32_t>(file->position);
  return 0;
}

uint16_t DosSetFileDateTime(int16_t handle, uint16_t date, uint16_t time) {
  if (auto error = Enter(Service::SetFileDateTime)) return *error;
  uint16_t error = 0;
  OpenFile* file = FindOpenFile(handle, &error);
  if (!file) return error;
  // Only noted in the open file; this call sends nothing to the medium.
  file->dateSet = true;
  file->date = date;
  file->time = time;
  return 0;
}

}  // namespace platform
