#!/usr/bin/env python3
"""Runs the real game on a private weston nested on a private Xvfb, where
weston's desktop shell has a keyboard, and has the compositor itself maximise
and full-screen the main window with its own key bindings (Super+Shift+M,
Super+Shift+F), as a player would. Expects each grown state to be followed by
the normal one, the game's commits at its own size to be taken by the
compositor, the game to keep running, and nothing on standard error but the
Wayland protocol log it is run with.

What happened is read from that log (WAYLAND_DEBUG=client), which libwayland
writes the same way whatever Qt's version: the configure events the
compositor sent, the keyboard focus, and the game's answers.

Usage: check_weston_bindings.py GAME

Everything started here is stopped again, pass or fail; a server that cannot
start fails the test.
"""
import os
import pathlib
import re
import sys
import unittest

sys.dont_write_bytecode = True  # nothing is written into the source tree
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "support"))
from private_desktop import Session, wait_for  # noqa: E402

GAME = os.path.abspath(sys.argv[1])
del sys.argv[1:]

# The main window's size with the caption the game draws where weston draws none.
NORMAL = (575, 500)
# libwayland's log line: a time stamp, from 1.23 the event queue's name, an
# arrow for a request, then the object (interface@id before 1.23, #id since).
STAMP = re.compile(r"^(discarded )?\[\s*\d+\.\d+\] ")
LINE = re.compile(r"^\[\s*\d+\.\d+\]\s+(?:\{[^}]*\}\s+)?(->\s+)?(\w+)[@#](\d+)\.(\w+)\((.*)\)$")


def protocol(text):
    """Each protocol message in the log, in order: (request?, interface, id,
    message, arguments); and the lines that are not protocol messages."""
    messages, others = [], []
    for line in text.splitlines():
        match = LINE.match(line)
        if match:
            messages.append((bool(match.group(1)), match.group(2), int(match.group(3)), match.group(4),
                             match.group(5)))
        elif not STAMP.match(line):
            others.append(line)
    return messages, others


class WestonBindings(unittest.TestCase):
    def setUp(self):
        self.session = Session("nested")
        self.addCleanup(self.session.close)
        self.session.start_xvfb(1280, 1024)
        self.session.start_weston("x11", 1024, 700)
        self.game = self.session.start("game", [GAME], {"QT_QPA_PLATFORM": "wayland", "WAYLAND_DEBUG": "client"})

    def messages(self):
        if self.game.poll() is not None:
            self.fail(f"the game ended with {self.game.returncode}:\n" + self.session.tail("game", 60))
        return protocol(self.session.log("game").read_text(errors="replace"))[0]

    @staticmethod
    def configures(messages):
        """(index, width, height) of every toplevel configure."""
        return [(i, int(w), int(h)) for i, (request, interface, _, name, args) in enumerate(messages)
                if not request and interface == "xdg_toplevel" and name == "configure"
                for w, h in [args.split(",")[:2]]]

    @staticmethod
    def has_keyboard(messages):
        focus = [name for request, interface, _, name, _ in messages
                 if not request and interface == "wl_keyboard" and name in ("enter", "leave")]
        return bool(focus) and focus[-1] == "enter"

    @staticmethod
    def committed_after(messages, index):
        """Whether the compositor has taken a commit the game made after
        message index: a frame callback asked for after it has been called."""
        for i in range(index + 1, len(messages)):
            request, interface, _, name, args = messages[i]
            if request and interface == "wl_surface" and name == "frame":
                callback = int(re.search(r"wl_callback[@#](\d+)", args).group(1))
                return any(not r and f == "wl_callback" and n == "done" and o == callback
                           for r, f, o, n, _ in messages[i + 1:])
        return False

    def test_compositor_bindings_never_end_the_game(self):
        wait_for("the main window configured and given the keyboard",
                 lambda: self.configures(self.messages()) and self.has_keyboard(self.messages()))
        for key in ("super+shift+m", "super+shift+f", "super+shift+m"):
            with self.subTest(key=key):
                before = len(self.messages())
                wait_for("the game to hold the keyboard", lambda: self.has_keyboard(self.messages()))
                self.session.run(["xdotool", "key", key], check=True)

                def grown_then_normal():
                    messages = self.messages()
                    later = [c for c in self.configures(messages) if c[0] >= before]
                    grown = [n for n, (_, w, h) in enumerate(later) if w > NORMAL[0] or h > NORMAL[1]]
                    if not grown:
                        return None
                    normal = [i for i, w, h in later[grown[0] + 1:] if (w, h) in ((0, 0), NORMAL)]
                    return normal and self.committed_after(messages, normal[0])

                wait_for(f"{key}: a grown configure, then the normal one taken with a commit", grown_then_normal)
        self.assertIsNone(self.game.poll(), self.session.tail("game", 60))
        errors = [m for m in self.messages() if m[1] == "wl_display" and m[3] == "error"]
        self.assertEqual(errors, [])
        others = protocol(self.session.log("game").read_text(errors="replace"))[1]
        self.assertEqual(others, [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
