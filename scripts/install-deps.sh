#!/usr/bin/env bash
# Installs every Debian package the build, the application and the tests need.
# Safe to rerun: apt-get only adds what is missing.
set -euo pipefail

packages=(
  cmake g++ make ninja-build lld pkg-config git
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev qt6-charts-dev qt6-serialport-dev
  libgl-dev libfftw3-dev
  clang libclang-rt-14-dev
  xvfb xauth libgl1-mesa-dri fonts-dejavu-core
)

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  as_root=(sudo)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ "${#missing[@]}" -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update
"${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
