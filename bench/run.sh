#!/usr/bin/env bash
# Builds the codec benchmark (Release, in build-bench) and prints one table: MB/s (10^6
# bytes per second) of compress and decode per data set and compressor, the compression
# ratio, and each speed as a multiple of LZ4's and LZF's on the same blocks. BENCH_BUILD
# sets another build folder.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
out="${BENCH_BUILD:-$here/build-bench}"
cmake -S "$here" -B "$out" -DCMAKE_BUILD_TYPE=Release -DKEEPSAKE_BENCH=ON >/dev/null
cmake --build "$out" -j "$(nproc)" --target keepsake_codec_bench >/dev/null
"$out/bench/keepsake_codec_bench" --benchmark_min_time="${BENCH_MIN_TIME:-0.3}" \
  --benchmark_format=json --benchmark_out="$out/codec_bench.json" >/dev/null
python3 - "$out/codec_bench.json" <<'PY'
import json, sys
rows = {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if "error_occurred" in b:
        print("error:", b["name"], b.get("error_message", ""))
        continue
    data, coder, op = b["name"].split("/")
    rows.setdefault((data, coder), {})[op] = b["MBps"]
    rows[(data, coder)]["ratio"] = b["ratio"]
head = f"{'data':<11}{'coder':<10}{'compress':>10}{'decode':>10}{'ratio':>8}" \
       f"{'c/LZ4':>8}{'d/LZ4':>8}{'c/LZF':>8}{'d/LZF':>8}"
print(head)
print("-" * len(head))
for (data, coder), r in rows.items():
    lz4, lzf = rows[(data, "lz4")], rows[(data, "lzf")]
    print(f"{data:<11}{coder:<10}{r['compress']:>10.0f}{r['decode']:>10.0f}{r['ratio']:>8.3f}"
          f"{r['compress'] / lz4['compress']:>8.2f}{r['decode'] / lz4['decode']:>8.2f}"
          f"{r['compress'] / lzf['compress']:>8.2f}{r['decode'] / lzf['decode']:>8.2f}")
PY
