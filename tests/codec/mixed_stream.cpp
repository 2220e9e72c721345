// mixed_stream.cpp: the codec's test data (mixed_stream.h).
#include "tests/codec/mixed_stream.h"

#include <algorithm>
#include <iterator>
#include <random>
#include <string>

namespace keepsake {

// Builds reproducible test data by appending random pieces until size is reached: words, runs of
// one byte, random bytes and, in half of the draws, copies of earlier output. The same seed and
// size give the same bytes, and the last piece is cut to fit.
Bytes MixedStream(uint32_t seed, size_t size) {
  static const char* const kWords[] = {"the ", "backup ", "volume ", "of ", "disk ", "file ",
                                       "catalogue ", "\n", "int ", "return ", "{", "}"};
  std::mt19937 random(seed);
  Bytes s;
  while (s.size() < size) {
    switch (random() % 6) {
      case 0:
        for (int i = random() % 40; i > 0; --i) {
          const char* w = kWords[random() % std::size(kWords)];
          s.insert(s.end(), w, w + std::char_traits<char>::length(w));
        }
        break;
      case 1: {
        // Lengths on both sides of the coder's run limits: 3 is the shortest run, 19 the first
        // long one, 4114 the longest.
        static const size_t kLengths[] = {2, 3, 18, 19, 4114, 4115, 8300};
        size_t n = random() % 2 ? kLengths[random() % std::size(kLengths)] : random() % 300;
        s.insert(s.end(), n, static_cast<uint8_t>(random()));
        break;
      }
      case 2:
        for (int i = random() % 200; i > 0; --i) {
          s.push_back(static_cast<uint8_t>(random()));
        }
        break;
      default: {
        if (s.empty()) {
          break;
        }
        static const size_t kDistances[] = {1, 2, 3, 4, 15, 16, 271, 272, 4097, 4098, 4099, 4200};
        size_t back = random() % 2 ? kDistances[random() % std::size(kDistances)] : 1 + random() % 5000;
        // Keeps the source inside the stream; a copy longer than back repeats its own output.
        back = std::min(back, s.size());
        size_t n = 1 + random() % 300;
        for (size_t i = 0; i < n; ++i) {
          s.push_back(s[s.size() - back]);
        }
      }
    }
  }
  s.resize(size);
  return s;
}

}  // namespace keepsake
