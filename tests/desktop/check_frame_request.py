#!/usr/bin/env python3
"""Starts the real game on a private Xvfb where no window manager runs but
one seems to, and checks whether the game asks for its frame: a
_NET_REQUEST_FRAME_EXTENTS message to the root window, before the window is
mapped. A window manager that ended leaves on the root the list of what it
answers; asked, it never answers, and the first showing waits a second. A
living one names itself on its check window, and is asked.

Usage: check_frame_request.py GAME

Everything started here is stopped again, pass or fail; a server that cannot
start fails the test.
"""
import ctypes
import os
import pathlib
import sys
import unittest

sys.dont_write_bytecode = True  # nothing is written into the source tree
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "support"))
from private_desktop import Session, load_xlib, wait_for  # noqa: E402

GAME = os.path.abspath(sys.argv[1])
del sys.argv[1:]

CLIENT_MESSAGE = 33
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
PROP_MODE_REPLACE = 0
XA_ATOM = 4
XA_WINDOW = 33

xlib = load_xlib()
xlib.XInternAtom.restype = ctypes.c_ulong
xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
xlib.XCreateSimpleWindow.restype = ctypes.c_ulong
xlib.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_int] * 2 + [ctypes.c_uint] * 3 + [
    ctypes.c_ulong] * 2
xlib.XDestroyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
xlib.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int,
                                 ctypes.c_int, ctypes.c_void_p, ctypes.c_int]
xlib.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
xlib.XPending.argtypes = [ctypes.c_void_p]
xlib.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong)]


class PretendWindowManager:
    """What a window manager puts on the root window, from a connection of the
    test's own: the list of what it answers, frame-extent requests among
    them, and its check window; that window is destroyed again when the
    window manager is to seem ended. Records the client messages the root
    receives."""

    def __init__(self, display, living):
        self.display = xlib.XOpenDisplay(display.encode())
        if not self.display:
            raise AssertionError(f"cannot open {display}")
        self.root = xlib.XDefaultRootWindow(self.display)
        atom = lambda name: xlib.XInternAtom(self.display, name.encode(), 0)
        self.request = atom("_NET_REQUEST_FRAME_EXTENTS")
        check = xlib.XCreateSimpleWindow(self.display, self.root, 0, 0, 1, 1, 0, 0, 0)
        for window in (self.root, check):
            value = ctypes.c_ulong(check)
            xlib.XChangeProperty(self.display, window, atom("_NET_SUPPORTING_WM_CHECK"), XA_WINDOW, 32,
                                 PROP_MODE_REPLACE, ctypes.byref(value), 1)
        supported = (ctypes.c_ulong * 2)(self.request, atom("_NET_FRAME_EXTENTS"))
        xlib.XChangeProperty(self.display, self.root, atom("_NET_SUPPORTED"), XA_ATOM, 32, PROP_MODE_REPLACE,
                             supported, 2)
        if not living:
            xlib.XDestroyWindow(self.display, check)
        xlib.XSelectInput(self.display, self.root, SUBSTRUCTURE_NOTIFY_MASK)
        xlib.XSync(self.display, 0)
        self.event = ctypes.create_string_buffer(192)
        self.requests = 0

    def read(self):
        while xlib.XPending(self.display):
            xlib.XNextEvent(self.display, self.event)
            message = XClientMessageEvent.from_buffer(self.event)
            if message.type == CLIENT_MESSAGE and message.message_type == self.request:
                self.requests += 1
        return self.requests

    def close(self):
        xlib.XCloseDisplay(self.display)


class FrameRequest(unittest.TestCase):
    def setUp(self):
        self.session = Session("frame-request")
        self.addCleanup(self.session.close)
        self.session.env["NO_AT_BRIDGE"] = "1"
        self.session.start_xvfb()

    def start_game(self, living):
        wm = PretendWindowManager(self.session.env["DISPLAY"], living)
        self.addCleanup(wm.close)
        game = self.session.start("game", [GAME], {"QT_QPA_PLATFORM": "xcb"})
        self.addCleanup(self.session.stop, game)
        shown = lambda: self.session.run(["xdotool", "search", "--onlyvisible", "--name", "^Velzor Quintaveo$"])
        self.session.wait_for("the main window", shown, watch=("game",))
        wm.read()
        return wm

    def test_a_window_manager_that_ended_is_not_asked(self):
        self.assertEqual(self.start_game(living=False).requests, 0)

    def test_a_living_window_manager_is_asked(self):
        # The same watch sees the request where it is sent, whether or not
        # anything answers it.
        wm = self.start_game(living=True)
        wait_for("the request for the main window's frame", lambda: wm.read() >= 1, timeout=5)


if __name__ == "__main__":
    unittest.main(verbosity=2)
