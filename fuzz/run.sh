#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# into build-fuzz, independent of the main build, and runs each for a fixed time from its
# committed seeds. Fails on any crash or sanitizer report; skips when clang is missing.
# FUZZ_SECONDS sets the time per target (default 25).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
out="$here/build-fuzz"
seconds=${FUZZ_SECONDS:-25}
cxx=${FUZZ_CXX:-clang++}
if ! command -v "$cxx" >/dev/null 2>&1; then
  echo "fuzz: $cxx not found, skipped"
  exit 0
fi
mkdir -p "$out"
flags=(-std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all
       -fno-omit-frame-pointer -I "$here")
"$cxx" "${flags[@]}" "$here/fuzz/decode_block_fuzz.cpp" "$here/codec/codec.cpp" \
  -o "$out/decode_block_fuzz"
"$cxx" "${flags[@]}" "$here/fuzz/round_trip_fuzz.cpp" "$here/codec/codec.cpp" \
  "$here/tests/codec/reference_coder.cpp" -o "$out/round_trip_fuzz"
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
for target in decode_block_fuzz round_trip_fuzz; do
  # New finds go to a scratch corpus in build-fuzz; the committed seeds stay as they are.
  work="$out/corpus/$target"
  mkdir -p "$work"
  echo "fuzz: $target for ${seconds}s"
  (cd "$out" && "./$target" -max_total_time="$seconds" -max_len=40000 -print_final_stats=0 \
     "$work" "$here/fuzz/corpus/$target" </dev/null 2>"$out/$target.log") || {
    tail -50 "$out/$target.log"
    echo "fuzz: $target failed"
    exit 1
  }
  grep -E '^Done|#[0-9]+.*DONE' "$out/$target.log" | tail -1 || true
done
echo "fuzz: all targets ran clean"
