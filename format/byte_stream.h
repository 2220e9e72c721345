// byte_stream.h: where a volume's bytes go to and come from.
//
// The writer and the reader of a volume know no file system: they are given a sink or a
// source, a context and two or three functions. The engines make them of the platform's
// file services; tests and fuzzers make them of memory (memory_volume.h).
//
// Contract
//   ByteSink.write stores n bytes at the sink's current offset and moves it on by n; it
//   returns true only when all n bytes were stored (a short write is a failure). seek
//   moves the offset to `offset` bytes from the start of the volume; false when it cannot.
//   The writer never asks for more than kLargestWrite bytes at once, so a sink over 16-bit
//   file services passes every write on in one call.
//
//   ByteSource.read delivers up to n bytes from the current offset into buffer and moves
//   the offset on by what it delivered: the count (0 to n; fewer than n only at the end of
//   the volume), or -1 when the read failed. seek as for the sink. size gives the volume's
//   length in bytes. The reader never asks for more than kLargestRead bytes at once.
#pragma once

#include <cstdint>

#include "codec/codec.h"

namespace keepsake {

// A whole data block: length word, 16384 payload bytes and the checksum.
inline constexpr uint32_t kLargestWrite = 2 + kBlockSize + kChecksumSize;
// A block's payload and checksum, read behind its length word.
inline constexpr uint32_t kLargestRead = kBlockSize + kChecksumSize;

struct ByteSink {
  void* context;
  bool (*write)(void* context, const void* data, uint32_t n);
  bool (*seek)(void* context, uint32_t offset);
};

struct ByteSource {
  void* context;
  int32_t (*read)(void* context, void* buffer, uint32_t n);
  bool (*seek)(void* context, uint32_t offset);
  uint32_t (*size)(void* context);
};

}  // namespace keepsake
