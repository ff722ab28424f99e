#!/usr/bin/env bash
# Fails when a C++ file differs from what the committed .clang-format makes of it.
set -euo pipefail
cd "$(dirname "$0")/.."
formatter=${CLANG_FORMAT:-clang-format}
git ls-files -- '*.cpp' '*.h' | xargs "$formatter" --dry-run --Werror
echo "check-format: clean"
