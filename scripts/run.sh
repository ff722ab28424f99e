#!/usr/bin/env bash
# Builds the engine and starts it in its game folder. Arguments go to drask.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh -DDRASK_TESTS=OFF -DDRASK_BENCH=OFF
mkdir -p game
cd game
exec ../build/app/drask "$@"
