#!/usr/bin/env bash
# Builds Trelmo (with its benchmarks and the emulated board) and starts it; TRELMO_BUILD_ONLY=1
# builds without starting. The program keeps its "Record" and "Calibration" folders in the
# folder it starts in, so it starts in a folder of its own (made on the first run), never in the
# checkout: Trelmo in the user's data folder.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/configure.sh
trelmo_configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRELMO_BUILD_TESTS=OFF
trelmo_cmake_build build
if [ "${TRELMO_BUILD_ONLY:-0}" = "1" ]; then
  exit 0
fi
program=$PWD/build/bin/trelmo
home=${XDG_DATA_HOME:-$HOME/.local/share}/Trelmo
mkdir -p "$home"
cd "$home"
exec "$program" "$@"
