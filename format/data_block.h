// data_block.h: the framing of one compressed or stored block, and the two markers.
//
// A data block is its signed 16-bit length word L (from CompressBlock), |L| payload bytes
// and the 4 checksum bytes: 2 + |L| + 4 bytes. A marker is a bare length word. A reader
// presets its length word to kNothingReadMarker, which is never written, to see a read
// that delivered nothing. A length outside -16384..16384 is no block: it would ask for
// more than the input buffer holds, so the volume is unreadable.
#pragma once

#include <cstdint>

#include "codec/codec.h"

namespace keepsake {

inline constexpr int16_t kEndOfFileMarker = 0;
inline constexpr int16_t kEndOfVolumeMarker = 0x7FFF;
inline constexpr int16_t kNothingReadMarker = 0x7FFE;

inline constexpr uint16_t kLengthWordSize = 2;
inline constexpr uint16_t kMarkerSize = 2;

// True for the length word of a data block (not a marker, not beyond a block).
constexpr bool IsBlockLength(int16_t length) {
  return length != 0 && length >= -static_cast<int>(kBlockSize) && length <= kBlockSize;
}

// Payload bytes of a block of length word L.
constexpr uint16_t PayloadSize(int16_t length) {
  return static_cast<uint16_t>(length < 0 ? -length : length);
}

// Bytes of the whole data block: length word, payload, checksum.
constexpr uint16_t DataBlockSize(int16_t length) {
  return static_cast<uint16_t>(kLengthWordSize + PayloadSize(length) + kChecksumSize);
}

static_assert(DataBlockSize(-16384) == 16390);
static_assert(!IsBlockLength(kEndOfVolumeMarker) && !IsBlockLength(kNothingReadMarker));

}  // namespace keepsake
