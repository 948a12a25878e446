#!/usr/bin/env bash
# install-deps.sh [--tests]: installs the Debian packages that are missing (as root, or through
# sudo). Without --tests only what scripts/run.sh needs: the compilers and build tools, the
# libraries the client, the tools and the test server link, the sample's fonts, the virtual
# display and the session bus of the run with the test server. --tests adds what only the tests
# need (scripts/test.sh): clang with its sanitizer runtimes, GoogleTest, Google Benchmark, the
# fonts and X tools some tests use. ccache and mold only make the builds faster (docs/testing.md).
set -euo pipefail
pkgs=(g++ cmake ninja-build pkg-config
      libsdl2-dev libgl-dev libegl-dev libgl1-mesa-dri xvfb xauth python3-glad
      libopenal-dev libsndfile1-dev python3.11-dev
      libfreetype-dev libfontconfig-dev fonts-dejavu-core fonts-liberation2 libstb-dev
      libsodium-dev libzstd-dev libxxhash-dev liblzo2-dev libjpeg62-turbo-dev rapidjson-dev zlib1g-dev
      libcurl4-openssl-dev libnotify-dev libwebkit2gtk-4.1-dev dbus-daemon
      ccache mold)
test_pkgs=(clang libclang-rt-14-dev libgtest-dev libgmock-dev libbenchmark-dev
           fonts-wqy-microhei x11-utils xdotool)
case "${1:-}" in
  "") ;;
  --tests) pkgs+=("${test_pkgs[@]}") ;;
  *) echo "usage: install-deps.sh [--tests]" >&2; exit 2 ;;
esac
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "install-deps.sh: installing ${missing[*]}"
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
