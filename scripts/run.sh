#!/usr/bin/env bash
# Builds the engine and its tools, brings the demo world in game/ up to date (scripts/demo-world.sh:
# written when missing or made by another version of the generator, and a game/ that was changed
# is first kept as game.old-N/), and starts the engine there. Arguments go to drask.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build}
scripts/build.sh -DDRASK_TESTS=OFF -DDRASK_BENCH=OFF
scripts/demo-world.sh "$build_dir/tools/drask-mkworld" game
cd game
exec "../$build_dir/app/drask" "$@"
