// volume_stream.cpp: the open volume through DosWrite, DosRead and DosSeek.
#include "run/volume_stream.h"

#include <cstring>

#include "platform/platform.h"
#include "run/instance.h"

namespace keepsake {

// Adapts the run's open volume file to the callbacks of a ByteSink and a ByteSource. The sink's
// context is a VolumeFile and the source's a VolumeInput, so each callback must be paired with the
// right one. Writes go straight through, while reads are served from the ahead buffer, where the
// bytes from next up to filled are still undelivered. The platform's file position therefore
// stands filled - next bytes beyond the reader's.
static int16_t Handle(host::ControlHandle control) { return Instance(control)->VolumeHandle; }

static bool Write(void* context, const void* data, uint32_t n) {
  uint16_t done = 0;
  int16_t handle = Handle(static_cast<VolumeFile*>(context)->control);
  // The length is checked before it is narrowed: 65536 would become 0. A write that takes fewer
  // bytes than asked counts as failed.
  return n <= 0xFFFF && platform::DosWrite(handle, data, static_cast<uint16_t>(n), &done) == 0 &&
         done == n;
}

static bool SeekTo(host::ControlHandle control, uint32_t offset) {
  return platform::DosSeek(Handle(control), offset) == 0;
}

static bool SinkSeek(void* context, uint32_t offset) {
  return SeekTo(static_cast<VolumeFile*>(context)->control, offset);
}

// Delivers what is read ahead, and reads ahead again when it is used up; -1 when the
// platform's read fails.
static int32_t Read(void* context, void* buffer, uint32_t n) {
  auto* input = static_cast<VolumeInput*>(context);
  auto* to = static_cast<uint8_t*>(buffer);
  uint32_t delivered = 0;
  // With 4 bytes left and n = 10, the first pass delivers 4, the next refills and delivers 6.
  while (delivered < n) {
    if (input->next == input->filled) {
      uint16_t got = 0;
      if (platform::DosRead(Handle(input->file.control), input->ahead, kReadAhead, &got) != 0) {
        return -1;
      }
      input->next = 0;
      input->filled = got;
      // End of file gives a short count, or 0, rather than an error.
      if (got == 0) break;
    }
    uint32_t take = n - delivered;
    if (take > static_cast<uint32_t>(input->filled - input->next)) take = input->filled - input->next;
    std::memcpy(to + delivered, input->ahead + input->next, take);
    input->next = static_cast<uint16_t>(input->next + take);
    delivered += take;
  }
  return static_cast<int32_t>(delivered);
}

static bool SourceSeek(void* context, uint32_t offset) {
  auto* input = static_cast<VolumeInput*>(context);
  // Both are emptied so that the next read goes to the platform at the new offset instead of
  // delivering stale bytes.
  input->next = 0;
  input->filled = 0;
  return SeekTo(input->file.control, offset);
}

static uint32_t Size(void* context) { return static_cast<VolumeInput*>(context)->file.size; }

uint32_t PeekVolume(const VolumeInput& input, int16_t handle, uint32_t ahead, uint8_t* buffer,
                    uint16_t n) {
  const uint32_t held = static_cast<uint32_t>(input.filled - input.next);
  uint32_t copied = 0;
  if (ahead < held) {
    copied = held - ahead < n ? held - ahead : n;
    std::memcpy(buffer, input.ahead + input.next + ahead, copied);
    if (copied == n) return copied;
  }
  // Counts from the platform's position, which is the end of the held bytes. With 100 held, ahead
  // = 90 and n = 20, 10 are copied and past is 0; with ahead = 150, none are copied and past is
  // 50.
  const uint32_t past = ahead + copied - held;
  return copied + platform::PeekFile(handle, past, buffer + copied, static_cast<uint16_t>(n - copied));
}

ByteSink VolumeSink(VolumeFile* file) { return ByteSink{file, Write, SinkSeek}; }

ByteSource VolumeSource(VolumeInput* input) {
  input->next = 0;
  input->filled = 0;
  return ByteSource{input, Read, SourceSeek, Size};
}

}  // namespace keepsake
