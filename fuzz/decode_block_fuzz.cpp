// DecodeBlock and ExpandBlock on any bytes: the first two give the length word, the rest is
// the source, held in a buffer of exactly its size so that any read beyond it is seen.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "codec/codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) {
    return 0;
  }
  int16_t length;
  std::memcpy(&length, data, 2);
  std::vector<uint8_t> source(data + 2, data + size);
  std::vector<uint8_t> destination(keepsake::kBlockSize);
  // DecodeBlock's contract: |length| payload bytes and 4 checksum bytes behind them.
  int magnitude = std::abs(static_cast<int>(length));
  if (static_cast<size_t>(magnitude) + 4 <= source.size()) {
    uint16_t n = keepsake::DecodeBlock(source.data(), length, destination.data());
    if (n > keepsake::kBlockSize) {
      std::abort();
    }
  }
  // ExpandBlock reads only the payload: all of the source as one.
  if (!source.empty() && source.size() <= INT16_MAX) {
    uint16_t n = keepsake::ExpandBlock(source.data(), static_cast<int16_t>(source.size()),
                                       destination.data());
    if (n > keepsake::kBlockSize) {
      std::abort();
    }
  }
  return 0;
}
