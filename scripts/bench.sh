#!/usr/bin/env bash
# Builds benchmark program bench_NAME in a Release build (BUILD_DIR, default build-bench) and
# runs it; further arguments go to the program (e.g. --benchmark_filter=indexed).
#   scripts/bench.sh frame      runs bench_frame on the demo world and on generated worlds of
#                               about 250 thousand and 1 million triangles (tiled, and placed
#                               one by one: scattered), at the edge and the centre, in ROUNDS
#                               alternating rounds (default 3), each walk FRAMES frames long
#                               (default 620 on the demo world, 600 elsewhere); then compares
#                               the pictures of draw_less off and on at PICTURES frames of each
#                               walk (default 8, 0 skips it), and prints one table of medians
#                               (worlds are generated once under BUILD_DIR/worlds)
#   scripts/bench.sh world_load runs bench_world_load: New game to the first game frame and
#                               peak memory on the demo world and two 1 million triangle ones
#                               (tiled blocks, and floor chunks, pillars and crates placed one
#                               by one), F5 on the demo world
#   scripts/bench.sh sound      runs bench_sound: the demo world's frame with sound on against
#                               off, alternating pairs, the median of the per-pair ratios
#                               (ALSOFT_DRIVERS=null mixes without a sound card)
#   scripts/bench.sh light      bakes the demo world's lightmaps and those of the two 1 million
#                               triangle fields with drask-light on every core, default options
#                               and then --bounce, under GNU time, in ROUNDS rounds (default 1):
#                               wall time, CPU share, peak resident memory, surfaces and pages.
#                               Each bake runs on a copy of the world (BUILD_DIR/light), so the
#                               other benches never draw a bake; the fields get the bench's own
#                               light list (an ambient, a sun and 16 lamps over the field), the
#                               demo world the generator's when it writes one, otherwise the same;
#                               further arguments go to drask-light (e.g. --threads 1)
#   scripts/bench.sh lightmaps  runs bench_lightmaps on lit copies of the demo world and of the
#                               1 million triangle worlds (tiled and scattered), kept under
#                               BUILD_DIR/worlds/lightmaps-*: the generator's light list, or one
#                               the bench writes (an ambient, a sun and 36 lamps over the field),
#                               baked by drask-light, copied again when the world changed and
#                               baked again when the baker or the list did. For each (the demo
#                               world from its map's start, the big ones from their centre): the
#                               frame with video.lightmaps on against off in alternating pairs,
#                               the median of the per-pair ratios against 1.3x; New game to the
#                               first game frame and peak memory, on and off in pairs; one table
#                               at the end. Options go to every run (--pairs N, default 9;
#                               --frames N, default 300; --load-pairs N, default 5)
#   scripts/bench.sh all        frame, world_load, light, collision and scene_load, one after the
#                               other
# Needs a display for frame, sound, scene_load and lightmaps (source scripts/xvfb.sh first when
# headless).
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

median() { # the median of the numbers on standard input, one a line
  sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'
}

field() { # field NAME: the value of NAME=... on a bench_frame result line on standard input
  sed -n "s/^\(result\|pictures\) .*\b$1=\([^ ]*\).*/\2/p" | tail -n 1
}

run_frame() {
  cmake --build "$build_dir" --target bench_frame drask drask-mkworld -j"$(nproc)"
  local worlds=$build_dir/worlds drask=$build_dir/app/drask bench=$build_dir/bench/bench_frame
  local rounds=${ROUNDS:-3} pictures=${PICTURES:-8}
  world "$worlds/demo"
  world "$worlds/250k" --size 250000
  world "$worlds/1m" --size 1000000
  world "$worlds/1m-scattered" --size 1000000 --scattered
  # Every world and view, as "world view frames": the demo world from its map's start.
  local runs=("demo map ${FRAMES:-620}")
  for w in 250k 1m 1m-scattered; do
    runs+=("$w edge ${FRAMES:-600}" "$w centre ${FRAMES:-600}")
  done
  local results out w view frames demo_run demo_frames=${FRAMES:-620} last_demo engine
  results=$(mktemp -d)
  # Rounds alternate the worlds, so a slow spell of the shared machine falls on all of them. The
  # demo world is run again just before each centre view, and the centre's ratio to the demo is
  # taken against that run: the machine's speed drifts by half over the minutes of one round.
  for ((round = 1; round <= rounds; round++)); do
    for run in "${runs[@]}"; do
      read -r w view frames <<< "$run"
      if [ "$view" = centre ]; then
        echo "== round $round of $rounds: demo, start map (before $w centre)"
        demo_run=$("$bench" "$drask" "$worlds/demo" --start map --frames "$demo_frames" "$@")
        echo "$demo_run"
        last_demo=$(echo "$demo_run" | field engine_ms)
        echo "$last_demo" >> "$results/demo-map.engine"
        echo "$demo_run" | field floor_ms >> "$results/demo-map.floor"
      fi
      echo "== round $round of $rounds: $w, start $view"
      out=$("$bench" "$drask" "$worlds/$w" --start "$view" --frames "$frames" "$@")
      echo "$out"
      engine=$(echo "$out" | field engine_ms)
      echo "$engine" >> "$results/$w-$view.engine"
      echo "$out" | field floor_ms >> "$results/$w-$view.floor"
      if [ "$view" = centre ]; then
        awk -v e="$engine" -v d="$last_demo" 'BEGIN { print e / d }' >> "$results/$w-$view.ratio"
      fi
    done
  done
  local failed=0
  if [ "$pictures" -gt 0 ]; then
    for run in "${runs[@]}"; do
      read -r w view frames <<< "$run"
      echo "== pictures: $w, start $view"
      # A check that fails still reaches the summary; the script fails at the end.
      out=$("$bench" "$drask" "$worlds/$w" --start "$view" --frames "$frames" --compare-pictures "$pictures") ||
        failed=1
      echo "$out"
      echo "$out" | grep '^pictures ' > "$results/$w-$view.pictures" || true
    done
  fi

  local floor ratios
  echo
  echo "frame: medians of $rounds round(s), ms/frame; centre/demo: the median over the rounds of the"
  echo "centre's frame over the demo world's, run just before it (each round's ratios in brackets)"
  printf '%-14s %-7s %10s %10s %13s %12s\n' world view engine floor engine/floor centre/demo
  for run in "${runs[@]}"; do
    read -r w view frames <<< "$run"
    engine=$(median < "$results/$w-$view.engine")
    floor=$(median < "$results/$w-$view.floor")
    ratios=""
    if [ "$view" = centre ]; then
      ratios="$(median < "$results/$w-$view.ratio" | awk '{ printf "%.2f", $1 }') ($(awk '{ printf "%s%.2f", (NR > 1 ? " " : ""), $1 }' "$results/$w-$view.ratio"))"
    fi
    printf '%-14s %-7s %10.3f %10.3f %13.2f   %s\n' "$w" "$view" "$engine" "$floor" \
      "$(awk -v e="$engine" -v f="$floor" 'BEGIN { print e / f }')" "$ratios"
  done
  if [ "$pictures" -gt 0 ]; then
    echo
    echo "pictures: draw_less off against on at $pictures frames of each walk (a pixel differs when a"
    echo "channel differs by more than 24 of 255; a picture fails above 0.5 % of its pixels; off a seam:"
    echo "differing pixels whose colour is not beside them in the full draw, and their largest difference)"
    printf '%-14s %-7s %14s %8s %12s %9s %8s %7s\n' world view 'worst differ' largest 'worst frame' \
      'off seam' largest result
    local line
    for run in "${runs[@]}"; do
      read -r w view frames <<< "$run"
      line=$(cat "$results/$w-$view.pictures")
      if [ -z "$line" ]; then
        printf '%-14s %-7s %s\n' "$w" "$view" "no result (the check did not run through)"
        continue
      fi
      printf '%-14s %-7s %12s %% %8s %12s %9s %8s %7s\n' "$w" "$view" "$(echo "$line" | field worst_percent)" \
        "$(echo "$line" | field largest)" "$(echo "$line" | field worst_frame)" \
        "$(echo "$line" | field off_seam)" "$(echo "$line" | field largest_off_seam)" \
        "$([ "$(echo "$line" | field ok)" = 1 ] && echo pass || echo FAIL)"
    done
  fi
  rm -rf "$results"
  return "$failed"
}

run_world_load() {
  cmake --build "$build_dir" --target bench_world_load drask drask-mkworld -j"$(nproc)"
  local worlds=$build_dir/worlds
  world "$worlds/demo"
  world "$worlds/1m" --size 1000000
  world "$worlds/1m-scattered" --size 1000000 --scattered
  "$build_dir/bench/bench_world_load" "$build_dir/app/drask" "$worlds/demo" "$worlds/1m" "$worlds/1m-scattered" "$@"
}

light_list() { # light_list HALF: an ambient, a sun, and 4 x 4 lamps over a field of -HALF..HALF
  echo "# scripts/bench.sh light: an ambient, a low sun and 16 lamps over the field"
  echo "ambient 0.12 0.12 0.15"
  echo "sun 0.4 -0.8 0.3 1 0.9 0.75 0.8"
  # At a quarter and three quarters of each half: block corners of the tiled field, the clear
  # middle of the scattered field's chunks. 14 units up clears the demo world's platform.
  local x z
  for x in -0.75 -0.25 0.25 0.75; do
    for z in -0.75 -0.25 0.25 0.75; do
      awk -v h="$1" -v x="$x" -v z="$z" 'BEGIN { printf "light %g 14 %g 1 0.8 0.6 4 32\n", h * x, h * z }'
    done
  done
}

seconds() { # seconds H:MM:SS.ss|M:SS.ss: GNU time's elapsed wall clock in seconds
  awk -F: '{ s = 0; for (i = 1; i <= NF; ++i) s = s * 60 + $i; printf "%.1f", s }' <<< "$1"
}

run_light() {
  cmake --build "$build_dir" --target drask-light drask-mkworld -j"$(nproc)"
  if [ ! -x /usr/bin/time ] || ! /usr/bin/time -v true > /dev/null 2>&1; then
    echo "bench light: needs GNU time as /usr/bin/time (scripts/install-deps.sh installs it)" >&2
    return 1
  fi
  local worlds=$build_dir/worlds bakes=$build_dir/light light=$build_dir/tools/drask-light
  local rounds=${ROUNDS:-1}
  world "$worlds/demo"
  world "$worlds/1m" --size 1000000
  world "$worlds/1m-scattered" --size 1000000 --scattered
  # The fields span -672..672 (tiled) and -640..640 (scattered), the demo arena -96..96.
  local entry w half lists=()
  for entry in "demo 96" "1m 640" "1m-scattered 640"; do
    read -r w half <<< "$entry"
    rm -rf "${bakes:?}/$w"
    mkdir -p "$bakes"
    cp -a "$worlds/$w" "$bakes/$w"
    if [ "$w" = demo ] && [ -f "$bakes/$w/Sys/Saves/Lights.drasklit" ]; then
      lists+=("$w: the generator's light list")
    else
      light_list "$half" > "$bakes/$w/Sys/Saves/Lights.drasklit"
      lists+=("$w: the bench's light list")
    fi
  done
  local results out timing status bounce wall cpu rss options
  results=$(mktemp -d)
  for ((round = 1; round <= rounds; round++)); do
    for w in demo 1m 1m-scattered; do
      for bounce in off on; do
        echo "== round $round of $rounds: $w, bounce $bounce"
        options=("$@")
        if [ "$bounce" = on ]; then options+=(--bounce); fi
        status=0
        out=$(/usr/bin/time -v -o "$results/time" "$light" "${options[@]}" "$bakes/$w" 2> "$results/stderr") ||
          status=$?
        if [ "$status" -ne 0 ]; then
          cat "$results/stderr" >&2
          echo "bench light: drask-light failed on $w (exit status $status)" >&2
          rm -rf "$results"
          return 1
        fi
        echo "$out"
        timing=$(cat "$results/time")
        wall=$(seconds "$(sed -n 's/.*Elapsed (wall clock) time.*: //p' <<< "$timing")")
        cpu=$(sed -n 's/.*Percent of CPU this job got: \([0-9]*\)%.*/\1/p' <<< "$timing")
        rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' <<< "$timing")
        echo "wall $wall s, CPU $cpu %, peak $((rss / 1024)) MB"
        echo "$wall" >> "$results/$w-$bounce.wall"
        echo "$cpu" >> "$results/$w-$bounce.cpu"
        echo "$rss" >> "$results/$w-$bounce.rss"
        # "drask-light: baked N surfaces into P pages in S s"
        echo "$out" | awk '/ baked / { print $3, $6 }' > "$results/$w-$bounce.counts"
      done
    done
  done

  echo
  printf '%s\n' "${lists[@]}"
  echo "light: drask-light on $(nproc) core(s), $rounds round(s): the median wall time, the CPU it got"
  echo "(100 % a core; under $(($(nproc) * 100)) %, the machine was busy or part of the bake ran on one"
  echo "thread) and the largest peak resident memory; the goal for the 1M fields: at most 600 s, 2048 MB"
  printf '%-14s %-7s %9s %6s %9s %9s %6s %5s\n' world bounce 'wall s' 'cpu %' 'peak MB' surfaces pages goal
  local failed=0 goal surfaces pages
  for w in demo 1m 1m-scattered; do
    for bounce in off on; do
      wall=$(median < "$results/$w-$bounce.wall")
      rss=$(sort -g "$results/$w-$bounce.rss" | tail -n 1)
      read -r surfaces pages < "$results/$w-$bounce.counts"
      goal=-
      if [ "$w" != demo ]; then
        if awk -v s="$wall" -v k="$rss" 'BEGIN { exit !(s <= 600 && k <= 2048 * 1024) }'; then
          goal=met
        else
          goal=MISSED
          failed=1
        fi
      fi
      printf '%-14s %-7s %9.1f %6s %9d %9s %6s %5s\n' "$w" "$bounce" "$wall" \
        "$(median < "$results/$w-$bounce.cpu")" $((rss / 1024)) "$surfaces" "$pages" "$goal"
    done
  done
  rm -rf "$results"
  return "$failed"
}

run_sound() {
  cmake --build "$build_dir" --target bench_sound drask drask-mkworld -j"$(nproc)"
  world "$build_dir/worlds/demo"
  "$build_dir/bench/bench_sound" "$build_dir/app/drask" "$build_dir/worlds/demo" "$@"
}

lit_world() { # lit_world SOURCE DEST: a copy of game folder SOURCE, lit and baked
  # The generator's own light list when it wrote one, otherwise bench_lightmaps writes one for
  # measuring. The copy is made again when its world changed, and baked again when the baker or
  # the list did.
  local source=$1 dest=$2 world_stamp bake_stamp
  world_stamp="$(cat "$source/.drask-mkworld") $(cat "$source/.size")"
  if [ ! -f "$dest/.lit-world" ] || [ "$(cat "$dest/.lit-world")" != "$world_stamp" ]; then
    rm -rf "$dest"
    cp -a "$source" "$dest"
    echo "$world_stamp" > "$dest/.lit-world"
  fi
  if [ ! -f "$source/Sys/Saves/Lights.drasklit" ]; then
    "$build_dir/bench/bench_lightmaps" --write-lights "$dest"
  fi
  bake_stamp="$(sha256sum < "$build_dir/tools/drask-light" | cut -c1-16)"
  bake_stamp+=" $(sha256sum < "$dest/Sys/Saves/Lights.drasklit" | cut -c1-16)"
  if [ "$(cat "$dest/.lit-bake" 2> /dev/null)" != "$bake_stamp" ]; then
    "$build_dir/tools/drask-light" "$dest"
    echo "$bake_stamp" > "$dest/.lit-bake"
  fi
}

run_lightmaps() {
  cmake --build "$build_dir" --target bench_lightmaps drask drask-mkworld drask-light -j"$(nproc)"
  local worlds=$build_dir/worlds bench=$build_dir/bench/bench_lightmaps
  world "$worlds/demo"
  world "$worlds/1m" --size 1000000
  world "$worlds/1m-scattered" --size 1000000 --scattered
  # Every world and view, as "world view": the demo world from its map's start, the big ones
  # from their centre, as the frame mode's.
  local runs=("demo map" "1m centre" "1m-scattered centre") results w view failed=0
  for run in "${runs[@]}"; do
    read -r w view <<< "$run"
    lit_world "$worlds/$w" "$worlds/lightmaps-$w"
  done
  results=$(mktemp -d)
  for run in "${runs[@]}"; do
    read -r w view <<< "$run"
    echo "== $w, start $view"
    # A world that fails still reaches the summary; the script fails at the end.
    "$bench" "$build_dir/app/drask" "$worlds/lightmaps-$w" --start "$view" "$@" | tee "$results/$w" ||
      failed=1
  done
  echo
  echo "lightmaps: on against off, medians of per-pair figures (frame: wall-time ratio on/off with its"
  echo "95 % bounds, the CPU-time ratios of the whole process and of its main thread; load: New game to"
  echo "the first game frame in ms, and peak RSS in MB)"
  printf '%-14s %-7s %6s %14s %6s %6s %8s %6s %6s %8s %6s %6s\n' world view frame bounds cpu main \
    'load on' off added 'peak on' off added
  local line
  for run in "${runs[@]}"; do
    read -r w view <<< "$run"
    line=$(grep '^result ' "$results/$w" || true)
    if [ -z "$line" ]; then
      printf '%-14s %-7s %s\n' "$w" "$view" "no result (the bench did not run through)"
      continue
    fi
    printf '%-14s %-7s %6s %14s %6s %6s %8s %6s %6s %8s %6s %6s\n' "$w" "$view" \
      "$(echo "$line" | field frame_ratio)" \
      "$(echo "$line" | field frame_low) to $(echo "$line" | field frame_high)" \
      "$(echo "$line" | field cpu_ratio)" "$(echo "$line" | field main_ratio)" \
      "$(echo "$line" | field load_on_ms)" "$(echo "$line" | field load_off_ms)" \
      "$(echo "$line" | field load_added_ms)" "$(echo "$line" | field peak_on_mb)" \
      "$(echo "$line" | field peak_off_mb)" "$(echo "$line" | field peak_added_mb)"
  done
  rm -rf "$results"
  return "$failed"
}

case $name in
  frame) run_frame "$@" ;;
  lightmaps) run_lightmaps "$@" ;;
  sound) run_sound "$@" ;;
  world_load) run_world_load "$@" ;;
  light) run_light "$@" ;;
  all)
    run_frame
    run_world_load
    run_light
    "$0" collision
    "$0" scene_load
    ;;
  *)
    cmake --build "$build_dir" --target "bench_$name" -j"$(nproc)"
    "$build_dir/bench/bench_$name" "$@"
    ;;
esac
