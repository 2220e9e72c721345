// Blocks compressed from a guessed table, checked against the true one: wherever the noted
// first reads hold, the block and the table it leaves are the one-thread coder's, block by
// block, with every table state that a run makes; and the pool gives the one-thread run's
// bytes whatever was expected.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <vector>

#include "codec/ahead.h"
#include "tests/codec/coder_rig.h"
#include "tests/codec/mixed_stream.h"

namespace keepsake {
namespace {

using Table = std::vector<uint32_t>;

Bytes RandomBytes(uint32_t seed, size_t size) {
  std::mt19937 random(seed);
  Bytes b(size);
  for (uint8_t& byte : b) byte = static_cast<uint8_t>(random());
  return b;
}

// The machine's own headers, whole files in path order, up to size bytes.
Bytes HeaderText(size_t size) {
  namespace fs = std::filesystem;
  std::vector<fs::path> paths;
  std::error_code ec;
  for (fs::recursive_directory_iterator it("/usr/include", fs::directory_options::skip_permission_denied, ec), end;
       it != end; it.increment(ec)) {
    if (!ec && it->is_regular_file(ec)) paths.push_back(it->path());
  }
  std::sort(paths.begin(), paths.end());
  Bytes text;
  for (const fs::path& p : paths) {
    if (text.size() >= size) break;
    std::ifstream in(p, std::ios::binary);
    text.insert(text.end(), std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  text.resize(std::min(text.size(), size));
  return text;
}

// The stream cut as a run cuts files: mostly whole blocks, some short ones.
std::vector<Bytes> Blocks(const Bytes& stream, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<Bytes> blocks;
  for (size_t at = 0; at < stream.size();) {
    size_t n = random() % 3 ? 16384 : 1 + random() % 16384;
    n = std::min(n, stream.size() - at);
    blocks.emplace_back(stream.begin() + at, stream.begin() + at + n);
    at += n;
  }
  return blocks;
}

struct Streams {
  const char* name;
  Bytes bytes;
};

std::vector<Streams> AllStreams() {
  return {{"mixed", MixedStream(7, 500000)},
          {"random", RandomBytes(8, 200000)},
          {"headers", HeaderText(1500000)}};
}

// One block of a run in a run's input buffer, whose bytes past the block are the earlier
// blocks' leftovers.
struct RunBuffers {
  Bytes input = Bytes(16388, 0);
  Bytes output = Bytes(16388, 0);
  Table table = Table(4096, 0);

  void Load(const Bytes& block) { std::copy(block.begin(), block.end(), input.begin()); }
  int16_t Compress(uint16_t n) {
    return CompressBlock(input.data(), n, output.data(), table.data(), 4096);
  }
  Bytes Coded(int16_t length) const {
    return Bytes(output.begin(), output.begin() + (length < 0 ? -length : length) + 4);
  }
};

// Guesses: the true table, tables of earlier blocks, empty, the one the block itself leaves
// (its own positions, candidates that match), the true one with entries moved
// a little (the edges of reach, candidates that do and do not match), and random positions:
// all of them tables that the coder could have left.
std::vector<Table> Guesses(const Table& now, const Table& after, const std::deque<Table>& earlier,
                          std::mt19937& random) {
  std::vector<Table> guesses = {now, Table(4096, 0), after};
  for (const Table& t : earlier) guesses.push_back(t);
  // Entries as the coder makes them: empty, or a position of a block (biased by 0x10000).
  const auto position = [](int64_t p) { return static_cast<uint32_t>(0x10000 + std::clamp<int64_t>(p, 0, 16383)); };
  Table moved = now;
  for (int i = 0; i < 300; ++i) {
    uint32_t& entry = moved[random() % 4096];
    entry = position(entry == 0 ? random() % 16384 : int64_t{entry} - 0x10000 + random() % 7 - 3);
  }
  guesses.push_back(moved);
  Table noise(4096);
  for (uint32_t& entry : noise) entry = random() % 4 ? position(random() % 16384) : 0;
  guesses.push_back(noise);
  return guesses;
}

TEST(FirstReads, EveryGuessThatHoldsGivesTheOneThreadBlockAndTable) {
  auto reads = std::make_unique<FirstReads>();
  int heldOther = 0;
  int failed = 0;
  for (const Streams& stream : AllStreams()) {
    SCOPED_TRACE(stream.name);
    std::mt19937 random(11);
    RunBuffers run;
    Bytes guessOutput(16388);
    std::deque<Table> earlier;
    int held = 0;
    const std::vector<Bytes> blocks = Blocks(stream.bytes, 5);
    for (size_t k = 0; k < blocks.size(); ++k) {
      SCOPED_TRACE(k);
      const Bytes& block = blocks[k];
      const auto n = static_cast<uint16_t>(block.size());
      run.Load(block);
      const Table before = run.table;
      const int16_t want = run.Compress(n);
      const Bytes wantBytes = run.Coded(want);
      for (const Table& guess : Guesses(before, run.table, earlier, random)) {
        Table worked = guess;
        const int16_t got = CompressBlockNotingReads(run.input.data(), n, guessOutput.data(),
                                                     worked.data(), 4096, reads.get());
        const bool exact = guess == before;
        if (exact) {
          // Noting changes nothing: the same block, the same table.
          ASSERT_EQ(got, want);
          ASSERT_EQ(worked, run.table);
        }
        if (!FirstReadsHold(*reads, run.input.data(), before.data())) {
          ASSERT_FALSE(exact);
          ++failed;
          continue;
        }
        ++(exact ? held : heldOther);
        ASSERT_EQ(got, want);
        ASSERT_TRUE(std::equal(wantBytes.begin(), wantBytes.end(), guessOutput.begin()));
        Table brought = before;
        TakeWrites(*reads, brought.data());
        ASSERT_EQ(brought, run.table);
      }
      earlier.push_front(before);
      if (earlier.size() > 3) earlier.pop_back();
    }
    EXPECT_GE(held, static_cast<int>(blocks.size()));
  }
  // Both ways of the check were taken, and guesses other than the true table held.
  EXPECT_GT(heldOther, 0);
  EXPECT_GT(failed, 0);
}

// Expectations right, wrong in one byte, cut short, skipped ahead or missing, against the
// one-thread run, block by block.
TEST(CompressAhead, GivesTheOneThreadRunWhateverWasExpected) {
  struct Shape {
    unsigned workers;
    unsigned depth;
  };
  for (const Shape shape : {Shape{1, 1}, Shape{2, 3}, Shape{4, 16}, Shape{8, 8}}) {
    SCOPED_TRACE(shape.workers * 100 + shape.depth);
    for (const Streams& stream : AllStreams()) {
      SCOPED_TRACE(stream.name);
      const std::vector<Bytes> blocks = Blocks(stream.bytes, 9);
      std::mt19937 random(shape.workers + shape.depth);
      CompressAhead ahead(shape.workers, shape.depth);
      RunBuffers one;
      RunBuffers pooled;
      size_t expected = 1;  // the next block to expect
      for (size_t k = 0; k < blocks.size(); ++k) {
        SCOPED_TRACE(k);
        const auto n = static_cast<uint16_t>(blocks[k].size());
        one.Load(blocks[k]);
        pooled.Load(blocks[k]);
        const int16_t want = one.Compress(n);
        const int16_t got = ahead.Compress(pooled.input.data(), n, pooled.output.data(),
                                           pooled.table.data());
        ASSERT_EQ(got, want);
        ASSERT_EQ(pooled.Coded(got), one.Coded(want));
        ASSERT_EQ(pooled.table, one.table);
        expected = ahead.ExpectedBytes() == 0 ? k + 1 : expected;
        while (uint8_t* room = ahead.Room()) {
          if (expected >= blocks.size() || random() % 50 == 0) break;
          Bytes block = blocks[expected++];
          switch (random() % 40) {
            case 0: block[random() % block.size()] ^= 1; break;
            case 1: block.resize(1 + random() % block.size()); break;
            case 2: ++expected; break;
          }
          std::copy(block.begin(), block.end(), room);
          ahead.Expect(static_cast<uint16_t>(block.size()), pooled.table.data());
        }
      }
      EXPECT_GT(ahead.Taken(), blocks.size() / 2) << ahead.Redone();
    }
  }
}

}  // namespace
}  // namespace keepsake
