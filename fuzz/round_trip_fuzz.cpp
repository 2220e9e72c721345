// Compress then decode, with one hash table living across all inputs as across the blocks
// of a run, and the plain reference coder (with its own living table) as the judge of
// every byte of the payload. Inputs longer than a block are cut into blocks.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "codec/codec.h"
#include "tests/codec/reference_coder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::vector<uint32_t> table(4096, 0);
  static keepsake::reference::Table referenceTable;
  for (size_t at = 0; at < size; at += keepsake::kBlockSize) {
    const size_t n = size - at < keepsake::kBlockSize ? size - at : keepsake::kBlockSize;
    std::vector<uint8_t> input(16388, 0);
    std::memcpy(input.data(), data + at, n);
    std::vector<uint8_t> output(16388);
    const int16_t length = keepsake::CompressBlock(input.data(), static_cast<uint16_t>(n),
                                                   output.data(), table.data(), 4096);
    const size_t payload = static_cast<size_t>(length < 0 ? -length : length);
    if (length == 0 || (n >= 46 && payload > n) || payload > n + 6) {
      std::abort();
    }
    keepsake::reference::Coded want =
        keepsake::reference::Compress(std::vector<uint8_t>(data + at, data + at + n), referenceTable);
    if (want.length != length || std::memcmp(want.bytes.data(), output.data(), payload + 4) != 0) {
      std::abort();
    }
    std::vector<uint8_t> source(output.begin(), output.begin() + static_cast<long>(payload + 4));
    std::vector<uint8_t> destination(keepsake::kBlockSize);
    if (keepsake::DecodeBlock(source.data(), length, destination.data()) != n ||
        std::memcmp(destination.data(), data + at, n) != 0) {
      std::abort();
    }
  }
  return 0;
}
