#!/usr/bin/env bash
# Builds Trelmo (with its benchmarks and the emulated board) and starts it; TRELMO_BUILD_ONLY=1
# builds without starting. The program keeps its "Record" and "Calibration" folders in the
# folder it starts in, so it starts in a folder of its own (made on the first run), never in the
# checkout: Trelmo in the user's data folder.
#
#     bash scripts/run-app.sh [PROGRAM OPTIONS]
#     bash scripts/run-app.sh --emulated [EMULATOR OPTIONS] [PROGRAM OPTIONS]
#     bash scripts/run-app.sh --help
#
# --emulated also starts the emulated board, on a link in a private temporary folder (so two
# users or two runs never share one), and starts the program with that link among its ports as a
# board. The board is stopped and the folder removed when the program ends, however it ends: the
# script waits for the program as its child and stops the board on its way out (also on Ctrl-C,
# a stop signal or the program's crash), and the board, told to end with its parent, ends by
# itself when this script is killed outright. The session's folder also holds a firmware key
# made for it alone, which the program and the board both take, and a firmware file for that
# key, so that the update page can be tried (the script names the file).
#
# For the script's own test only: TRELMO_APP_PROGRAM and TRELMO_BOARD_EMULATOR name a program
# and an emulated board to start in place of the built ones, and nothing is built. The test sets
# them to a small program that links the real window, connects and checks that samples arrive.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  cat <<'EOF'
usage: bash scripts/run-app.sh [PROGRAM OPTIONS]
       bash scripts/run-app.sh --emulated [EMULATOR OPTIONS] [PROGRAM OPTIONS]

Builds Trelmo and starts it in ~/.local/share/Trelmo ($XDG_DATA_HOME/Trelmo).

--emulated          also start the emulated board; the program lists it as a board ("NRV TXB"),
                    press connect. The board stops when the program ends. The program and the
                    board share a firmware key made for the session, and the script names a
                    firmware file for it, to try an update with.

Emulator options (after --emulated):
  --family NAME       the sensor family the board reports (default TVA6xx(D))
  --model NAME        the sensor model (default: the family's fitted one)
  --turning           the sensor turns slowly
  --calibration DEGC  an IMU goes round after round through a calibration's positions at DEGC degC
  --ramp              every channel ramps over its codes
  --card-files N      the SD card holds N recordings, REC_0001.klr on (up to 9999)
  --answer-writes     the board answers each register write with that register's value

Program options: every other option goes to the program (Qt's own, such as -platform NAME).
EOF
  local emulator=build/bin/trelmo_board_emulator
  if [ -x "$emulator" ]; then
    echo
    "$emulator" --help | sed -n '/^Families/,$p'
  fi
}

emulated=0
emulator_args=()
program_args=()
if [ "${1:-}" = "--emulated" ]; then
  emulated=1
  shift
  while [ $# -gt 0 ]; do
    case $1 in
      --family | --model | --calibration | --card-files)
        if [ $# -lt 2 ]; then
          echo "run-app: $1 needs a value" >&2
          exit 2
        fi
        emulator_args+=("$1" "$2")
        shift 2
        ;;
      --turning | --ramp | --answer-writes)
        emulator_args+=("$1")
        shift
        ;;
      --help | -h)
        usage
        exit 0
        ;;
      *)
        program_args+=("$1")
        shift
        ;;
    esac
  done
else
  for arg in "$@"; do
    if [ "$arg" = "--help" ] || [ "$arg" = "-h" ]; then
      usage
      exit 0
    fi
  done
  program_args=("$@")
fi

if [ -n "${TRELMO_APP_PROGRAM:-}" ]; then
  program=$(realpath "$TRELMO_APP_PROGRAM")
  emulator=$(realpath "${TRELMO_BOARD_EMULATOR:-build/bin/trelmo_board_emulator}")
else
  source scripts/configure.sh
  trelmo_configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRELMO_BUILD_TESTS=OFF
  trelmo_cmake_build build
  if [ "${TRELMO_BUILD_ONLY:-0}" = "1" ]; then
    exit 0
  fi
  program=$PWD/build/bin/trelmo
  emulator=$PWD/build/bin/trelmo_board_emulator
fi
home=${XDG_DATA_HOME:-$HOME/.local/share}/Trelmo
mkdir -p "$home"

if [ "$emulated" = "0" ]; then
  cd "$home"
  exec "$program" "${program_args[@]}"
fi

folder=$(mktemp -d "${TMPDIR:-/tmp}/trelmo-board.XXXXXX")
emulator_pid=
program_pid=
stop_all() {
  if [ -n "$program_pid" ]; then
    kill -TERM "$program_pid" 2>/dev/null || true
    wait "$program_pid" 2>/dev/null || true
  fi
  if [ -n "$emulator_pid" ]; then
    kill -TERM "$emulator_pid" 2>/dev/null || true
    wait "$emulator_pid" 2>/dev/null || true
  fi
  rm -rf "$folder"
}
trap stop_all EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# The port list separates its entries with ":" and a port from its description with "=".
case $folder in
  *:* | *=*)
    echo "run-app: the temporary folder $folder holds ':' or '=', which a port entry cannot; set TMPDIR" >&2
    exit 1
    ;;
esac
link=$folder/txb

# The firmware update needs a key that the program and the board share. A real board's key is
# the user's (TRELMO_FIRMWARE_KEY_FILE or the setting); the emulated board gets one made for
# this session alone: random, in the private folder, readable by the user only, never shown,
# and gone with the folder, or with the board where this script is killed before it can
# remove it. Both read it from the file, so it appears on no command line.
key_file=$folder/firmware.key
firmware_file=$folder/firmware.bin
random_hex() {
  od -An -v -N"$1" -tx1 /dev/urandom | tr -d ' \n'
}
(
  umask 077
  key=$(random_hex 16)
  iv=$(random_hex 16)
  mask_a=$(random_hex 4)
  mask_b=$(random_hex 4)
  if [ ${#key} -ne 32 ] || [ ${#iv} -ne 32 ] || [ ${#mask_a} -ne 8 ] || [ ${#mask_b} -ne 8 ]; then
    echo "run-app: no random key could be made for the emulated board" >&2
    exit 1
  fi
  printf 'key = %s\niv = %s\nmask_a = %s\nmask_b = %s\n' "$key" "$iv" "$mask_a" "$mask_b" >"$key_file"
)

"$emulator" "${emulator_args[@]}" --session-key-file "$key_file" --firmware-file "$firmware_file" \
  --end-with-parent "$link" &
emulator_pid=$!
for _ in $(seq 100); do
  [ -L "$link" ] && break
  if ! kill -0 "$emulator_pid" 2>/dev/null; then
    emulator_pid=
    echo "run-app: the emulated board did not start" >&2
    exit 1
  fi
  sleep 0.1
done
if [ ! -L "$link" ]; then
  echo "run-app: the emulated board made no link at $link" >&2
  exit 1
fi
echo "run-app: emulated board (pid $emulator_pid) on $link, listed as a board: press connect"
echo "run-app: a firmware file for it, to try an update in boot mode: $firmware_file"

export TRELMO_EXTRA_PORTS="$link=NRV TXB${TRELMO_EXTRA_PORTS:+:$TRELMO_EXTRA_PORTS}"
export TRELMO_FIRMWARE_KEY_FILE=$key_file
(cd "$home" && exec "$program" "${program_args[@]}") &
program_pid=$!
status=0
wait "$program_pid" || status=$?
program_pid=
exit "$status"
