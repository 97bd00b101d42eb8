#!/usr/bin/env bash
# Runs COMMAND on a private headless weston, as a Wayland client, and fails if
# it writes anything to standard error. Stops the compositor whatever happens.
# Usage: run_under_weston.sh COMMAND [ARGS...]
set -u

runtime=$(mktemp -d "${TMPDIR:-/tmp}/quintaveo-weston.XXXXXX") || exit 1
chmod 700 "$runtime"
socket=quintaveo-$$
weston_pid=

cleanup() {
  if [[ -n $weston_pid ]]; then
    # weston runs in a process group of its own with its helper clients,
    # which end on their own once it has gone; wait for them too.
    kill -TERM -- "-$weston_pid" 2>/dev/null
    wait "$weston_pid" 2>/dev/null
    for _ in $(seq 50); do
      kill -0 -- "-$weston_pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL -- "-$weston_pid" 2>/dev/null
  fi
  rm -rf "$runtime"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

XDG_RUNTIME_DIR=$runtime setsid weston --backend=headless-backend.so --use-pixman \
  --no-config --socket="$socket" --idle-time=0 --log="$runtime/weston.log" </dev/null >"$runtime/weston.out" 2>&1 &
weston_pid=$!

for _ in $(seq 100); do
  [[ -S $runtime/$socket ]] && break
  if ! kill -0 "$weston_pid" 2>/dev/null; then
    break
  fi
  sleep 0.1
done
if [[ ! -S $runtime/$socket ]] || ! kill -0 "$weston_pid" 2>/dev/null; then
  echo "FAIL: headless weston could not start; its output and log:" >&2
  cat "$runtime/weston.out" "$runtime/weston.log" >&2 2>/dev/null
  exit 1
fi

XDG_RUNTIME_DIR=$runtime WAYLAND_DISPLAY=$socket QT_QPA_PLATFORM=wayland \
  "$@" 2>"$runtime/stderr"
status=$?
if [[ -s $runtime/stderr ]]; then
  echo "FAIL: the game wrote to standard error:" >&2
  cat "$runtime/stderr" >&2
  exit 1
fi
exit "$status"
