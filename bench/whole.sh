#!/usr/bin/env bash
# Whole runs side by side: backs up and restores the same trees (copied first, see below) with build/keepsake (onto one
# large simulated disk; keepsake-1 is the same on one thread) and with the tools a user would
# pick instead: tar -c | gzip -1, tar -c | pigz -1, tar -c | zstd -1 -T0, tar -c | lz4,
# plain tar -c, zip -1. Prints, per tree and tool, the median time of backup
# and restore, peak memory (maximum resident set, GNU time), the archive's size, and
# keepsake's time as a multiple of each peer's; then the system calls of a keepsake backup
# and restore (strace -c) per file and per MB; then restore of 9,000 files in one folder
# against 9,000 spread over folders of 100. A benchmark: the tests never run it.
#
#   bench/whole.sh                       the machine's own trees (text, binaries, compressed)
#   bench/whole.sh text=/usr/include     trees of your choice, NAME=FOLDER or NAME=FOLDER=GLOB
#                                        (only the files whose name matches GLOB)
# Environment: KEEPSAKE (the command, default build/keepsake, built when missing),
# BENCH_WORK (scratch folder, default /tmp/keepsake-whole, emptied), BENCH_REPS (runs per
# figure, median; default 3), BENCH_STRACE=0 or BENCH_LINEAR=0 to leave those parts out.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
keepsake=${KEEPSAKE:-$here/build/keepsake}
work=${BENCH_WORK:-/tmp/keepsake-whole}
reps=${BENCH_REPS:-3}
if [ ! -x "$keepsake" ]; then
  "$here/scripts/deps.sh"
  "$here/scripts/build.sh" build plain >/dev/null
fi
for tool in tar gzip pigz zstd lz4 zip unzip strace python3 /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "missing: $tool (scripts/deps.sh installs it)"; exit 1; }
done
trees=("$@")
[ ${#trees[@]} -gt 0 ] || trees=(text=/usr/include binaries=/usr/lib/gcc 'compressed=/usr/share/doc=*.gz')

rm -rf "$work"
mkdir -p "$work"
results="$work/results.txt"   # tree tool op seconds peakKB bytes
: >"$results"

# The runner: wall time of the command to the microsecond, and the peak resident set of it
# and of everything it waited for, as GNU time reports it (a pipeline: its largest member).
cat >"$work/run.py" <<'PY'
import os, sys, time
out = sys.argv[1]
start = time.perf_counter()
pid = os.fork()
if pid == 0:
    fd = os.open(os.devnull, os.O_WRONLY)
    os.dup2(fd, 1)
    err = os.open(sys.argv[2], os.O_WRONLY | os.O_CREAT | os.O_TRUNC)
    os.dup2(err, 2)
    os.execvp("/usr/bin/time", ["/usr/bin/time", "-f", "%M", "-o", out + ".peak"] + sys.argv[3:])
_, status = os.waitpid(pid, 0)
seconds = time.perf_counter() - start
if status != 0:
    sys.exit(1)
peak = open(out + ".peak").read().split()[-1]
open(out, "a").write(f"{seconds:.4f} {peak}\n")
PY

# run OUT COMMAND...: runs the command, appends "seconds peakKB" to OUT.
run() {
  local out=$1
  shift
  python3 "$work/run.py" "$out" "$work/stderr.txt" "$@" || {
    echo "failed: $*" >&2
    cat "$work/stderr.txt" >&2
    exit 1
  }
}

median() {  # median of "seconds peak" lines: the run with the median time
  sort -n "$1" | awk '{ line[NR] = $0 } END { print line[int((NR + 1) / 2)] }'
}

# One tool on one tree: backup and restore, reps times each.
measure() {
  local name=$1 dir=$2 tool=$3 parent base archive out
  parent=$(dirname "$dir")
  base=$(basename "$dir")
  archive="$work/archive"
  out="$work/out"
  : >"$work/b.txt"
  : >"$work/r.txt"
  for ((i = 0; i < reps; ++i)); do
    rm -rf "$archive" "$out"
    mkdir -p "$archive" "$out"
    case $tool in
      keepsake) run "$work/b.txt" "$keepsake" backup --quiet --overwrite --disks "$archive" \
                  --disk-size 2000M "$dir" ;;
      keepsake-1) run "$work/b.txt" "$keepsake" backup --quiet --overwrite --threads 1 \
                  --disks "$archive" --disk-size 2000M "$dir" ;;
      tar+pigz) run "$work/b.txt" bash -c 'tar -cf - -C "$1" "$2" | pigz -1 >"$3/a.tgz"' _ \
                  "$parent" "$base" "$archive" ;;
      tar+zstd) run "$work/b.txt" bash -c 'tar -cf - -C "$1" "$2" | zstd -1 -T0 -q >"$3/a.tar.zst"' _ \
                  "$parent" "$base" "$archive" ;;
      tar+gzip) run "$work/b.txt" bash -c 'tar -cf - -C "$1" "$2" | gzip -1 >"$3/a.tgz"' _ \
                  "$parent" "$base" "$archive" ;;
      tar+lz4)  run "$work/b.txt" bash -c 'tar -cf - -C "$1" "$2" | lz4 -1 -q >"$3/a.tar.lz4"' _ \
                  "$parent" "$base" "$archive" ;;
      tar)      run "$work/b.txt" tar -cf "$archive/a.tar" -C "$parent" "$base" ;;
      zip)      run "$work/b.txt" bash -c 'cd "$1" && zip -1 -q -r -y "$3/a.zip" "$2"' _ \
                  "$parent" "$base" "$archive" ;;
    esac
    case $tool in
      keepsake) run "$work/r.txt" "$keepsake" restore --quiet --overwrite --disks "$archive" --to "$out" ;;
      keepsake-1) run "$work/r.txt" "$keepsake" restore --quiet --overwrite --threads 1 --disks "$archive" \
                  --to "$out" ;;
      tar+pigz) run "$work/r.txt" bash -c 'pigz -dc "$1/a.tgz" | tar -xf - -C "$2"' _ "$archive" "$out" ;;
      tar+zstd) run "$work/r.txt" bash -c 'zstd -dc -q "$1/a.tar.zst" | tar -xf - -C "$2"' _ "$archive" "$out" ;;
      tar+gzip) run "$work/r.txt" bash -c 'gzip -dc "$1/a.tgz" | tar -xf - -C "$2"' _ "$archive" "$out" ;;
      tar+lz4)  run "$work/r.txt" bash -c 'lz4 -dc -q "$1/a.tar.lz4" | tar -xf - -C "$2"' _ "$archive" "$out" ;;
      tar)      run "$work/r.txt" tar -xf "$archive/a.tar" -C "$out" ;;
      zip)      run "$work/r.txt" unzip -q "$archive/a.zip" -d "$out" ;;
    esac
  done
  local bytes
  bytes=$(du -sb "$archive" | cut -f1)
  echo "$name $tool backup $(median "$work/b.txt") $bytes" >>"$results"
  echo "$name $tool restore $(median "$work/r.txt") $bytes" >>"$results"
  if [ "$tool" = keepsake ]; then
    # The restored tree must be the tree (keepsake stores the path without its leading /).
    diff -r "$dir" "$out${dir}" >"$work/diff.txt" 2>&1 || { echo "warning: $name: restored tree differs:" >&2; head -5 "$work/diff.txt" >&2; }
  fi
  rm -rf "$archive" "$out"
}

# Each tree is copied into the scratch folder first, as plain files and folders: without
# links (keepsake leaves them out), without names that a DOS set cannot hold (\ : * ?) or
# that differ only in case from another in the same folder, so that every tool gets the
# same files; with a GLOB, only the files whose name matches it.
mkdir -p "$work/trees"
prepared=()
for entry in "${trees[@]}"; do
  name=${entry%%=*}
  rest=${entry#*=}
  folder=${rest%%=*}
  glob=$([ "$rest" != "$folder" ] && echo "${rest#*=}" || echo "")
  cp -a "$(realpath "$folder")" "$work/trees/$name"
  find "$work/trees/$name" -type l -delete
  python3 - "$work/trees/$name" "$glob" <<'PY'
import fnmatch, os, shutil, sys
top, glob = sys.argv[1], sys.argv[2]
for folder, dirs, files in os.walk(top, topdown=True):
    seen = set()
    for name in sorted(dirs + files):
        path = os.path.join(folder, name)
        bad = any(c in name for c in "\\:*?") or name.upper() in seen
        if not bad and glob and name in files and not fnmatch.fnmatch(name, glob):
            bad = True
        if bad:
            shutil.rmtree(path) if name in dirs else os.remove(path)
            if name in dirs:
                dirs.remove(name)
        else:
            seen.add(name.upper())
# Folders left empty hold nothing that any tool would restore.
for folder, dirs, files in os.walk(top, topdown=False):
    if folder != top and not os.listdir(folder):
        os.rmdir(folder)
PY
  prepared+=("$name=$work/trees/$name")
done
trees=("${prepared[@]}")

tools=(keepsake keepsake-1 tar+gzip tar+pigz tar+zstd tar+lz4 tar zip)
for entry in "${trees[@]}"; do
  name=${entry%%=*}
  dir=$(realpath "${entry#*=}")
  for tool in "${tools[@]}"; do
    measure "$name" "$dir" "$tool"
  done
done

echo "whole runs, median of $reps, warm cache; ratio = keepsake time / peer time"
python3 - "$results" "${trees[@]}" <<'PY'
import sys, subprocess
rows = [l.split() for l in open(sys.argv[1])]
trees = {}
for entry in sys.argv[2:]:
    name, folder = entry.split("=", 1)
    out = subprocess.run(["du", "-sb", folder], capture_output=True, text=True).stdout.split()
    files = subprocess.run(["find", folder, "-type", "f"], capture_output=True, text=True).stdout.count("\n")
    trees[name] = (folder, int(out[0]) if out else 0, files)
table = {}
for tree, tool, op, secs, peak, size in rows:
    table[(tree, tool, op)] = (float(secs), int(peak), int(size))
head = f"{'tree':<11}{'tool':<12}{'op':<8}{'seconds':>9}{'MB/s':>8}{'peak MB':>9}{'size MB':>9}{'ratio':>8}"
for name, (folder, total, files) in trees.items():
    print(f"\n{name}: {folder}, {files} files, {total / 1e6:.1f} MB")
    print(head)
    print("-" * len(head))
    for op in ("backup", "restore"):
        ks = table.get((name, "keepsake", op))
        for tool in ("keepsake", "keepsake-1", "tar+gzip", "tar+pigz", "tar+zstd", "tar+lz4", "tar", "zip"):
            r = table.get((name, tool, op))
            if not r:
                continue
            secs, peak, size = r
            ratio = f"{ks[0] / secs:>8.2f}" if ks and tool != "keepsake" and secs > 0 else f"{'':>8}"
            rate = total / 1e6 / secs if secs > 0 else 0
            print(f"{name:<11}{tool:<12}{op:<8}{secs:>9.2f}{rate:>8.0f}{peak / 1024:>9.1f}"
                  f"{size / 1e6:>9.1f}{ratio}")
PY

# System calls of one keepsake backup and restore of each tree.
if [ "${BENCH_STRACE:-1}" != 0 ]; then
  echo
  echo "system calls of keepsake (strace -f -c), per file and per MB of the tree"
  printf '%-11s%-8s%10s%10s%10s  %s\n' tree op calls /file /MB "most frequent, a file"
  for entry in "${trees[@]}"; do
    name=${entry%%=*}
    dir=$(realpath "${entry#*=}")
    files=$(find "$dir" -type f | wc -l)
    mb=$(du -sb "$dir" | awk '{ print $1 / 1e6 }')
    rm -rf "$work/archive" "$work/out"
    mkdir -p "$work/archive" "$work/out"
    strace -f -c -o "$work/strace-b.txt" "$keepsake" backup --quiet --overwrite \
      --disks "$work/archive" --disk-size 2000M "$dir" >/dev/null 2>&1
    strace -f -c -o "$work/strace-r.txt" "$keepsake" restore --quiet --overwrite \
      --disks "$work/archive" --to "$work/out" >/dev/null 2>&1
    for op in b r; do
      python3 - "$work/strace-$op.txt" "$name" "$([ $op = b ] && echo backup || echo restore)" \
        "$files" "$mb" <<'PY'
import sys
path, tree, op, files, mb = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), float(sys.argv[5])
calls, total = {}, 0
for line in open(path):
    f = line.split()
    if len(f) >= 5 and f[0].replace(".", "", 1).isdigit():
        if f[-1] == "total":
            total = int(f[3])
        else:
            calls[f[-1]] = int(f[3])
top = sorted(calls.items(), key=lambda kv: -kv[1])[:6]
files = max(files, 1)
print(f"{tree:<11}{op:<8}{total:>10}{total / files:>10.1f}{total / mb:>10.0f}  " +
      "  ".join(f"{s} {n / files:.1f}" for s, n in top))
PY
    done
    rm -rf "$work/archive" "$work/out"
  done
fi

# Restore of 9,000 files in one folder against 9,000 in folders of 100 (tar -x beside it).
if [ "${BENCH_LINEAR:-1}" != 0 ]; then
  echo
  echo "restore of 9,000 small files: in one folder, and spread over 90 folders of 100"
  lin="$work/linear"
  mkdir -p "$lin/one" "$lin/spread"
  python3 - "$lin" <<'PY'
import os, sys, random
base = sys.argv[1]
random.seed(1)
words = [b"alpha", b"beta", b"gamma", b"delta", b"keep", b"sake", b"disk", b"file"]
for i in range(9000):
    body = b" ".join(random.choice(words) for _ in range(150))
    open(os.path.join(base, "one", f"file{i:05d}.txt"), "wb").write(body)
    folder = os.path.join(base, "spread", f"d{i // 100:03d}")
    os.makedirs(folder, exist_ok=True)
    open(os.path.join(folder, f"file{i:05d}.txt"), "wb").write(body)
PY
  printf '%-8s%12s%12s%10s\n' layout keepsake "tar -x" ratio
  for layout in one spread; do
    : >"$work/k.txt"
    : >"$work/t.txt"
    for ((i = 0; i < reps; ++i)); do
      rm -rf "$work/archive" "$work/out"
      mkdir -p "$work/archive" "$work/out"
      "$keepsake" backup --quiet --overwrite --disks "$work/archive" --disk-size 2000M "$lin/$layout" >/dev/null
      run "$work/k.txt" "$keepsake" restore --quiet --overwrite --disks "$work/archive" --to "$work/out"
      tar -cf "$work/archive/a.tar" -C "$lin" "$layout"
      rm -rf "$work/out"
      mkdir -p "$work/out"
      run "$work/t.txt" tar -xf "$work/archive/a.tar" -C "$work/out"
    done
    k=$(median "$work/k.txt" | cut -d' ' -f1)
    t=$(median "$work/t.txt" | cut -d' ' -f1)
    printf '%-8s%12s%12s%10s\n' "$layout" "$k" "$t" "$(awk -v k="$k" -v t="$t" 'BEGIN { printf "%.2f", (t > 0 ? k / t : 0) }')"
    echo "$layout $k" >>"$work/linear.txt"
  done
  awk '{ t[$1] = $2 } END { if (t["spread"] > 0) printf "one folder / spread: %.2f\n", t["one"] / t["spread"] }' "$work/linear.txt"
  rm -rf "$lin" "$work/archive" "$work/out"
fi
