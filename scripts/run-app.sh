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
# board. The session ends with any of its parts: when the program or the board ends (closed,
# crashed or killed), on Ctrl-C and on a stop signal, the script stops the other and removes the
# folder. A guard it starts stops both and removes the folder when the script itself is killed
# outright. Only a session killed whole at once leaves its folder, and the next --emulated run
# removes it: every process of a session holds the lock of its folder, and a folder whose lock
# nobody holds is a dead session's. The session's folder also holds a firmware key made for it
# alone, which the program and the board both take, and a firmware file for that key, so that
# the update page can be tried (the script names the file).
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
                    press connect. The session ends when the program or the board ends. The
                    program and the board share a firmware key made for the session, and the
                    script names a firmware file for it, to try an update with.

Emulator options (after --emulated):
  --family NAME       the sensor family the board reports (default TVA6xx(D))
  --model NAME        the sensor model (default: the family's fitted one)
  --turning           the sensor turns slowly
  --calibration DEGC  an IMU goes round after round through a calibration's positions at DEGC degC
  --ramp              every channel ramps over its codes
  --card-files N      the SD card holds N recordings, REC_0001.klr on (up to 5041)
  --answer-writes     the board answers each register write with that register's value
  --link-delay MS     what goes each way between program and board takes MS milliseconds more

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
      --family | --model | --calibration | --card-files | --link-delay)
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

tmp=${TMPDIR:-/tmp}

# A process's state from /proc: an exited one that nobody reaped yet counts as gone.
alive() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  stat=${stat##*") "}
  [ "${stat:0:1}" != Z ]
}

# Until process $1 is gone, as /proc tells, never by `wait`: a trapped signal (Ctrl-C) that
# comes just as `wait -n` takes a child's end loses that end, and a `wait` for that child would
# then wait for the guard, the only child left, which waits for the script.
wait_gone() {
  while alive "$1"; do
    sleep 0.1
  done
}

# What sessions killed whole at once left (each of their processes gone, so none could remove
# it): folders whose lock nobody holds. A folder of a run from before the lock, with its board
# gone, goes too; one younger than a minute may be a session still making its lock.
remove_left_folders() {
  local dir
  for dir in "$tmp"/trelmo-board.*; do
    [ -d "$dir" ] && [ ! -L "$dir" ] && [ -O "$dir" ] || continue
    if [ -f "$dir/session.lock" ]; then
      flock -n "$dir/session.lock" true 2>/dev/null || continue
    elif [ -L "$dir/txb" ] || [ -z "$(find "$dir" -maxdepth 0 -mmin +1)" ]; then
      continue
    fi
    rm -rf "$dir" 2>/dev/null || true
  done
}
remove_left_folders

folder=$(mktemp -d "$tmp/trelmo-board.XXXXXX")
emulator_pid=
program_pid=
guard_fd=
# Tells the guard (below) a line; a guard that is gone takes nothing with it: the write fails in
# a subshell of its own.
tell_guard() {
  if [ -n "$guard_fd" ]; then
    (printf '%s\n' "$1" >&"$guard_fd") 2>/dev/null || true
  fi
}
stop_all() {
  if [ -n "$program_pid" ]; then
    kill -TERM "$program_pid" 2>/dev/null || true
    wait_gone "$program_pid"
  fi
  if [ -n "$emulator_pid" ]; then
    kill -TERM "$emulator_pid" 2>/dev/null || true
    wait_gone "$emulator_pid"
  fi
  rm -rf "$folder"
  tell_guard "done"
}
trap stop_all EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# The lock is held from before its file has its name, and by every process started from here,
# which inherit it: while one of them lives, no other run takes the folder for a dead session's.
exec {lock_fd}>"$folder/session.lock.new"
flock -n "$lock_fd"
mv "$folder/session.lock.new" "$folder/session.lock"

# The guard learns the board's and the program's pids from the script, and "done" once the
# script has stopped them itself. Its input ends without "done" only when the script was killed
# outright: it then stops both and removes the folder. The terminal's Ctrl-C and hang-up, which
# the script answers, do not end it first.
guard() {
  trap '' INT HUP
  local line pid pids=()
  while IFS= read -r line; do
    if [ "$line" = "done" ]; then
      return 0
    fi
    pids+=("$line")
  done
  for pid in "${pids[@]}"; do
    kill -TERM "$pid" 2>/dev/null || true
  done
  for pid in "${pids[@]}"; do
    wait_gone "$pid"
  done
  rm -rf "$folder"
}
exec {guard_fd}> >(guard)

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
# and gone with the folder (the board also removes it as it ends). Both read it from the file,
# so it appears on no command line.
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

# Neither the board nor the program holds the guard's pipe: it ends with the script alone.
"$emulator" "${emulator_args[@]}" --session-key-file "$key_file" --firmware-file "$firmware_file" \
  --end-with-parent "$link" {guard_fd}>&- &
emulator_pid=$!
tell_guard "$emulator_pid"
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
(cd "$home" && exec "$program" "${program_args[@]}") {guard_fd}>&- &
program_pid=$!
tell_guard "$program_pid"
# Until the program or the board ends, or a signal ends the script; the script's status is that
# of the first to end. A Ctrl-C reaches the board too, which then ends of it, so that the script
# ends the session even where it was started with Ctrl-C ignored (as in the background of
# another script).
status=0
wait -n || status=$?
if alive "$program_pid"; then
  if [ "$status" -eq 130 ]; then
    # The board ends of the terminal's Ctrl-C as the script does.
    echo "run-app: interrupted; ending the session" >&2
  else
    echo "run-app: the emulated board ended; closing the program" >&2
  fi
  emulator_pid=
else
  program_pid=
fi
exit "$status"
