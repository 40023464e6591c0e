#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer)
# in build-fuzz and runs them.
#
#   scripts/run-fuzz.sh                   every target for its bounded number of runs (CTest),
#                                         starting from the seed corpora; the test command runs this
#   scripts/run-fuzz.sh TARGET [SECONDS]  one target (fuzz_parser, fuzz_registry, fuzz_board_message,
#                                         fuzz_sensor_data, fuzz_record_file) for SECONDS (default 600),
#                                         growing a corpus kept in build-fuzz/fuzz/long/TARGET;
#                                         FUZZ_JOBS=N runs N processes at once
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/configure.sh

dir=build-fuzz
flags="-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
flags+=" -D_GLIBCXX_ASSERTIONS -DQT_FORCE_ASSERTS"

# Line tables are all a sanitizer report needs.
trelmo_configure "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -gline-tables-only -DNDEBUG" \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS="$flags" \
  -DTRELMO_FUZZ=ON -DTRELMO_BUILD_BENCH=OFF
trelmo_cmake_build "$dir" --target fuzz_targets

if [ $# -eq 0 ]; then
  # Only the fuzz tests: other folders may register tests of their own that this build lacks.
  (cd "$dir" && ctest --output-on-failure --parallel "$jobs" --timeout 1800 -L fuzz)
  exit 0
fi

target=$1
seconds=${2:-600}
[ -x "$dir/bin/$target" ] || { echo "run-fuzz: no fuzz target $target" >&2; exit 2; }
"$dir/bin/fuzz_seeds" "$PWD/$dir/fuzz" >/dev/null
long="$dir/fuzz/long/$target"
mkdir -p "$long" "$dir/fuzz/findings"
export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 QT_QPA_PLATFORM=offscreen
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp"
parallel=()
if [ "${FUZZ_JOBS:-1}" -gt 1 ]; then
  parallel=(-fork="$FUZZ_JOBS")
fi
"$dir/bin/$target" -max_total_time="$seconds" -timeout=60 -print_final_stats=1 "${parallel[@]}" \
  -artifact_prefix="$dir/fuzz/findings/$target-" "$long" "$dir/fuzz/seeds/$target"
