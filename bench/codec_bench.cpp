// codec_bench: CompressBlock and DecodeBlock beside memcpy, LZ4, LZF, LZO1X-1 and zlib -1,
// on the same 16384-byte blocks of files of this machine: text (the C++ library headers),
// binaries (the largest executables and shared libraries) and already-compressed files
// (.gz under /usr/share/doc and /usr/share/man). Our table lives across all blocks of a
// pass, as in a run. Counters: MBps (10^6 bytes of blocks per second) and ratio (output
// bytes per input byte, checksum included for ours).
#include <benchmark/benchmark.h>
#include <lz4.h>
#include <lzf.h>
#include <lzo/lzo1x.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "codec/codec.h"
#include "run/codec_buffers.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Times block compressors on the same data and checks that each one restores it. main loads the
// data sets and the peers once, registers a compress and a decode benchmark for each pair of them,
// then runs them all. Blocks are views into the file buffers of their set, so the sets must
// outlive the runs. Some peers keep working memory in statics shared by all their benchmarks, so
// two runs must not overlap.
constexpr size_t kSetBytes = 4 << 20;
constexpr size_t kBlock = keepsake::kBlockSize;
constexpr size_t kRoom = 2 * kBlock + 1024;  // more than any peer needs for one block

// Does not own its bytes: data points into one of the buffers in DataSet::files.
struct Block {
  const uint8_t* data;
  size_t size;
};

// bytes is the sum of the file sizes and stays at or below kSetBytes. Moving a set keeps its
// blocks valid, but the blocks of a copy would still point into the original.
struct DataSet {
  std::string name;
  std::vector<Bytes> files;
  std::vector<Block> blocks;
  size_t bytes = 0;
};

// Gives an empty result when the size cannot be read, when offset is at or past the end, or when
// the file does not open; AddFile then skips it.
Bytes ReadPart(const fs::path& path, size_t offset, size_t most) {
  std::error_code ec;
  uintmax_t size = fs::file_size(path, ec);
  if (ec || size <= offset) {
    return {};
  }
  std::ifstream in(path, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(offset));
  Bytes b(std::min<uintmax_t>(most, size - offset));
  in.read(reinterpret_cast<char*>(b.data()), static_cast<std::streamsize>(most));
  // Keeps just the bytes that were really read.
  b.resize(static_cast<size_t>(in.gcount()));
  return b;
}

// A root that does not exist adds nothing, because the iterator then starts out equal to end.
std::vector<fs::path> FilesUnder(const std::vector<std::string>& roots,
                                 const std::function<bool(const fs::path&)>& take) {
  std::vector<fs::path> found;
  for (const std::string& root : roots) {
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
         it != end; it.increment(ec)) {
      // is_regular_file follows links, so links need their own test; without it a file could be
      // counted under two names.
      if (!ec && it->is_regular_file(ec) && !it->is_symlink(ec) && take(it->path())) {
        found.push_back(it->path());
      }
    }
  }
  // Directory order is unspecified; sorting makes the choice of files repeatable.
  std::sort(found.begin(), found.end());
  return found;
}

// Whole files, in path order, until the set holds kSetBytes; each file cut into blocks.
void AddFile(DataSet& set, Bytes data) {
  if (data.empty() || set.bytes >= kSetBytes) {
    return;
  }
  // The last file is cut to the room left: with 4000000 bytes held, a file of 300000 keeps 4194304
  // - 4000000 = 194304.
  data.resize(std::min(data.size(), kSetBytes - set.bytes));
  set.bytes += data.size();
  set.files.push_back(std::move(data));
}

// A block never spans two files, so the last one of a file may be short: 40000 bytes give 16384,
// 16384 and 7232. Call it once per set, after the last AddFile; a second call would list the
// blocks twice.
void CutBlocks(DataSet& set) {
  for (const Bytes& f : set.files) {
    for (size_t at = 0; at < f.size(); at += kBlock) {
      set.blocks.push_back({f.data() + at, std::min(kBlock, f.size() - at)});
    }
  }
}

std::vector<DataSet> LoadSets() {
  std::vector<DataSet> sets(3);
  sets[0].name = "text";
  for (const fs::path& p : FilesUnder({"/usr/include/c++"}, [](const fs::path&) { return true; })) {
    AddFile(sets[0], ReadPart(p, 0, kSetBytes));
  }
  sets[1].name = "binaries";
  std::vector<fs::path> binaries = FilesUnder({"/usr/bin", "/usr/lib/x86_64-linux-gnu"}, [](const fs::path& p) {
    std::error_code ec;
    // On an error file_size gives the largest possible value, which passes the comparison, so ec
    // has to be tested as well.
    return fs::file_size(p, ec) > (2u << 20) && !ec;
  });
  // Largest first; files of equal size keep their path order.
  std::stable_sort(binaries.begin(), binaries.end(), [](const fs::path& a, const fs::path& b) {
    return fs::file_size(a) > fs::file_size(b);
  });
  for (const fs::path& p : binaries) {
    // Each file here is over 2 MiB, so its second half can fill the 512 KiB part, and eight such
    // parts fill the set.
    AddFile(sets[1], ReadPart(p, fs::file_size(p) / 2, 512 << 10));  // code, from the middle
  }
  sets[2].name = "compressed";
  for (const fs::path& p : FilesUnder({"/usr/share/doc", "/usr/share/man"},
                                      [](const fs::path& p) { return p.extension() == ".gz"; })) {
    AddFile(sets[2], ReadPart(p, 0, kSetBytes));
  }
  for (DataSet& s : sets) {
    CutBlocks(s);
  }
  return sets;
}

// One block compressor: compress gives the output size; decode gives the block size.
struct Peer {
  std::string name;
  // Runs before the first block of a pass, to drop what the previous pass left behind.
  std::function<void()> startPass;
  // The output buffer must have kRoom bytes.
  std::function<size_t(const Block&, uint8_t*)> compress;
  std::function<size_t(const uint8_t*, size_t, uint8_t*)> decode;
};

std::vector<Peer> Peers() {
  // Static, so the lambdas can use these without a capture and after Peers has returned.
  static std::vector<uint32_t> table(keepsake::kHashEntries);
  static std::vector<uint8_t> lzoWork(LZO1X_1_MEM_COMPRESS);
  static z_stream deflater{};
  static z_stream inflater{};
  // The initializer runs once, on the first call. The zlib streams are set up here and later only
  // reset, which keeps their allocation out of the timings.
  static bool ready = [] {
    lzo_init();
    deflateInit(&deflater, 1);
    inflateInit(&inflater);
    return true;
  }();
  (void)ready;
  auto nothing = [] {};
  std::vector<Peer> peers;
  // Ours: the 2-byte length word in front of payload and checksum, as in a data block.
  peers.push_back({"keepsake", [] { std::fill(table.begin(), table.end(), 0); },
                   [](const Block& b, uint8_t* out) {
                     int16_t l = keepsake::CompressBlock(b.data, static_cast<uint16_t>(b.size), out + 2,
                                                         table.data(), keepsake::kHashEntries);
                     std::memcpy(out, &l, 2);
                     // The payload size is the length without its sign; 2 bytes of length word and
                     // 4 behind the payload are added, so 100 and -100 both give 106.
                     return static_cast<size_t>((l < 0 ? -l : l) + 6);
                   },
                   [](const uint8_t* in, size_t, uint8_t* out) {
                     // The length word alone tells DecodeBlock what follows, so the coded size is
                     // not used.
                     int16_t l;
                     std::memcpy(&l, in, 2);
                     return static_cast<size_t>(keepsake::DecodeBlock(in + 2, l, out));
                   }});
  // The upper bound for speed, with a ratio of exactly 1.
  peers.push_back({"memcpy", nothing,
                   [](const Block& b, uint8_t* out) {
                     std::memcpy(out, b.data, b.size);
                     return b.size;
                   },
                   [](const uint8_t* in, size_t n, uint8_t* out) {
                     std::memcpy(out, in, n);
                     return n;
                   }});
  peers.push_back({"lz4", nothing,
                   [](const Block& b, uint8_t* out) {
                     return static_cast<size_t>(LZ4_compress_default(reinterpret_cast<const char*>(b.data),
                                                                     reinterpret_cast<char*>(out),
                                                                     static_cast<int>(b.size), kRoom));
                   },
                   [](const uint8_t* in, size_t n, uint8_t* out) {
                     // A negative error result turns into a huge size_t, which fails the size
                     // check in Decode.
                     return static_cast<size_t>(LZ4_decompress_safe(reinterpret_cast<const char*>(in),
                                                                    reinterpret_cast<char*>(out),
                                                                    static_cast<int>(n), kBlock));
                   }});
  // LZF gives 0 when the output would not fit; its own stored form is up to us.
  peers.push_back({"lzf", nothing,
                   [](const Block& b, uint8_t* out) {
                     unsigned n = lzf_compress(b.data, static_cast<unsigned>(b.size), out + 1, kRoom - 1);
                     // A block that does not shrink is stored behind a 0 byte, so 16384 bytes take
                     // at most 16385. The decoder chooses its path by that first byte.
                     if (n == 0 || n >= b.size) {
                       out[0] = 0;
                       std::memcpy(out + 1, b.data, b.size);
                       return b.size + 1;
                     }
                     out[0] = 1;
                     return static_cast<size_t>(n) + 1;
                   },
                   [](const uint8_t* in, size_t n, uint8_t* out) {
                     if (in[0] == 0) {
                       std::memcpy(out, in + 1, n - 1);
                       return n - 1;
                     }
                     return static_cast<size_t>(lzf_decompress(in + 1, static_cast<unsigned>(n - 1), out, kBlock));
                   }});
  peers.push_back({"lzo1x-1", nothing,
                   [](const Block& b, uint8_t* out) {
                     lzo_uint n = kRoom;
                     lzo1x_1_compress(b.data, b.size, out, &n, lzoWork.data());
                     return static_cast<size_t>(n);
                   },
                   [](const uint8_t* in, size_t n, uint8_t* out) {
                     // Goes in as the room in out and comes back as the number of bytes written.
                     lzo_uint done = kBlock;
                     lzo1x_decompress_safe(in, n, out, &done, nullptr);
                     return static_cast<size_t>(done);
                   }});
  peers.push_back({"zlib-1", nothing,
                   [](const Block& b, uint8_t* out) {
                     // A reset keeps the level and the memory but starts a new stream, so each
                     // block can be decoded alone.
                     deflateReset(&deflater);
                     deflater.next_in = const_cast<uint8_t*>(b.data);
                     deflater.avail_in = static_cast<uInt>(b.size);
                     deflater.next_out = out;
                     deflater.avail_out = kRoom;
                     // One call is enough to finish, since kRoom exceeds what a block can need;
                     // the output size is the room used up.
                     deflate(&deflater, Z_FINISH);
                     return static_cast<size_t>(kRoom - deflater.avail_out);
                   },
                   [](const uint8_t* in, size_t n, uint8_t* out) {
                     inflateReset(&inflater);
                     inflater.next_in = const_cast<uint8_t*>(in);
                     inflater.avail_in = static_cast<uInt>(n);
                     inflater.next_out = out;
                     inflater.avail_out = kBlock;
                     inflate(&inflater, Z_FINISH);
                     return static_cast<size_t>(kBlock - inflater.avail_out);
                   }});
  return peers;
}

void SetCounters(benchmark::State& state, const DataSet& set, size_t output) {
  // The library multiplies the value by the iterations and divides by the time: 4.194304 MB over
  // 100 passes in 2 s gives about 209.7. Decoding is also counted in uncompressed bytes, so both
  // directions compare directly.
  state.counters["MBps"] = benchmark::Counter(static_cast<double>(set.bytes) / 1e6,
                                              benchmark::Counter::kIsIterationInvariantRate);
  // main registers no empty set, so the divisor is not zero.
  state.counters["ratio"] = static_cast<double>(output) / static_cast<double>(set.bytes);
}

void Compress(benchmark::State& state, const DataSet& set, const Peer& peer) {
  std::vector<uint8_t> out(kRoom);
  size_t total = 0;
  for (auto _ : state) {
    // Inside the timed loop, so clearing the table counts towards our time.
    peer.startPass();
    // Starts again with each pass, so the ratio describes one pass and not the sum of them.
    total = 0;
    for (const Block& b : set.blocks) {
      total += peer.compress(b, out.data());
    }
    benchmark::DoNotOptimize(out.data());
  }
  SetCounters(state, set, total);
}

void Decode(benchmark::State& state, const DataSet& set, const Peer& peer) {
  std::vector<Bytes> coded;
  std::vector<uint8_t> out(kRoom);
  size_t total = 0;
  // Blocks are compressed in order after a single startPass, as in a timed compress pass, but
  // outside the timing.
  peer.startPass();
  for (const Block& b : set.blocks) {
    size_t n = peer.compress(b, out.data());
    coded.emplace_back(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(n));
    total += n;
  }
  for (size_t i = 0; i < coded.size(); ++i) {
    const Block& b = set.blocks[i];
    // Every block must come back whole before timing starts; one wrong size or byte reports an
    // error for this benchmark in place of a speed.
    if (peer.decode(coded[i].data(), coded[i].size(), out.data()) != b.size ||
        std::memcmp(out.data(), b.data, b.size) != 0) {
      state.SkipWithError("decoded block differs");
      return;
    }
  }
  for (auto _ : state) {
    for (const Bytes& c : coded) {
      benchmark::DoNotOptimize(peer.decode(c.data(), c.size(), out.data()));
    }
  }
  SetCounters(state, set, total);
}

}  // namespace

int main(int argc, char** argv) {
  // The registered lambdas hold references to elements of these two vectors, so neither may change
  // before the benchmarks have run.
  static const std::vector<DataSet> sets = LoadSets();
  static const std::vector<Peer> peers = Peers();
  for (const DataSet& set : sets) {
    // Happens when the directories are absent or hold no suitable file; the other sets still run.
    if (set.blocks.empty()) {
      std::fprintf(stderr, "no data for the set %s\n", set.name.c_str());
      continue;
    }
    for (const Peer& peer : peers) {
      // Names read like text/lz4/compress, which lets a benchmark filter pick a set, a peer or a
      // direction.
      benchmark::RegisterBenchmark((set.name + "/" + peer.name + "/compress").c_str(),
                                   [&](benchmark::State& s) { Compress(s, set, peer); });
      benchmark::RegisterBenchmark((set.name + "/" + peer.name + "/decode").c_str(),
                                   [&](benchmark::State& s) { Decode(s, set, peer); });
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
