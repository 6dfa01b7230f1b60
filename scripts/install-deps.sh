#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the benchmarks need. Idempotent: does
# nothing when all are present.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git python3 clang
  # the linker of every build
  mold
  # the libFuzzer runtime: the fuzz targets are built by the tests
  libclang-rt-dev
  # the table generators' drift checks
  python3-mpmath
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  # MPEG audio test fixtures
  libtwolame-dev
  libmp3lame-dev
  # benchmark baselines only (one per line keeps merges clean)
  libsleef-dev
  libeigen3-dev
  libblas-dev
  libfftw3-dev
  libkissfft-dev
  libssl-dev
  libcurl4-openssl-dev
  libxml2-dev
  libsndfile1-dev
  libpixman-1-dev
  libcairo2-dev
  libmpg123-dev
  libglfw3-dev
  libfontconfig-dev
  libspng-dev
  libstb-dev
  zlib1g-dev libbz2-dev libfreetype-dev libpng-dev libjpeg-dev libflac-dev libglew-dev
  libx11-dev libxext-dev libgl-dev libglx-dev xvfb xauth x11-utils
  xclip
  libxtst-dev
  libxcursor-dev
  libxkbcommon-dev
  # a window manager the X11 tests run a second time under
  openbox
  libgl1-mesa-dri
  libglu1-mesa-dev
  fonts-liberation2 fonts-dejavu-core
  netbase
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
