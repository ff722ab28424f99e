#!/usr/bin/env bash
# Keeps GAMEDIR holding the demo world of the generator MKWORLD_BINARY (what scripts/run.sh plays).
#   scripts/demo-world.sh MKWORLD_BINARY GAMEDIR
# A current world (its stamp names this generator's version) is left as it is, edits and all.
# Otherwise a missing or empty GAMEDIR is simply written. An older world is replaced only when its
# manifest proves it untouched: every listed file has its listed bytes and nothing was added.
# Anything else (a changed, added or removed file, no manifest) may be a person's work: that folder
# is moved aside whole as GAMEDIR.old-N, the first free N from 1, and the world written afresh.
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: scripts/demo-world.sh MKWORLD_BINARY GAMEDIR" >&2
  exit 2
fi
mkworld=$1
game=$2
# "game/" and "game" are the same folder; the aside name is built on the bare one.
while [ "${game%/}" != "$game" ] && [ "${game%/}" != "" ]; do game=${game%/}; done
stamp=.drask-mkworld
manifest=.drask-mkworld-manifest
# File names compare and sort byte by byte, whatever the person's locale.
export LC_ALL=C

if [ ! -x "$mkworld" ]; then
  echo "run: no generator at $mkworld; build drask-mkworld first" >&2
  exit 1
fi
wanted=$("$mkworld" --version)

# True when the folder holds exactly what its manifest lists, byte for byte: no file changed,
# none missing, and nothing else besides the stamp and the manifest, not even an empty folder.
untouched() {
  local dir=$1
  [ -d "$dir" ] && [ ! -L "$dir" ] && [ -f "$dir/$manifest" ] || return 1
  (cd "$dir" && sha256sum --quiet --strict -c "$manifest") > /dev/null 2>&1 || return 1
  local listed present
  # Each listed file and every folder above it; "HASH  NAME" puts the name from column 67.
  listed=$(cut -c67- "$dir/$manifest" |
    awk '{ print; p = $0; while (sub(/\/[^\/]*$/, "", p)) print p }' | sort -u)
  present=$(cd "$dir" && find . -mindepth 1 ! -path "./$stamp" ! -path "./$manifest" | sed 's|^\./||' | sort)
  [ "$listed" = "$present" ]
}

if [ -f "$game/$stamp" ] && [ "$(cat "$game/$stamp")" = "$wanted" ]; then
  exit 0
fi
if [ -e "$game" ] || [ -L "$game" ]; then
  if [ -d "$game" ] && [ ! -L "$game" ] && [ -z "$(ls -A "$game")" ]; then
    echo "run: writing the demo world into the empty $game/ ($wanted)"
  elif untouched "$game"; then
    echo "run: $game/ was made by another version of the generator and never changed; writing it afresh ($wanted)"
    rm -rf -- "$game"
  else
    n=1
    while [ -e "$game.old-$n" ] || [ -L "$game.old-$n" ]; do n=$((n + 1)); done
    mv -T -- "$game" "$game.old-$n"
    echo "run: your changed $game/ is kept as $game.old-$n/; writing the demo world afresh into $game/ ($wanted)"
  fi
else
  echo "run: writing the demo world into $game/ ($wanted)"
fi
"$mkworld" "$game"
