#!/usr/bin/env bash
# Builds optimised and runs every benchmark: the core's shuffle and goal
# building, the board's rebuild/shuffle/slide times for each size, and
# start-up time and peak memory against a bare Qt window built alongside
# (offscreen, and on a private X server with and without a window manager), and
# what a play request of the chime costs the UI thread with and without a
# sound server.
# Usage: scripts/bench.sh [repetitions, default 15]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build-rel"
reps=${1:-15}
"$root/scripts/deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DQUINTAVEO_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target core_bench ui_bench startup_probe bare_window sound_bench

export QT_QPA_PLATFORM=offscreen
if [[ -z ${XDG_RUNTIME_DIR:-} ]]; then
  XDG_RUNTIME_DIR=$(mktemp -d)
  trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
  export XDG_RUNTIME_DIR
fi

echo "== core (Google Benchmark, median of 5)"
"$build/bench/core_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true 2>/dev/null |
  grep -E '^(Benchmark|-|BM_.*_median)'

echo
echo "== board, offscreen, median of $reps (one slide = 20 frames with a 1 ms sleep each)"
"$build/bench/ui_bench" "$reps" 2>/dev/null

echo
echo "== the chime: Play() on the UI thread, from call to return"
no_server=$(mktemp -d)  # a runtime folder with no server in it
env -u PULSE_SERVER -u DISPLAY XDG_RUNTIME_DIR="$no_server" "$build/bench/sound_bench" "no server" 2>/dev/null
rm -rf "$no_server"
python3 "$root/tests/audio/private_sound_server.py" -- "$build/bench/sound_bench" "private PipeWire" 2>/dev/null

echo
echo "== start-up to first paint and peak memory, median of $reps runs each, interleaved"
python3 - "$build/bench" "$reps" <<'PY'
import os, statistics, subprocess, sys, time
bench, reps = sys.argv[1], int(sys.argv[2])
programs = {
    "bare": [f"{bench}/bare_window"],
    "bare+text": [f"{bench}/bare_window", "--text"],
    "game": [f"{bench}/startup_probe"],
}
def run(cmd):
    start = time.perf_counter()
    child = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    wall = (time.perf_counter() - start) * 1000
    if status != 0:
        sys.exit(f"{cmd[0]} failed with status {status}")
    return wall, usage.ru_maxrss / 1024  # ru_maxrss is in KiB on Linux
runs = {name: [] for name in programs}
for _ in range(reps):
    for name, cmd in programs.items():
        runs[name].append(run(cmd))
med = {k: (statistics.median(w for w, _ in v), statistics.median(m for _, m in v)) for k, v in runs.items()}
print(f"{'program':<10} {'start-up ms':>12} {'peak MiB':>9} {'time ratio':>11}")
for name in programs:
    ratio = "" if name == "bare" else f"{med[name][0] / med['bare'][0]:>11.2f}"
    print(f"{name:<10} {med[name][0]:>12.1f} {med[name][1]:>9.1f} {ratio}")
print(f"game / bare+text start-up: {med['game'][0] / med['bare+text'][0]:.2f}")
PY

echo
echo "== start-up on X11: exec to first paint of the mapped window, median of $reps runs each, interleaved"
python3 "$root/bench/startup_x11.py" "$build/bench" "$reps"
