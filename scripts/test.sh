#!/usr/bin/env bash
# Builds and runs every test. Starts its own Xvfb when no display is set.
# BUILD_DIR picks the build folder; SANITIZE=1 builds with address and undefined-behaviour checks.
set -euo pipefail
cd "$(dirname "$0")/.."
extra=(-DDRASK_TESTS=ON)
if [ "${SANITIZE:-0}" = "1" ]; then extra+=(-DDRASK_SANITIZE=ON -DDRASK_BENCH=OFF); fi
scripts/build.sh "${extra[@]}"
source scripts/xvfb.sh
export DRASK_NO_DIALOGS=1
# The engines the tests start play to the audio library's silent null device: never through the
# machine's speakers, and the same with or without a sound card. The no-device test names a back
# end of its own.
export ALSOFT_DRIVERS=${ALSOFT_DRIVERS:-null}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan.supp:print_suppressions=0}
# Everything the tests write to a temporary folder goes into one folder of this run, removed after
# it, so runs leave nothing behind in /tmp (test frameworks and our programs honour TMPDIR).
TMPDIR=$(mktemp -d -t drask-tests-XXXXXX)
# The Wayland tests' compositor runs as the unprivileged user nobody and keeps its runtime folder in
# here: others may pass through (not list) this folder.
chmod 711 "$TMPDIR"
export TMPDIR
cd "${BUILD_DIR:-build}"
status=0
log="$TMPDIR/ctest.log"
ctest --output-on-failure --no-tests=error -j"$(nproc)" --timeout 600 2>&1 | tee "$log" || status=$?
# LeakSanitizer's own stop-the-world tracer now and then crashes at a process's exit ("Tracer
# caught signal 11 ... LeakSanitizer has encountered a fatal error") after every test in it has
# passed: no leak report, a fault of the tool. When every failure of the run is one of those, the
# failed tests run once more; any other failure stands as it is.
if [ "$status" -ne 0 ]; then
  failed=$(sed -n 's/.*tests passed, \([0-9]*\) tests failed out of.*/\1/p' "$log" | tail -n 1)
  crashes=$(grep -c "LeakSanitizer has encountered a fatal error" "$log" || true)
  if [ -n "$failed" ] && [ "$failed" -gt 0 ] && [ "$crashes" -ge "$failed" ]; then
    echo "test: $failed test(s) failed only by LeakSanitizer's tracer crashing at exit; running them once more"
    status=0
    ctest --output-on-failure --rerun-failed --timeout 600 || status=$?
  fi
fi
rm -rf "$TMPDIR"
exit "$status"
