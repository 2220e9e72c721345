#!/usr/bin/env bash
# Configures a clang build with libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer
# in build-fuzz (KEEPSAKE_FUZZ, apart from the other builds), builds the fuzz targets and
# runs each for a fixed time from its committed seeds, FUZZ_JOBS of them at once (default
# 2, the cores CI has). Fails on any crash or sanitizer report; skips when clang is
# missing. FUZZ_SECONDS sets the time per target (default 25).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
out="$here/build-fuzz"
seconds=${FUZZ_SECONDS:-25}
jobs=${FUZZ_JOBS:-2}
cc=${FUZZ_CC:-clang}
cxx=${FUZZ_CXX:-clang++}
if ! command -v "$cxx" >/dev/null 2>&1; then
  echo "fuzz: $cxx not found, skipped"
  exit 0
fi
args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx"
      -DKEEPSAKE_FUZZ=ON -DKEEPSAKE_SANITIZE=ON -DKEEPSAKE_BENCH=OFF)
[ -n "${CI:-}" ] && args+=(-DKEEPSAKE_WERROR=ON)
cmake -S "$here" -B "$out" "${args[@]}" >/dev/null
cmake --build "$out" -j "$(nproc)" --target fuzzers

export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# The restore target's machines live under TMPDIR; a crash may leave one behind.
export TMPDIR="$out/tmp"
rm -rf "$TMPDIR"
mkdir -p "$TMPDIR"

# Runs one target with its longest input and any flags of its own; new finds go to a
# scratch corpus in build-fuzz, the committed seeds stay as they are.
fuzz() {
  local target=$1 max_len=$2
  shift 2
  local work="$out/corpus/$target"
  mkdir -p "$work"
  if (cd "$out" && "fuzz/$target" -max_total_time="$seconds" -max_len="$max_len" \
        -print_final_stats=0 "$@" "$work" "$here/fuzz/corpus/$target" </dev/null \
        2>"$out/$target.log"); then
    echo "fuzz: $target ran ${seconds}s clean: $(grep -E '#[0-9]+' "$out/$target.log" | tail -1)"
  else
    tail -50 "$out/$target.log"
    echo "fuzz: $target failed"
    return 1
  fi
}

# The host keeps the handles of freed strings to catch a second free, so a restore's memory
# grows from input to input without leaking; a leak check after each input would only slow
# restore_fuzz fourfold. It checks the control's handles, files and memory blocks itself,
# and LeakSanitizer still runs when it exits.
targets=("decode_block_fuzz 40000" "round_trip_fuzz 40000" "volume_reader_fuzz 40000"
         "volume_scan_fuzz 40000" "restore_fuzz 12000 -detect_leaks=0" "fat_image_fuzz 40000"
         "stored_path_fuzz 300")
failed=0
for ((first = 0; first < ${#targets[@]}; first += jobs)); do
  pids=()
  for target in "${targets[@]:first:jobs}"; do
    # shellcheck disable=SC2086
    fuzz $target &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do
    wait "$pid" || failed=1
  done
done
[ "$failed" -eq 0 ] || exit 1
echo "fuzz: all targets ran clean"
