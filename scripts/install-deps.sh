#!/usr/bin/env bash
# Installs every Debian 12 package the engine, its tools and its tests need. Safe to run again.
# --bench also installs what the benchmarks compare against (Bullet, for bench_collision); the
# build never needs it.
set -euo pipefail

packages=(
  build-essential cmake pkg-config git python3
  libsdl2-dev libx11-dev libgl-dev libglu1-mesa-dev libgl1-mesa-dri
  libjpeg62-turbo-dev libpng-dev libgif-dev
  libfreetype-dev libfontconfig-dev fonts-liberation2
  libinih-dev libxxhash-dev libssl-dev
  libopenal-dev libsndfile1-dev
  libassimp-dev
  libembree-dev libstb-dev
  googletest libgtest-dev libbenchmark-dev time
  clang-14 libclang-rt-14-dev
  xvfb xauth xdotool
  openbox x11-apps x11-xserver-utils
  sway wtype
  dpkg-dev lintian desktop-file-utils appstream man-db
)
if [ "${1:-}" = "--bench" ]; then
  packages+=(libbullet-dev)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "install-deps: installing ${missing[*]}"
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
