#!/usr/bin/env bash
# Runs every fuzz target for a short while (SECONDS each, default 10): a smoke run for CI.
# A crash, hang, leak or sanitizer report fails it.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
log=$(mktemp)
trap 'rm -f "$log"' EXIT
for seeds in fuzz/corpus/*/; do
  target=$(basename "$seeds")
  echo "fuzz-smoke: $target for $seconds s"
  if ! scripts/fuzz.sh "$target" "$seconds" > "$log" 2>&1; then
    tail -n 60 "$log"
    echo "fuzz-smoke: $target failed" >&2
    exit 1
  fi
  grep -E 'stat::number_of_executed_units' "$log" || true
done
