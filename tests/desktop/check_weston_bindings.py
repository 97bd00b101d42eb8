#!/usr/bin/env python3
"""Runs the real game on a private weston nested on a private Xvfb, where
weston's desktop shell has a keyboard, and has the compositor itself maximise
and full-screen the main window with its own key bindings (Super+Shift+M,
Super+Shift+F), as a player would. Expects each state to be followed by the
normal one, the game to keep running, and nothing on standard error but Qt's
Wayland debug lines, which say which states the compositor configured.

Usage: check_weston_bindings.py GAME

Everything started here is stopped again, pass or fail; a server that cannot
start fails the test.
"""
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.dont_write_bytecode = True  # nothing is written into the source tree
from private_processes import spawn, stop, wait_for  # noqa: E402

GAME = os.path.abspath(sys.argv[1])
del sys.argv[1:]

APPLIED = re.compile(r"Applied pending xdg_toplevel configure event: QSize\((\d+), (\d+)\) QFlags<Qt::WindowState>\(([^)]*)\)")





class WestonBindings(unittest.TestCase):
    def setUp(self):
        for tool in ("Xvfb", "weston", "xdotool"):
            if shutil.which(tool) is None:
                self.fail(f"{tool} is not installed (scripts/deps.sh installs it)")
        scratch = tempfile.TemporaryDirectory(prefix="quintaveo-nested-")
        self.addCleanup(scratch.cleanup)
        self.dir = pathlib.Path(scratch.name)
        runtime = self.dir / "runtime"
        runtime.mkdir(mode=0o700)

        read, write = os.pipe()
        xvfb = spawn(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"], None,
                     self.dir / "xvfb.log", pass_fds=(write,))
        self.addCleanup(stop, xvfb)
        os.close(write)
        with os.fdopen(read) as pipe:
            number = pipe.readline().strip()
        self.assertTrue(number, "Xvfb could not start")
        self.env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": str(self.dir),
                    "XDG_RUNTIME_DIR": str(runtime), "DISPLAY": f":{number}",
                    "LSAN_OPTIONS": os.environ.get("LSAN_OPTIONS", "")}

        socket = "quintaveo-nested"
        weston = spawn(["weston", "--backend=x11-backend.so", "--use-pixman", "--no-config", f"--socket={socket}",
                        "--idle-time=0", "--width=1024", "--height=700", f"--log={self.dir / 'weston.log'}"],
                       self.env, self.dir / "weston.out")
        self.addCleanup(stop, weston)

        def listening():
            if weston.poll() is not None:
                self.fail("weston ended at start: " + (self.dir / "weston.log").read_text())
            return (runtime / socket).exists()

        wait_for("weston's socket", listening)

        self.errors = self.dir / "game.err"
        env = dict(self.env, WAYLAND_DISPLAY=socket, QT_QPA_PLATFORM="wayland",
                   QT_LOGGING_RULES="qt.qpa.wayland.debug=true")
        self.game = spawn([GAME], env, self.errors)
        self.addCleanup(stop, self.game)

    def applied(self):
        """The states of every configure the game applied, in order."""
        return [m.group(3) for m in APPLIED.finditer(self.errors.read_text())]

    def wait_applied(self, what, predicate):
        def seen():
            if self.game.poll() is not None:
                self.fail(f"the game ended with {self.game.returncode}:\n" + self.errors.read_text())
            return predicate(self.applied())

        wait_for(what, seen)

    def test_compositor_bindings_never_end_the_game(self):
        self.wait_applied("the main window to be shown and active", lambda states: any("Active" in s for s in states))
        for key, state in (("super+shift+m", "WindowMaximized"), ("super+shift+f", "WindowFullScreen"),
                           ("super+shift+m", "WindowMaximized")):
            with self.subTest(key=key):
                before = len(self.applied())
                subprocess.run(["xdotool", "key", key], env=self.env, check=True, timeout=20)

                def grown_then_normal(states):
                    later = states[before:]
                    grown = [i for i, s in enumerate(later) if state in s]
                    return grown and any("Maximized" not in s and "FullScreen" not in s
                                         for s in later[grown[0] + 1:])

                self.wait_applied(f"{state}, then the normal state", grown_then_normal)
        time.sleep(0.5)  # commits at the restored size reach the compositor
        self.assertIsNone(self.game.poll(), self.errors.read_text())
        others = [line for line in self.errors.read_text().splitlines() if not line.startswith("qt.qpa.wayland")]
        self.assertEqual(others, [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
