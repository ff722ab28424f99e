#!/usr/bin/env bash
# Rewrites the generated seed corpora (image formats and whole scenes) under fuzz/corpus from
# fuzz/MakeSeeds.cpp, using the build in BUILD_DIR (default build). Commit what changes.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build}
cmake --build "$build_dir" --target make_fuzz_seeds > /dev/null
"$build_dir/fuzz/make_fuzz_seeds" fuzz/corpus
