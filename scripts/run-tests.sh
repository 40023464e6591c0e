#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a bounded number of inputs, then builds
# everything with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test.
# Then it builds what users build, the application build of run-app.sh (RelWithDebInfo, tests
# and benchmarks included), without starting the window: an optimised build rejects code that the
# sanitizer build accepts. TRELMO_PLAIN_TESTS=1 also runs the tests in that build.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc 2>/dev/null || echo 2)

run_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" "$@"
  cmake --build "$dir" --parallel "$jobs"
  (cd "$dir" && ctest --output-on-failure --parallel "$jobs" --timeout 900)
}

bash scripts/run-fuzz.sh
run_suite build-sanitize -DCMAKE_BUILD_TYPE=Debug -DTRELMO_SANITIZE=ON

# The calibration CSV reader's read-ahead thread under ThreadSanitizer. The calibration library
# is plain C++, so only it and the reader's test are built for this.
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Debug -DTRELMO_TSAN=ON -DTRELMO_BUILD_BENCH=OFF
cmake --build build-tsan --parallel "$jobs" --target Calibration_tst_csv_reader
TSAN_OPTIONS="halt_on_error=1 suppressions=$PWD/tests/tsan.supp" build-tsan/bin/Calibration_tst_csv_reader \
  early_destruction_joins_the_read_ahead read_ahead_error_reaches_the_reader sizes_around_the_read_ahead
TRELMO_BUILD_ONLY=1 bash scripts/run-app.sh
if [ "${TRELMO_PLAIN_TESTS:-0}" = "1" ]; then
  run_suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
