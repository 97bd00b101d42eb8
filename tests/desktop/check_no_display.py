#!/usr/bin/env python3
"""Runs the real game where no window system can be reached and checks that it
says so in one line and exits with status 1, without aborting or dumping core;
and where one is reached after another failed, that it starts as Qt would.

Usage: check_no_display.py GAME
"""
import os
import pathlib
import resource
import select
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest

GAME = os.path.abspath(sys.argv[1])
del sys.argv[1:]

# Settings from the caller's desktop that would change which window system the
# game tries.
CLEARED = ("DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE",
           "XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP")


class NoDisplay(unittest.TestCase):
    def setUp(self):
        scratch = tempfile.TemporaryDirectory(prefix="quintaveo-nodisplay-")
        self.addCleanup(scratch.cleanup)
        self.dir = pathlib.Path(scratch.name)
        self.runtime = self.dir / "runtime"
        self.runtime.mkdir(mode=0o700)
        # A socket file with nothing listening on it: a compositor that died.
        dead = socket.socket(socket.AF_UNIX)
        dead.bind(str(self.runtime / "wayland-dead"))
        dead.close()

    def run_game(self, env, args=()):
        full = {k: v for k, v in os.environ.items() if k not in CLEARED}
        full["XDG_RUNTIME_DIR"] = str(self.runtime)
        # A UTF-8 locale, as any session has: in a C one Qt 6.8 adds lines of
        # its own, which are not the game's.
        full["LANG"] = "C.UTF-8"
        full.pop("LC_ALL", None)
        full.update(env)
        full = {k: v for k, v in full.items() if v is not None}

        def allow_core():
            # As large as this user may make it: an ordinary user cannot
            # raise the hard limit, and a crash still shows in the status.
            hard = resource.getrlimit(resource.RLIMIT_CORE)[1]
            resource.setrlimit(resource.RLIMIT_CORE, (hard, hard))

        return subprocess.run([GAME, *args], env=full, cwd=self.dir, capture_output=True, text=True,
                              timeout=60, preexec_fn=allow_core)

    def test_one_line_and_status_1(self):
        # (case, environment, arguments, what the line must name)
        cases = [
            ("no display at all", {}, (), "DISPLAY não está definido"),
            ("X display that points nowhere", {"DISPLAY": ":4077"}, (), '":4077"'),
            ("Wayland socket that does not exist", {"QT_QPA_PLATFORM": "wayland", "WAYLAND_DISPLAY": "wayland-none"},
             (), '"wayland-none"'),
            ("dead Wayland socket", {"QT_QPA_PLATFORM": "wayland", "WAYLAND_DISPLAY": "wayland-dead"}, (),
             '"wayland-dead"'),
            ("Wayland session with neither display", {"XDG_SESSION_TYPE": "wayland"}, (),
             'Wayland "wayland-0" nem um ecrã X'),
            ("Wayland session, no runtime directory", {"QT_QPA_PLATFORM": "wayland", "XDG_RUNTIME_DIR": None}, (),
             '"wayland-0"'),
            # Qt's own option still chooses the window system, over the environment.
            ("-platform wayland", {"QT_QPA_PLATFORM": "xcb", "DISPLAY": ":4077", "WAYLAND_DISPLAY": "wayland-dead"},
             ("-platform", "wayland"), '"wayland-dead"'),
            # Two plugins that go to the same socket: the place is named once.
            ("platform list with two ways to one Wayland socket",
             {"QT_QPA_PLATFORM": "wayland-egl;wayland", "WAYLAND_DISPLAY": "wayland-dead"}, (),
             'o ecrã Wayland "wayland-dead".'),
            ("platform list, Wayland twice and then X",
             {"QT_QPA_PLATFORM": "wayland;wayland-egl;xcb", "WAYLAND_DISPLAY": "wayland-dead", "DISPLAY": ":4077"}, (),
             'o ecrã Wayland "wayland-dead" nem o ecrã X ":4077".'),
        ]
        for name, env, args, names in cases:
            with self.subTest(name):
                run = self.run_game(env, args)
                self.assertNotEqual(run.returncode, -signal.SIGABRT, "aborted:\n" + run.stderr)
                self.assertEqual(run.returncode, 1, run.stderr)
                lines = run.stderr.splitlines()
                self.assertEqual(len(lines), 1, "stderr:\n" + run.stderr)
                self.assertTrue(run.stderr.endswith("\n"))
                self.assertTrue(lines[0].startswith("VoQuintaveo: não foi possível abrir "), lines[0])
                self.assertIn(names, lines[0])
                places = lines[0].removeprefix("VoQuintaveo: não foi possível abrir ").removesuffix(".").split(" nem ")
                self.assertEqual(len(places), len(set(places)), "a place named twice: " + lines[0])
                self.assertEqual(run.stdout, "")
                self.assertEqual([p.name for p in self.dir.iterdir() if p.name.startswith("core")], [])

    def test_a_start_that_falls_back_passes_qts_messages_on(self):
        # Wayland is tried first and fails; the game then runs offscreen. What
        # Qt said about the failed attempt still reaches standard error.
        full = {k: v for k, v in os.environ.items() if k not in CLEARED}
        full.update(XDG_RUNTIME_DIR=str(self.runtime), QT_QPA_PLATFORM="wayland;offscreen",
                    WAYLAND_DISPLAY="wayland-dead")
        seen = b""
        # Leaving the block closes the pipe as well as ending the game.
        with subprocess.Popen([GAME], env=full, cwd=self.dir, stdout=subprocess.DEVNULL,
                              stderr=subprocess.PIPE) as game:
            try:
                deadline = time.monotonic() + 60
                while b'platform plugin "wayland"' not in seen and time.monotonic() < deadline:
                    if game.poll() is not None:
                        break
                    ready, _, _ = select.select([game.stderr], [], [], 0.5)
                    if ready:
                        seen += os.read(game.stderr.fileno(), 4096)
                self.assertIsNone(game.poll(), "the game ended:\n" + seen.decode(errors="replace"))
            finally:
                game.kill()
        self.assertIn(b'Could not load the Qt platform plugin "wayland"', seen)
        self.assertNotIn("não foi possível".encode(), seen)


if __name__ == "__main__":
    unittest.main(verbosity=2)
