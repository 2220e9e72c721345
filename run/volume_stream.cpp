// volume_stream.cpp: the open volume through DosWrite, DosRead and DosSeek.
#include "run/volume_stream.h"

#include "platform/platform.h"
#include "run/instance.h"

namespace keepsake {

static int16_t Handle(void* context) {
  return Instance(static_cast<VolumeFile*>(context)->control)->VolumeHandle;
}

static bool Write(void* context, const void* data, uint32_t n) {
  uint16_t done = 0;
  return n <= 0xFFFF &&
         platform::DosWrite(Handle(context), data, static_cast<uint16_t>(n), &done) == 0 &&
         done == n;
}

static int32_t Read(void* context, void* buffer, uint32_t n) {
  uint16_t done = 0;
  if (n > 0xFFFF ||
      platform::DosRead(Handle(context), buffer, static_cast<uint16_t>(n), &done) != 0) {
    return -1;
  }
  return done;
}

static bool Seek(void* context, uint32_t offset) {
  return platform::DosSeek(Handle(context), offset) == 0;
}

static uint32_t Size(void* context) { return static_cast<VolumeFile*>(context)->size; }

ByteSink VolumeSink(VolumeFile* file) { return ByteSink{file, Write, Seek}; }

ByteSource VolumeSource(VolumeFile* file) { return ByteSource{file, Read, Seek, Size}; }

}  // namespace keepsake
