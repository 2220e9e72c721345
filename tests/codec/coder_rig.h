// coder_rig.h: the buffers of a run around the block functions, sized as a run sizes them,
// so that the sanitizers see any access outside them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "codec/codec.h"

namespace keepsake {

using Bytes = std::vector<uint8_t>;

// One run's hash table, living across every block compressed through it.
struct Coder {
  std::vector<uint32_t> table = std::vector<uint32_t>(4096, 0);

  // Payload and checksum bytes of the block; its signed length in *length.
  Bytes Compress(const Bytes& block, int16_t* length) {
    Bytes input(16388, 0);
    std::copy(block.begin(), block.end(), input.begin());
    Bytes output(16388, 0xEE);
    *length = CompressBlock(input.data(), static_cast<uint16_t>(block.size()), output.data(),
                            table.data(), 4096);
    int size = *length < 0 ? -*length : *length;
    return Bytes(output.begin(), output.begin() + size + 4);
  }
};

// The block decoded from payload and checksum bytes (sized exactly), cut to DecodeBlock's
// result, which also goes to *n.
inline Bytes Decode(const Bytes& coded, int16_t length, uint16_t* n) {
  Bytes destination(kBlockSize, 0);
  *n = DecodeBlock(coded.data(), length, destination.data());
  destination.resize(*n);
  return destination;
}

}  // namespace keepsake
