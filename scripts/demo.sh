#!/usr/bin/env bash
# The main job: a backup onto simulated floppies and back.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
scripts/deps.sh
scripts/build.sh build plain
exec app/demo.sh build
