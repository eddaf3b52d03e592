#!/usr/bin/env bash
# Installs the Debian packages a build needs, when any is missing.
#   scripts/deps.sh build   - what the game and its tests need
set -euo pipefail

packages=(cmake ninja-build g++ pkg-config libbullet-dev libsqlite3-dev nlohmann-json3-dev libcli11-dev
          libglm-dev libgtest-dev libgmock-dev libbenchmark-dev
          libsdl2-dev libepoxy-dev libimgui-dev libstb-dev fonts-dejavu-core libgl1-mesa-dri libegl-mesa0
          xvfb xauth xdg-utils
          clang libclang-rt-dev)  # the fuzz targets: clang with its libFuzzer and sanitizer runtimes

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "installing: ${missing[*]}" >&2
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
