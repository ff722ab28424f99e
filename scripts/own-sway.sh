#!/usr/bin/env bash
# Runs a command beside a Wayland compositor of its own: scripts/own-sway.sh COMMAND ARGS...
# sway, headless and drawing in software, as the unprivileged user nobody (sway refuses to run as
# root; no new user is needed). Its runtime folder is a fresh temporary one; the command gets
# WAYLAND_DISPLAY, XDG_RUNTIME_DIR and SWAYSOCK (for swaymsg). sway is stopped by its process id
# afterwards, and the command's status is this script's.
set -euo pipefail
runtime=$(mktemp -d)
sway_pid=
cleanup() {
  if [ -n "$sway_pid" ]; then
    kill "$sway_pid" 2> /dev/null || true
    wait "$sway_pid" 2> /dev/null || true
  fi
  rm -rf "$runtime"
}
trap cleanup EXIT
# The compositor reads its configuration and makes its sockets in the runtime folder.
cat > "$runtime/config" << 'CONFIG'
xwayland disable
output HEADLESS-1 resolution 1920x1440
# Windows keep the size they ask for, as on a floating desktop, so pictures compare with X11's.
for_window [title=".*"] floating enable
default_border none
default_floating_border none
CONFIG
chmod 0644 "$runtime/config"
chmod 0700 "$runtime"
chown 65534:65534 "$runtime"
if ! setpriv --reuid=65534 --regid=65534 --clear-groups test -w "$runtime"; then
  echo "own-sway.sh: the user nobody cannot reach $runtime (every folder above it needs search permission for others)" >&2
  exit 1
fi
env -i PATH="$PATH" HOME="$runtime" XDG_RUNTIME_DIR="$runtime" WLR_BACKENDS=headless WLR_RENDERER=pixman \
  WLR_LIBINPUT_NO_DEVICES=1 setpriv --reuid=65534 --regid=65534 --clear-groups \
  sway --config "$runtime/config" > "$runtime/sway.log" 2>&1 &
sway_pid=$!
socket=
for _ in $(seq 1 300); do
  for candidate in "$runtime"/wayland-*; do
    case "$candidate" in *.lock | *'*'*) ;; *) [ -S "$candidate" ] && socket=$(basename "$candidate") ;; esac
  done
  ipc=$(ls "$runtime"/sway-ipc.*.sock 2> /dev/null | head -n 1 || true)
  [ -n "$socket" ] && [ -n "$ipc" ] && break
  if ! kill -0 "$sway_pid" 2> /dev/null; then break; fi
  sleep 0.1
done
if [ -z "$socket" ] || [ -z "$ipc" ]; then
  echo "own-sway.sh: sway did not come up within 30 seconds:" >&2
  cat "$runtime/sway.log" >&2
  exit 1
fi
export WAYLAND_DISPLAY="$socket" XDG_RUNTIME_DIR="$runtime" SWAYSOCK="$ipc"
status=0
"$@" || status=$?
exit "$status"
