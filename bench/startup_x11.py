#!/usr/bin/env python3
"""Start-up on X11, for the game and for a bare Qt window of the same size
with one line of text, on a private Xvfb with no window manager and under
metacity: from exec until the X server maps the first top-level window (its
frame, under a window manager), and until the program's first paint. Runs are
interleaved, so the machine's drift falls on both alike; each row gives the
medians of its runs and their ratio to the bare window's of the same desktop.

Usage: startup_x11.py BENCH_DIR [RUNS]
"""
import ctypes
import os
import select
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

MAP_NOTIFY = 19
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
xlib = ctypes.CDLL("libX11.so.6")
xlib.XOpenDisplay.restype = ctypes.c_void_p
xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
xlib.XDefaultRootWindow.restype = ctypes.c_ulong
xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
xlib.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
xlib.XPending.argtypes = [ctypes.c_void_p]
xlib.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
xlib.XConnectionNumber.argtypes = [ctypes.c_void_p]
xlib.XFlush.argtypes = [ctypes.c_void_p]
xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]


class MapWatcher:
    """Reports the moment a window is mapped on the root window."""

    def __init__(self, display):
        self.display = xlib.XOpenDisplay(display.encode())
        if not self.display:
            sys.exit(f"cannot open {display}")
        xlib.XSelectInput(self.display, xlib.XDefaultRootWindow(self.display), SUBSTRUCTURE_NOTIFY_MASK)
        xlib.XFlush(self.display)
        self.fd = xlib.XConnectionNumber(self.display)
        self.event = ctypes.create_string_buffer(192)

    def drain(self):
        while xlib.XPending(self.display):
            xlib.XNextEvent(self.display, self.event)

    def wait_map(self, timeout=30):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            while xlib.XPending(self.display):
                xlib.XNextEvent(self.display, self.event)
                if int.from_bytes(self.event.raw[:4], sys.byteorder) == MAP_NOTIFY:
                    return time.monotonic()
            select.select([self.fd], [], [], 0.05)
        sys.exit("no window was mapped")

    def close(self):
        xlib.XCloseDisplay(self.display)


def start_up(session, watcher, argv):
    """Milliseconds from exec to the first map and to the first paint."""
    env = dict(session.env, QT_QPA_PLATFORM="xcb")
    watcher.drain()
    start = time.monotonic()
    child = subprocess.Popen(argv, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    mapped = watcher.wait_map()
    out, err = child.communicate(timeout=30)
    if child.returncode != 0 or not out.strip():
        sys.exit(f"{argv[0]} failed with status {child.returncode}:\n{err}")
    return (mapped - start) * 1000, (float(out.split()[0]) - start) * 1000


print(f"{'desktop':<18} {'program':<10} {'mapped ms':>10} {'ratio':>6} {'painted ms':>11} {'ratio':>6}")
for desktop in ("no window manager", "metacity"):
    with Session("startup") as session:
        session.start_xvfb()
        if desktop == "metacity":
            session.start_window_manager("metacity")
        watcher = MapWatcher(session.env["DISPLAY"])
        for argv in programs.values():  # a first run of each warms the caches
            start_up(session, watcher, argv)
        times = {name: [] for name in programs}
        for _ in range(runs):
            for name, argv in programs.items():
                times[name].append(start_up(session, watcher, argv))
        watcher.close()
    base = [statistics.median(t[i] for t in times["bare+text"]) for i in (0, 1)]
    for name in programs:
        mapped, painted = (statistics.median(t[i] for t in times[name]) for i in (0, 1))
        print(f"{desktop:<18} {name:<10} {mapped:>10.1f} {mapped / base[0]:>6.2f} {painted:>11.1f} "
              f"{painted / base[1]:>6.2f}")
