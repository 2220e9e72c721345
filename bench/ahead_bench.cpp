// ahead_bench: the compressor on one thread (CompressBlock) and on a pool (CompressAhead),
// block after block as a backup run hands them over: text (every header under /usr/include)
// and binaries (the files under /usr/lib), whole files in path order up to 64 MB each, cut
// into blocks of 16384 bytes. The pool is kept full after every block: each expected block
// is copied in, as the run copies what it read ahead. Both give the same bytes; the pass is
// checked against the one-thread one. Counters: MBps (10^6 bytes of blocks per second),
// threads, redone (share of blocks compressed again on the caller's thread).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "codec/ahead.h"
#include "codec/codec.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

constexpr size_t kSetBytes = 64u << 20;
constexpr size_t kBlock = keepsake::kBlockSize;

struct Set {
  std::string name;
  Bytes bytes;
  std::vector<std::pair<size_t, uint16_t>> blocks;  // offset, length
};

Set Load(const std::string& name, const std::string& root) {
  std::vector<fs::path> paths;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
       it != end; it.increment(ec)) {
    if (!ec && it->is_regular_file(ec) && !it->is_symlink(ec)) paths.push_back(it->path());
  }
  std::sort(paths.begin(), paths.end());
  Set set{name, {}, {}};
  for (const fs::path& p : paths) {
    if (set.bytes.size() >= kSetBytes) break;
    std::ifstream in(p, std::ios::binary);
    Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    file.resize(std::min(file.size(), kSetBytes - set.bytes.size()));
    for (size_t at = 0; at < file.size(); at += kBlock) {
      set.blocks.emplace_back(set.bytes.size() + at, static_cast<uint16_t>(std::min(kBlock, file.size() - at)));
    }
    set.bytes.insert(set.bytes.end(), file.begin(), file.end());
  }
  return set;
}

// One pass as a run makes it; the sum of the payload lengths tells one pass from another.
struct Pass {
  Bytes input = Bytes(kBlock + 4);
  Bytes output = Bytes(kBlock + 4);
  std::vector<uint32_t> table = std::vector<uint32_t>(4096);

  const uint8_t* Load(const Set& set, size_t k) {
    std::memcpy(input.data(), set.bytes.data() + set.blocks[k].first, set.blocks[k].second);
    return input.data();
  }
};

int64_t OneThread(const Set& set) {
  Pass pass;
  int64_t sum = 0;
  for (size_t k = 0; k < set.blocks.size(); ++k) {
    pass.Load(set, k);
    sum += keepsake::CompressBlock(pass.input.data(), set.blocks[k].second, pass.output.data(),
                                   pass.table.data(), 4096);
  }
  return sum;
}

int64_t Pooled(const Set& set, keepsake::CompressAhead& ahead) {
  Pass pass;
  int64_t sum = 0;
  size_t expected = 1;
  for (size_t k = 0; k < set.blocks.size(); ++k) {
    pass.Load(set, k);
    sum += ahead.Compress(pass.input.data(), set.blocks[k].second, pass.output.data(), pass.table.data());
    for (uint8_t* room; expected < set.blocks.size() && (room = ahead.Room()); ++expected) {
      std::memcpy(room, set.bytes.data() + set.blocks[expected].first, set.blocks[expected].second);
      ahead.Expect(set.blocks[expected].second, pass.table.data());
    }
  }
  return sum;
}

void Run(benchmark::State& state, const Set& set) {
  const auto threads = static_cast<unsigned>(state.range(0));
  const int64_t want = OneThread(set);
  int64_t got = 0;
  double redone = 0;
  for (auto _ : state) {
    if (threads == 1) {
      got = OneThread(set);
    } else {
      keepsake::CompressAhead ahead(threads - 1, 2 * threads);
      got = Pooled(set, ahead);
      redone = static_cast<double>(ahead.Redone()) / static_cast<double>(set.blocks.size());
    }
  }
  if (got != want) state.SkipWithError("the pool's pass differs from the one-thread pass");
  state.counters["MBps"] = benchmark::Counter(static_cast<double>(set.bytes.size()) / 1e6,
                                              benchmark::Counter::kIsIterationInvariantRate);
  state.counters["threads"] = threads;
  state.counters["redone"] = redone;
}

}  // namespace

int main(int argc, char** argv) {
  static const std::vector<Set> sets = {Load("text", "/usr/include"), Load("binaries", "/usr/lib")};
  const auto cores = static_cast<int64_t>(std::max(2u, std::thread::hardware_concurrency()));
  for (const Set& set : sets) {
    if (set.blocks.empty()) {
      std::fprintf(stderr, "no data for the set %s\n", set.name.c_str());
      continue;
    }
    benchmark::RegisterBenchmark(("ahead/" + set.name).c_str(), [&](benchmark::State& s) { Run(s, set); })
        ->Arg(1)
        ->Arg(cores)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
