#!/usr/bin/env bash
# Configures and builds one build folder: scripts/build.sh DIR [plain|sanitize]
set -euo pipefail
dir=${1:-build}
kind=${2:-plain}
here=$(cd "$(dirname "$0")/.." && pwd)
args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
[ -n "${CI:-}" ] && args+=(-DKEEPSAKE_WERROR=ON)
if [ "$kind" = sanitize ]; then
  args+=(-DKEEPSAKE_SANITIZE=ON -DKEEPSAKE_BENCH=OFF)
fi
cmake -S "$here" -B "$here/$dir" "${args[@]}" >/dev/null
cmake --build "$here/$dir" -j "$(nproc)"
