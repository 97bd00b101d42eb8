#!/usr/bin/env bash
# Plays the real game through a real accessibility bus, as a screen reader
# would: a private X server, session bus and AT-SPI bus, the game on the xcb
# platform, and a pyatspi client (a11y_bus_check.py) that reads the tree and
# presses tiles. Everything started here is stopped on the way out, pass or
# fail; a service that cannot start fails the test.
# Usage: a11y_bus_test.sh GAME_EXECUTABLE CHECK_SCRIPT
set -uo pipefail

game=${1:?game executable}
check=${2:?check script}
launcher=/usr/libexec/at-spi-bus-launcher
python=/usr/bin/python3 # the system's, which has pyatspi

work=$(mktemp -d "${TMPDIR:-/tmp}/quintaveo-a11y.XXXXXX")
pids=()

# Every process below $1, deepest first.
descendants() {
  local stat fields child
  for stat in /proc/[0-9]*/stat; do
    fields=$(cat "$stat" 2>/dev/null) || continue
    fields=${fields##*) } # after the command name, which may hold blanks
    read -r _ ppid _ <<<"$fields"
    if [[ $ppid == "$1" ]]; then
      child=${stat#/proc/}
      child=${child%/stat}
      descendants "$child"
      echo "$child"
    fi
  done
}

stop_all() {
  local i all=()
  # Children the daemons started themselves (the accessibility bus, its
  # registry) go too, even if their parents die first.
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    all+=($(descendants "${pids[i]}") "${pids[i]}")
  done
  for pid in "${all[@]}"; do
    kill -TERM "$pid" 2>/dev/null
  done
  for pid in "${all[@]}"; do
    for _ in $(seq 50); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  rm -rf "$work"
}
trap stop_all EXIT
trap 'exit 2' INT TERM

fail() {
  echo "FAIL: $*" >&2
  for log in "$work"/*.log; do
    [[ -s $log ]] && { echo "--- $(basename "$log")" >&2; tail -n 30 "$log" >&2; }
  done
  exit 1
}

# Waits up to $1 tenths of a second for the command that follows to succeed.
wait_for() {
  local tries=$1
  shift
  for _ in $(seq "$tries"); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

for tool in Xvfb dbus-daemon dbus-send "$launcher" "$python"; do
  command -v "$tool" >/dev/null || fail "$tool is missing: run scripts/deps.sh"
done
"$python" -c 'import pyatspi' 2>"$work/python.log" || fail "pyatspi cannot be imported by $python"

export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
export HOME="$work/home"
mkdir -p "$HOME"
unset DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS WAYLAND_DISPLAY

Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 1024x768x24 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
wait_for 100 test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=":$(head -n1 "$work/display")"

dbus-daemon --session --nofork --nopidfile --address="unix:path=$XDG_RUNTIME_DIR/bus" --print-address=4 \
  4>"$work/bus-address" >"$work/dbus.log" 2>&1 &
pids+=($!)
wait_for 100 test -s "$work/bus-address" || fail "the session bus did not start"
DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/bus-address")
export DBUS_SESSION_BUS_ADDRESS

"$launcher" --launch-immediately --a11y=1 >"$work/at-spi.log" 2>&1 &
pids+=($!)
# Asked without activating, so that the launcher started here is the only one.
a11y_bus_up() {
  dbus-send --session --dest=org.freedesktop.DBus --print-reply /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null | grep -q 'boolean true' &&
    dbus-send --session --dest=org.a11y.Bus --print-reply /org/a11y/bus org.a11y.Bus.GetAddress 2>/dev/null |
    grep -q 'unix:'
}
wait_for 100 a11y_bus_up || fail "the accessibility bus did not start"

QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 QT_QPA_PLATFORMTHEME= \
  "$game" >"$work/game.log" 2>&1 &
game_pid=$!
pids+=("$game_pid")

timeout 120 "$python" "$check" "$game_pid"
rc=$?
if ((rc != 0)); then
  fail "the accessibility check failed (exit $rc)"
fi
# The check leaves through Sair; the game must be gone by itself.
wait_for 100 bash -c "! kill -0 $game_pid 2>/dev/null" || fail "the game did not end after Sair"
wait "$game_pid"
game_rc=$?
((game_rc == 0)) || fail "the game ended with status $game_rc"
echo "PASS: the game read and played through AT-SPI"
