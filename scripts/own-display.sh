#!/usr/bin/env bash
# Runs a command on an X server of its own, so nothing else (another test, a person at a mouse)
# can move its pointer or take its focus: scripts/own-display.sh COMMAND ARGS...
set -euo pipefail
unset DISPLAY
source "$(dirname "$0")/xvfb.sh"
"$@"
