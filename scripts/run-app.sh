#!/usr/bin/env bash
# Builds Trelmo (with its benchmarks) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --parallel "$jobs"
exec ./build/bin/trelmo "$@"
