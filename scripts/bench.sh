#!/usr/bin/env bash
# Builds benchmark program bench_NAME in a Release build (BUILD_DIR, default build-bench) and
# runs it; further arguments go to the program (e.g. --benchmark_filter=indexed).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -lt 1 ]; then
  echo "usage: scripts/bench.sh NAME [benchmark options]   (runs bench/bench_NAME)" >&2
  exit 2
fi
name=$1
shift
build_dir=${BUILD_DIR:-build-bench}
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DDRASK_BENCH=ON -DDRASK_TESTS=OFF > /dev/null
cmake --build "$build_dir" --target "bench_$name" -j"$(nproc)"
"$build_dir/bench/bench_$name" "$@"
