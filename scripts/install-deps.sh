#!/usr/bin/env bash
# Installs every Debian package the project needs to build, run and test (as root); ccache and
# mold only make the builds faster (docs/testing.md).
set -euo pipefail
pkgs=(g++ cmake ninja-build pkg-config clang libclang-rt-14-dev
      libsdl2-dev libgl-dev libegl-dev libgl1-mesa-dri xvfb xauth python3-glad
      libopenal-dev libsndfile1-dev python3.11-dev
      libfreetype-dev libfontconfig-dev fonts-dejavu-core fonts-liberation2 fonts-wqy-microhei libstb-dev
      libsodium-dev libzstd-dev libxxhash-dev liblzo2-dev libjpeg62-turbo-dev rapidjson-dev zlib1g-dev
      libcurl4-openssl-dev libnotify-dev libgtest-dev libgmock-dev libbenchmark-dev
      libwebkit2gtk-4.1-dev dbus-daemon x11-utils xdotool
      ccache mold)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
