#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a bounded number of inputs, then builds
# the libraries, the program and the tests with AddressSanitizer and UndefinedBehaviorSanitizer
# and runs every test. Then it builds what users build, the application build of run-app.sh
# (RelWithDebInfo: the program, the emulated board and the benchmarks), without starting the
# window: an optimised build rejects code that the sanitizer build accepts.
# TRELMO_PLAIN_TESTS=1 also builds the tests in that build and runs them.
# Each phase prints its wall and CPU time, so a slow phase shows where it is.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/configure.sh

phase() {
  local TIMEFORMAT="phase $1: %0R s wall, %0U s user, %0S s sys"
  shift
  time "$@"
}

run_suite() {
  local dir=$1; shift
  phase "$dir build" trelmo_build "$dir" "$@"
  phase "$dir tests" bash -c "cd '$dir' && ctest --output-on-failure --parallel $jobs --timeout 900"
}

trelmo_build() {
  local dir=$1; shift
  trelmo_configure "$dir" "$@"
  trelmo_cmake_build "$dir"
}

phase "fuzz build and runs" bash scripts/run-fuzz.sh
# Built with clang, which compiles the window's code and the tests in well under the time GCC
# takes; GCC builds the optimised application below. The benchmarks are built (and checked)
# there too; they are never run here.
run_suite build-sanitize -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
  -DTRELMO_SANITIZE=ON -DTRELMO_BUILD_BENCH=OFF

# The calibration CSV reader's read-ahead thread under ThreadSanitizer. The calibration library
# is plain C++, so only it and the reader's test are built for this.
tsan() {
  trelmo_configure build-tsan -DCMAKE_BUILD_TYPE=Debug -DTRELMO_TSAN=ON -DTRELMO_BUILD_BENCH=OFF
  trelmo_cmake_build build-tsan --target Calibration_tst_csv_reader
  TSAN_OPTIONS="halt_on_error=1 suppressions=$PWD/tests/tsan.supp" build-tsan/bin/Calibration_tst_csv_reader \
    early_destruction_joins_the_read_ahead read_ahead_error_reaches_the_reader sizes_around_the_read_ahead
}
phase "ThreadSanitizer" tsan
phase "application build" env TRELMO_BUILD_ONLY=1 bash scripts/run-app.sh
if [ "${TRELMO_PLAIN_TESTS:-0}" = "1" ]; then
  run_suite build-plain -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
