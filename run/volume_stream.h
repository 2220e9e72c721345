// volume_stream.h: the open volume of a run as the format's byte sink and byte source,
// made of the platform's file services.
//
// Both read the handle from the control's VolumeHandle at every call, so the stream
// follows the volume the run has open; the VolumeFile they point at lives as long as the
// run's own state (the run's stack frame). A write or read goes to the platform in one
// call (the format never asks for more than 16390 bytes at once). The source's size is
// the one the run found for the volume file before it opened it.
#pragma once

#include <cstdint>

#include "format/byte_stream.h"
#include "host/host.h"

namespace keepsake {

struct VolumeFile {
  host::ControlHandle control;
  uint32_t size;  // bytes of the volume file, for the source
};

ByteSink VolumeSink(VolumeFile* file);
ByteSource VolumeSource(VolumeFile* file);

}  // namespace keepsake
