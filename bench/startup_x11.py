#!/usr/bin/env python3
"""Start-up on X11: from exec to the first paint of the mapped window, for
the game and for a bare Qt window of the same size with one line of text, on
a private Xvfb with no window manager and under metacity. Runs are
interleaved, so the machine's drift falls on both alike; each row gives the
median of its runs and the ratio to the bare window's median of the same
desktop.

Usage: startup_x11.py BENCH_DIR [RUNS]
"""
import os
import statistics
import subprocess
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "support"))
from private_desktop import Session  # noqa: E402

bench = sys.argv[1]
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 15
programs = {"bare+text": [f"{bench}/bare_window", "--text"], "game": [f"{bench}/startup_probe"]}


def first_paint(session, argv):
    """Milliseconds from exec to the program's first paint."""
    env = dict(session.env, QT_QPA_PLATFORM="xcb")
    start = time.monotonic()
    result = subprocess.run(argv, env=env, capture_output=True, text=True, timeout=30)
    if result.returncode != 0 or not result.stdout.strip():
        sys.exit(f"{argv[0]} failed with status {result.returncode}:\n{result.stderr}")
    return (float(result.stdout.split()[0]) - start) * 1000


print(f"{'desktop':<18} {'program':<10} {'median ms':>10} {'ratio':>6}")
for desktop in ("no window manager", "metacity"):
    with Session("startup") as session:
        session.start_xvfb()
        if desktop == "metacity":
            session.start_window_manager("metacity")
        for argv in programs.values():  # a first run of each warms the caches
            first_paint(session, argv)
        times = {name: [] for name in programs}
        for _ in range(runs):
            for name, argv in programs.items():
                times[name].append(first_paint(session, argv))
    base = statistics.median(times["bare+text"])
    for name in programs:
        median = statistics.median(times[name])
        print(f"{desktop:<18} {name:<10} {median:>10.1f} {median / base:>6.2f}")
