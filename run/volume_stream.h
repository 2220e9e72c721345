// volume_stream.h: the open volume of a run as the format's byte sink and byte source,
// made of the platform's file services.
//
// Both read the handle from the control's VolumeHandle at every call, so the stream
// follows the volume the run has open; the struct they point at lives as long as the
// run's own state (the run's stack frame). A write goes to the platform in one call (the
// format never asks for more than 16390 bytes at once).
//
// The source reads ahead: the platform is asked for kReadAhead bytes at a time and the
// reader's small reads (a length word, then its payload) are served from them, so a block
// costs no more than its share of one read. A seek drops what was read ahead. Its size is
// the one the run found for the volume file before it opened it; reading starts where the
// file's position is when the volume is opened (its start).
#pragma once

#include <cstdint>

#include "format/byte_stream.h"
#include "host/host.h"

namespace keepsake {

struct VolumeFile {
  host::ControlHandle control;
  uint32_t size;  // bytes of the volume file, for the source
};

inline constexpr uint16_t kReadAhead = 32768;

struct VolumeInput {
  VolumeFile file;
  uint16_t next;    // first byte of ahead not yet delivered
  uint16_t filled;  // bytes in ahead
  uint8_t ahead[kReadAhead];
};

ByteSink VolumeSink(VolumeFile* file);
// A source reading the volume from its start; input->file names the volume.
ByteSource VolumeSource(VolumeInput* input);

// Copies up to n bytes that the source would deliver from `ahead` bytes past its next one,
// and gives their count: first from what it has read ahead, then through the platform's
// PeekFile on handle (the volume's). No DOS service is called and nothing moves; what a
// later read delivers there may differ.
uint32_t PeekVolume(const VolumeInput& input, int16_t handle, uint32_t ahead, uint8_t* buffer,
                    uint16_t n);

}  // namespace keepsake
