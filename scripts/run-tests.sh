#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test.
# TRELMO_PLAIN_TESTS=1 also builds and runs the tests without the sanitizers.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc 2>/dev/null || echo 2)

run_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" "$@"
  cmake --build "$dir" --parallel "$jobs"
  (cd "$dir" && ctest --output-on-failure --parallel "$jobs" --timeout 900)
}

run_suite build-sanitize -DCMAKE_BUILD_TYPE=Debug -DTRELMO_SANITIZE=ON
if [ "${TRELMO_PLAIN_TESTS:-0}" = "1" ]; then
  run_suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
