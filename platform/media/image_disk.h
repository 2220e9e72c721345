// image_disk.h: the DOS services on a drive that holds an image disk, over the file system
// of fat.h. The services of files.cpp, handles.cpp, find.cpp and space.cpp hand over to
// these when the drive of their path or handle holds an image; they answer as those
// services do (platform.h), with the errors of a damaged image besides (machine.h).
#pragma once

#include <cstdint>

#include "platform/media/fat.h"
#include "platform/media/space.h"
#include "platform/state.h"

namespace platform {

struct ImageFile {
  fat::File file;
  uint32_t position = 0;
  // Opened for reading with a broken chain: its clusters before the break are read, and a
  // read that reaches the break gives this error, as DOS meets it only when reading there.
  uint16_t broken = 0;
};

// Mounts the image of a disk just inserted; a failure is kept and given by every service.
void MountImage(Medium& medium);
// True when the drive that path names (or the current drive) holds an image disk.
bool OnImage(const char* path);

uint16_t ImageOpen(const char* path, bool create, bool write, int16_t* handle);
uint16_t ImageDelete(const char* path);
bool ImageFileExists(const char* path);
// The image's byte offset of the first byte of the file open on handle for reading, when its
// chain breaks and its clusters before the break lie in a row (a file written onto a fresh
// disk most likely goes on in the clusters behind them); 0 otherwise.
uint64_t BrokenChainRow(int16_t handle);
uint16_t ImageRead(OpenFile& file, void* buffer, uint16_t n, uint16_t* done);
// Writes n bytes (already cut by an injected fault); a full disk stores what fits.
uint16_t ImageWrite(OpenFile& file, const void* buffer, uint16_t n, uint16_t* done);
// Stamps the entry's last write (now, or the date and time set on the handle) and its last
// access (today) on close, when asked. A file's creation stamp is set when its entry is made.
uint16_t ImageClose(OpenFile& file, bool stamp);
// The entries that a search of pattern under mask finds.
uint16_t ImageFind(const char* pattern, uint8_t mask, Search* search);
bool MeasureImage(const Medium& medium, Space* space);

}  // namespace platform
