#!/usr/bin/env python3
"""Plays the real game through a real accessibility bus, as a screen reader
would: a private X server, session bus and AT-SPI bus, the game on the xcb
platform, and a pyatspi client (a11y_bus_check.py, run by the system's Python,
which has pyatspi) that reads the tree and presses tiles. Everything started
here is stopped on the way out, pass or fail; a service that cannot start
fails the test.

Usage: a11y_bus_test.py GAME CHECK_SCRIPT QT_VERSION
"""
import pathlib
import subprocess
import sys

sys.dont_write_bytecode = True  # nothing is written into the source tree
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "support"))
from private_desktop import ServiceError, Session, wait_for  # noqa: E402

SYSTEM_PYTHON = "/usr/bin/python3"


def main(game, check, qt_version):
    with Session("a11y") as session:
        try:
            session.start_xvfb(1024, 768)
            session.start_session_bus()
            session.start_accessibility_bus()
        except ServiceError as error:
            print(f"FAIL: {error}", file=sys.stderr)
            return 1
        probe = subprocess.run([SYSTEM_PYTHON, "-c", "import pyatspi"], env=session.env, capture_output=True,
                               text=True)
        if probe.returncode:
            print(f"FAIL: pyatspi cannot be imported by {SYSTEM_PYTHON}: {probe.stderr}", file=sys.stderr)
            return 1
        process = session.start("game", [game], {"QT_QPA_PLATFORM": "xcb", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
                                                 "QT_ACCESSIBILITY": "1", "QT_QPA_PLATFORMTHEME": ""})
        checked = subprocess.run([SYSTEM_PYTHON, check, str(process.pid), qt_version], env=session.env, timeout=150)
        if checked.returncode:
            print(f"FAIL: the accessibility check failed (exit {checked.returncode})\n--- the game's output\n"
                  + session.tail("game"), file=sys.stderr)
            return 1
        # The check leaves through Sair; the game must be gone by itself.
        try:
            wait_for("the game to end after Sair", lambda: process.poll() is not None, timeout=10)
        except ServiceError as error:
            print(f"FAIL: {error}", file=sys.stderr)
            return 1
        if process.returncode != 0:
            print(f"FAIL: the game ended with status {process.returncode}:\n{session.tail('game')}", file=sys.stderr)
            return 1
    print("PASS: the game read and played through AT-SPI")
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    sys.exit(main(*sys.argv[1:]))
