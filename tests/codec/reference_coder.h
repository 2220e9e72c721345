// reference_coder.h: a plain, step-by-step compressor to hold the fast one against.
//
// It follows the coder's rules literally, one byte pair at a time, with a table of its own
// in which -1 marks an empty entry. Like the real table, it lives across blocks.
#pragma once

#include <cstdint>
#include <vector>

namespace keepsake::reference {

struct Table {
  std::vector<int32_t> entries = std::vector<int32_t>(4096, -1);
};

// The payload and checksum bytes of one block, and its signed length.
struct Coded {
  int16_t length;
  std::vector<uint8_t> bytes;
};

Coded Compress(const std::vector<uint8_t>& block, Table& table);

}  // namespace keepsake::reference
