#!/usr/bin/env bash
# The whole check: a plain build and a sanitizer build, every test in both, then a short
# run of each fuzzer. Fails on any test failure or sanitizer report.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
scripts/deps.sh
jobs=$(nproc)
scripts/build.sh build plain
(cd build && ctest --output-on-failure -j "$jobs" </dev/null)
scripts/build.sh build-sanitize sanitize
export ASAN_OPTIONS=abort_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd build-sanitize && ctest --output-on-failure -j "$jobs" </dev/null)
if [ -x fuzz/run.sh ]; then
  fuzz/run.sh
fi
echo "all tests passed"
