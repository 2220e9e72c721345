// mixed_stream.h: the codec's test data: a stream where every item kind and both ends of
// every limit occur.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tests/codec/coder_rig.h"

namespace keepsake {

// A stream of words, runs of every length class, noise and copies from 1 to 4200 bytes
// back, so that every item kind and both ends of every limit occur.
Bytes MixedStream(uint32_t seed, size_t size);

}  // namespace keepsake
