# Sourced: starts Xvfb on a free display when none is set, and stops it (by its own process id)
# when the sourcing script exits.
if [ -z "${DISPLAY:-}" ]; then
  for n in $(seq 90 140); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
      Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp > /dev/null 2>&1 &
      drask_xvfb_pid=$!
      trap 'kill "$drask_xvfb_pid" 2>/dev/null; wait "$drask_xvfb_pid" 2>/dev/null || true' EXIT
      export DISPLAY=":$n"
      for _ in $(seq 1 50); do
        [ -e "/tmp/.X11-unix/X$n" ] && break
        sleep 0.1
      done
      break
    fi
  done
fi
