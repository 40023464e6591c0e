#!/usr/bin/env bash
# Builds Trelmo (with its benchmarks) and starts it; TRELMO_BUILD_ONLY=1 builds without starting.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --parallel "$jobs"
if [ "${TRELMO_BUILD_ONLY:-0}" = "1" ]; then
  exit 0
fi
exec ./build/bin/trelmo "$@"
