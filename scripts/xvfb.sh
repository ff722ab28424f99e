# Sourced: when no display is set, starts Xvfb, exports DISPLAY and stops that Xvfb (by its own
# process id) when the sourcing script exits. Xvfb picks a free display itself and reports it once
# it accepts connections (-displayfd), so parallel runs never race for one display number. When
# it does not come up, says so and returns 1. -noreset: by default the server resets whenever its
# last client leaves, and a test opening its window in that moment is refused ("Unable to create
# window!"), which happens between parallel tests. The screen is large enough for a window at twice
# the 800 x 600 screen: a scale that does not fit the display is lowered.
if [ -z "${DISPLAY:-}" ]; then
  drask_xvfb_number=$(mktemp)
  Xvfb -displayfd 3 -noreset -screen 0 1920x1440x24 -nolisten tcp 3> "$drask_xvfb_number" > /dev/null 2>&1 &
  drask_xvfb_pid=$!
  trap 'kill "$drask_xvfb_pid" 2>/dev/null; wait "$drask_xvfb_pid" 2>/dev/null || true; rm -f "$drask_xvfb_number"' EXIT
  for _ in $(seq 1 100); do
    # The number arrives as one line once the server is ready.
    if grep -q '^[0-9][0-9]*$' "$drask_xvfb_number" 2> /dev/null; then
      export DISPLAY=":$(cat "$drask_xvfb_number")"
      break
    fi
    kill -0 "$drask_xvfb_pid" 2> /dev/null || break
    sleep 0.1
  done
  if [ -z "${DISPLAY:-}" ]; then
    echo "xvfb.sh: Xvfb did not come up (it exited, or named no display within 10 seconds)" >&2
    return 1
  fi
fi
