#!/usr/bin/env bash
# Builds optimised and runs every benchmark: the core's shuffle and goal
# building, the board's rebuild/shuffle/slide times for each size, and
# start-up time and peak memory against a bare Qt window built alongside.
# Usage: scripts/bench.sh [repetitions, default 15]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build-rel"
reps=${1:-15}
"$root/scripts/deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target core_bench ui_bench startup_probe bare_window

export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
chmod 700 "$XDG_RUNTIME_DIR"

echo "== core (Google Benchmark, median of 5)"
"$build/bench/core_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true 2>/dev/null |
  grep -E '^(Benchmark|-|BM_.*_median)'

echo
echo "== board, offscreen, median of $reps (one slide = 20 frames with a 1 ms sleep each)"
"$build/bench/ui_bench" "$reps" 2>/dev/null

echo
echo "== start-up to first paint and peak memory, median of $reps runs each, interleaved"
python3 - "$build/bench/startup_probe" "$build/bench/bare_window" "$reps" <<'PY'
import statistics, subprocess, sys, time
game, bare, reps = sys.argv[1], sys.argv[2], int(sys.argv[3])
def run(exe):
    t = time.perf_counter()
    out = subprocess.run(["/usr/bin/time", "-v", exe], capture_output=True, text=True, check=True)
    wall = (time.perf_counter() - t) * 1000
    rss = next(int(l.split()[-1]) for l in out.stderr.splitlines() if "Maximum resident set size" in l)
    return wall, rss / 1024
runs = {"game": [], "bare": []}
for _ in range(reps):
    runs["game"].append(run(game))
    runs["bare"].append(run(bare))
med = {k: (statistics.median(w for w, _ in v), statistics.median(m for _, m in v)) for k, v in runs.items()}
print(f"{'program':<8} {'start-up ms':>12} {'peak MiB':>9}")
for k in ("bare", "game"):
    print(f"{k:<8} {med[k][0]:>12.1f} {med[k][1]:>9.1f}")
print(f"ratio    {med['game'][0] / med['bare'][0]:>12.2f} {med['game'][1] / med['bare'][1]:>9.2f}")
PY
