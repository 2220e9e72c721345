#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests, the benchmarks and the fuzzers use,
# when any is missing. Safe to run again: it does nothing when all are there.
set -euo pipefail
packages=(cmake g++ make libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev
          liblz4-dev liblzf-dev liblzo2-dev zlib1g-dev mtools dosfstools dosbox
          clang libclang-rt-14-dev python3 tar dpkg-dev util-linux mount groff-base
          zip unzip lz4 zstd pigz strace time)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
if ! $sudo apt-get install -y --no-install-recommends "${missing[@]}" </dev/null; then
  $sudo apt-get update </dev/null
  $sudo apt-get install -y --no-install-recommends "${missing[@]}" </dev/null
fi
