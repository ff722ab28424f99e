#!/usr/bin/env bash
# Builds and runs one libFuzzer target: scripts/fuzz.sh TARGET SECONDS
# TARGET is a fuzz target (fuzz_tga_decode, fuzz_texture_list, ...); its seeds are
# fuzz/corpus/TARGET. New inputs go to a scratch corpus in the build folder, never into the
# repository; a crash is saved there as crash-* and fails the run.
# BUILD_DIR picks the build folder (default build-fuzz); clang 14 is required.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -ne 2 ]; then
  echo "usage: scripts/fuzz.sh TARGET SECONDS" >&2
  exit 2
fi
target=$1
seconds=$2
build_dir=${BUILD_DIR:-build-fuzz}
seeds=fuzz/corpus/$target
if [ ! -d "$seeds" ]; then
  echo "no seed corpus at $seeds" >&2
  exit 2
fi
CC=${CC:-clang-14} CXX=${CXX:-clang++-14} cmake -S . -B "$build_dir" -DDRASK_FUZZ=ON -DDRASK_TESTS=OFF \
  -DDRASK_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build "$build_dir" --target "$target" -j"$(nproc)"
work=$build_dir/fuzz-work/$target
mkdir -p "$work/corpus"
binary=$(find "$build_dir" -type f -name "$target" -perm -u+x | head -n 1)
cd "$work"
# -timeout: one input running this long counts as a hang; -rss_limit_mb: as a leak of memory.
"$OLDPWD/$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  corpus "$OLDPWD/$seeds"
