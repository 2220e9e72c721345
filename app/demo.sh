#!/usr/bin/env bash
# The main job: back up the project's own sources and the built program onto simulated
# 1.44M floppies, list the set, verify it, restore it into a fresh folder, and show that
# the two trees are equal.
# Usage: app/demo.sh [BUILD_DIR]   (default: build; the program is BUILD_DIR/keepsake)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
keepsake="$build/keepsake"
work=$(mktemp -d "${TMPDIR:-/tmp}/keepsake-demo-XXXXXX")
trap 'rm -rf "$work"' EXIT

# A still copy of the sources (files only: a set stores no empty folders or links).
mkdir -p "$work/sample/keepsake"
for entry in "$here"/*; do
  case "$(basename "$entry")" in build*) continue ;; esac
  cp -R "$entry" "$work/sample/keepsake/"
done
# With the built program beside them, the set spans several disks.
mkdir -p "$work/sample/keepsake/bin"
cp "$keepsake" "$build/KEEPSAKE.VBX" "$build"/libkeepsake_*.so "$work/sample/keepsake/bin/"
find "$work/sample" -type l -delete
find "$work/sample" -depth -type d -empty -delete

cd "$work/sample"
step() { printf '\n$ %s\n' "$*"; "$@" </dev/null; }
step "$keepsake" backup --disks "$work/disks" --disk-size 1.44M --user-data "keepsake sources" keepsake
step ls "$work/disks"
printf '\n$ %s | sed -n 1,8p\n' "$keepsake list --disks $work/disks"
"$keepsake" list --disks "$work/disks" </dev/null | sed -n 1,8p
echo "..."
step "$keepsake" verify --disks "$work/disks"
step "$keepsake" restore --disks "$work/disks" --to "$work/restored"
step diff -r "$work/sample/keepsake" "$work/restored/keepsake"
echo "the restored tree equals the original: $(find "$work/restored" -type f | wc -l) files"
