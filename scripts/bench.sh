#!/usr/bin/env bash
# Builds benchmark program bench_NAME in a Release build (BUILD_DIR, default build-bench) and
# runs it; further arguments go to the program (e.g. --benchmark_filter=indexed).
#   scripts/bench.sh frame      runs bench_frame on the demo world and on generated worlds of
#                               about 250 thousand and 1 million triangles, at the edge and the
#                               centre (worlds are generated once under BUILD_DIR/worlds)
#   scripts/bench.sh world_load runs bench_world_load: New game to the first game frame and
#                               peak memory on the demo world and two 1 million triangle ones
#                               (tiled blocks, and floor chunks, pillars and crates placed one
#                               by one), F5 on the demo world
#   scripts/bench.sh sound      runs bench_sound: the demo world's frame with sound on against
#                               off, alternating pairs, the median of the per-pair ratios
#                               (ALSOFT_DRIVERS=null mixes without a sound card)
#   scripts/bench.sh all        frame, world_load, collision and scene_load, one after the other
# Needs a display for frame, sound and scene_load (source scripts/xvfb.sh first when headless).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -lt 1 ]; then
  echo "usage: scripts/bench.sh NAME|all [benchmark options]   (runs bench/bench_NAME)" >&2
  exit 2
fi
name=$1
shift
build_dir=${BUILD_DIR:-build-bench}
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DDRASK_BENCH=ON -DDRASK_TESTS=OFF > /dev/null

world() { # world DIR [--size N]: generates a game folder unless a current one is there
  local dir=$1
  shift
  local stamp
  stamp=$("$build_dir/tools/drask-mkworld" --version)
  if [ ! -f "$dir/.drask-mkworld" ] || [ "$(cat "$dir/.drask-mkworld")" != "$stamp" ] ||
     [ "$(cat "$dir/.size" 2>/dev/null)" != "${*:-demo}" ]; then
    rm -rf "$dir"
    "$build_dir/tools/drask-mkworld" "$@" "$dir"
    echo "${*:-demo}" > "$dir/.size"
  fi
}

run_frame() {
  cmake --build "$build_dir" --target bench_frame drask drask-mkworld -j"$(nproc)"
  local worlds=$build_dir/worlds drask=$build_dir/app/drask
  world "$worlds/demo"
  world "$worlds/250k" --size 250000
  world "$worlds/1m" --size 1000000
  "$build_dir/bench/bench_frame" "$drask" "$worlds/demo" --frames 620 "$@"
  for w in 250k 1m; do
    for start in edge centre; do
      "$build_dir/bench/bench_frame" "$drask" "$worlds/$w" --start "$start" --frames 600 "$@"
    done
  done
}

run_world_load() {
  cmake --build "$build_dir" --target bench_world_load drask drask-mkworld -j"$(nproc)"
  local worlds=$build_dir/worlds
  world "$worlds/demo"
  world "$worlds/1m" --size 1000000
  world "$worlds/1m-scattered" --size 1000000 --scattered
  "$build_dir/bench/bench_world_load" "$build_dir/app/drask" "$worlds/demo" "$worlds/1m" "$worlds/1m-scattered" "$@"
}

run_sound() {
  cmake --build "$build_dir" --target bench_sound drask drask-mkworld -j"$(nproc)"
  world "$build_dir/worlds/demo"
  "$build_dir/bench/bench_sound" "$build_dir/app/drask" "$build_dir/worlds/demo" "$@"
}

case $name in
  frame) run_frame "$@" ;;
  sound) run_sound "$@" ;;
  world_load) run_world_load "$@" ;;
  all)
    run_frame
    run_world_load
    "$0" collision
    "$0" scene_load
    ;;
  *)
    cmake --build "$build_dir" --target "bench_$name" -j"$(nproc)"
    "$build_dir/bench/bench_$name" "$@"
    ;;
esac
