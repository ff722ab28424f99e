#!/usr/bin/env bash
# Soak run: the engine on the demo world for many frames at a fixed frame time, entering the game
# and walking, running, jumping and looking around, with the resident memory sampled as it goes.
# Fails when memory keeps growing after the warm-up. Not part of CI (it takes a long while).
#   scripts/soak.sh [FRAMES] [SAMPLE_EVERY]     defaults: 100000 frames, a sample every 5000
# BUILD_DIR picks the build folder (default build); the engine and drask-mkworld must be built.
set -euo pipefail
cd "$(dirname "$0")/.."
frames=${1:-100000}
every=${2:-5000}
build=${BUILD_DIR:-build}
drask=$build/app/drask
mkworld=$build/tools/drask-mkworld
[ -x "$drask" ] && [ -x "$mkworld" ] || { echo "soak: build drask and drask-mkworld in $build first" >&2; exit 2; }
source scripts/xvfb.sh

work=$(mktemp -d)
trap 'rm -rf "$work"; [ -n "${drask_xvfb_pid:-}" ] && kill "$drask_xvfb_pid" 2>/dev/null || true' EXIT
"$mkworld" "$work/world"

# New game, then a 400-frame round repeated: run forward with jumps, strafe, turn, walk back.
{
  echo "1 mousemove 400 345"
  echo "2 buttondown left"
  echo "3 buttonup left"
  echo "3 mousemove 400 300"
  for ((base = 10; base + 400 < frames; base += 400)); do
    echo "$base keydown shift"
    echo "$base keydown w"
    echo "$((base + 40)) keydown space"
    echo "$((base + 41)) keyup space"
    echo "$((base + 100)) keyup w"
    echo "$((base + 100)) keyup shift"
    echo "$((base + 110)) keydown a"
    echo "$((base + 160)) keyup a"
    echo "$((base + 170)) mousemove 460 300"
    echo "$((base + 171)) mousemove 400 300"
    echo "$((base + 180)) keydown s"
    echo "$((base + 280)) keyup s"
    echo "$((base + 290)) keydown d"
    echo "$((base + 340)) keyup d"
    echo "$((base + 350)) keydown space"
    echo "$((base + 351)) keyup space"
    echo "$((base + 370)) mousemove 340 300"
    echo "$((base + 371)) mousemove 400 300"
  done
} > "$work/soak.txt"

"$drask" --data "$work/world" --no-dialogs --fixed-frame-time 16 --frames "$frames" \
  --script "$work/soak.txt" --trace "$work/trace.csv" --timedemo > "$work/out.txt" 2> "$work/err.txt" &
pid=$!

echo "frame rss_kb"
samples=()
next=$every
while kill -0 "$pid" 2>/dev/null; do
  last=$(tail -n 2 "$work/trace.csv" 2>/dev/null | head -n 1 | cut -d, -f1 || true)
  if [[ "$last" =~ ^[0-9]+$ ]] && [ "$last" -ge "$next" ]; then
    rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status" 2>/dev/null || true)
    if [ -n "$rss" ]; then
      echo "$last $rss"
      samples+=("$rss")
    fi
    next=$(( (last / every + 1) * every ))
  fi
  sleep 0.5
done
status=0
wait "$pid" || status=$?
cat "$work/out.txt"
if [ "$status" -ne 0 ]; then
  echo "soak: the engine ended with status $status" >&2
  cat "$work/err.txt" >&2
  exit 1
fi
# Warm-up: the first fifth of the samples. After it, the resident size may wobble by a page or
# two of allocator slack but must not climb.
n=${#samples[@]}
if [ "$n" -lt 3 ]; then
  echo "soak: too few samples ($n) to judge" >&2
  exit 1
fi
warm=$(( n / 5 ))
baseline=${samples[$warm]}
peak=$baseline
for ((i = warm; i < n; i++)); do [ "${samples[$i]}" -gt "$peak" ] && peak=${samples[$i]}; done
growth=$(( peak - baseline ))
echo "after warm-up: baseline ${baseline} kB, peak ${peak} kB, growth ${growth} kB"
if [ "$growth" -gt 1024 ]; then
  echo "soak: resident memory grew by ${growth} kB after the warm-up" >&2
  exit 1
fi
