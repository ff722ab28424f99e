#!/usr/bin/env bash
# Builds the engine and its tools, writes the demo world into game/ when it is missing or was
# made by another version of the generator, and starts the engine there. Arguments go to drask.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build}
scripts/build.sh -DDRASK_TESTS=OFF -DDRASK_BENCH=OFF
mkworld="$build_dir/tools/drask-mkworld"
wanted=$("$mkworld" --version)
if [ ! -f game/.drask-mkworld ] || [ "$(cat game/.drask-mkworld)" != "$wanted" ]; then
  echo "run: writing the demo world into game/ ($wanted)"
  "$mkworld" game
fi
cd game
exec "../$build_dir/app/drask" "$@"
