#!/usr/bin/env python3
"""Shows the real game under a real X window manager on a private Xvfb and
checks what the window manager makes of its two windows: the Motif hints it
reads, the actions it then allows, where the whole frame sits, and that its
close shortcut (Alt+F4) closes the about box like "Fechar" and the main window
like "Sair", with status 0.

Usage: check_window_manager.py GAME WINDOW_MANAGER   (metacity or openbox)

Everything started here is stopped again, pass or fail; a server or window
manager that cannot start fails the test.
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
WM = sys.argv[2]
del sys.argv[1:]

SCREEN = (1280, 1024)
TITLE = "Velzor Quintaveo"
MAIN_SIZE = (575, 480)
ABOUT_SIZE = (242, 143)
ABOUT_BUTTON = (491 + 40, 396 + 12)  # the middle of the main window's "Velzor" button

# What the windows may be asked to do, and what they must not be.
ALLOWED = {"_NET_WM_ACTION_MOVE", "_NET_WM_ACTION_CLOSE"}
REFUSED = {"_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT"}
# Openbox draws minimise and offers full screen whatever the hints say, by
# design; every window manager that honours the hints refuses them too.
REFUSED_WHERE_HONOURED = {"_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_FULLSCREEN"}
HONOURS_HINTS = {"metacity": True, "openbox": False}

# flags (functions | decorations), functions (move | close), decorations (border | title)
MOTIF_HINTS = [0x3, 0x24, 0xA, 0x0, 0x0]





class WindowManager(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        for tool in ("Xvfb", WM, "xprop", "xwininfo", "xdotool", "wmctrl"):
            if shutil.which(tool) is None:
                raise AssertionError(f"{tool} is not installed (scripts/deps.sh installs it)")
        cls.scratch = tempfile.TemporaryDirectory(prefix=f"quintaveo-{WM}-")
        cls.dir = pathlib.Path(cls.scratch.name)
        runtime = cls.dir / "runtime"
        runtime.mkdir(mode=0o700)
        home = cls.dir / "home"
        home.mkdir()
        cls.xvfb = cls.wm = None
        try:
            cls.start_x_server()
            cls.env = {
                "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
                "HOME": str(home),
                "XDG_RUNTIME_DIR": str(runtime),
                "XDG_CONFIG_HOME": str(home / ".config"),
                "XDG_CACHE_HOME": str(home / ".cache"),
                "DISPLAY": cls.display,
                "GSETTINGS_BACKEND": "memory",
                "NO_AT_BRIDGE": "1",
                "LSAN_OPTIONS": os.environ.get("LSAN_OPTIONS", ""),
            }
            cls.start_window_manager()
        except BaseException:
            cls.tearDownClass()
            raise

    @classmethod
    def tearDownClass(cls):
        stop(cls.wm)
        stop(cls.xvfb)
        cls.scratch.cleanup()

    @classmethod
    def start_x_server(cls):
        read, write = os.pipe()
        cls.xvfb = spawn(["Xvfb", "-displayfd", str(write), "-screen", "0", f"{SCREEN[0]}x{SCREEN[1]}x24",
                          "-nolisten", "tcp"], None, cls.dir / "xvfb.log", pass_fds=(write,))
        os.close(write)
        with os.fdopen(read) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise AssertionError("Xvfb could not start: " + (cls.dir / "xvfb.log").read_text())
        cls.display = f":{number}"

    @classmethod
    def start_window_manager(cls):
        command = {"metacity": ["metacity", "--sm-disable", "--replace"], "openbox": ["openbox"]}[WM]
        cls.wm = spawn(command, cls.env, cls.dir / "wm.log")

        def managing():
            if cls.wm.poll() is not None:
                raise AssertionError(f"{WM} ended at start: " + (cls.dir / "wm.log").read_text())
            out = cls.tool(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False)
            return "window id" in out

        wait_for(f"{WM} to manage the screen", managing)

    @classmethod
    def tool(cls, command, check=True):
        result = subprocess.run(command, env=cls.env, capture_output=True, text=True, timeout=20)
        if check and result.returncode != 0:
            raise AssertionError(f"{' '.join(command)}: {result.stderr}")
        return result.stdout

    # --- the game -----------------------------------------------------------

    def start_game(self):
        env = dict(self.env, QT_QPA_PLATFORM="xcb")
        self.stderr_path = self.dir / "game.err"
        self.game = spawn([GAME], env, self.stderr_path)
        self.addCleanup(stop, self.game)
        return self.wait_window(MAIN_SIZE)

    def windows(self):
        out = self.tool(["xdotool", "search", "--onlyvisible", "--name", f"^{TITLE}$"], check=False)
        return [int(w) for w in out.split()]

    def client_rect(self, window):
        out = self.tool(["xwininfo", "-id", str(window)])
        value = {key: int(re.search(rf"{key}:\s+(-?\d+)", out).group(1))
                 for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height")}
        return (value["Absolute upper-left X"], value["Absolute upper-left Y"], value["Width"], value["Height"])

    def wait_window(self, size):
        def found():
            if self.game.poll() is not None:
                raise AssertionError(f"the game ended with {self.game.returncode}: {self.stderr_path.read_text()}")
            for window in self.windows():
                if self.client_rect(window)[2:] == size and self.frame_extents(window):
                    return window
            return None

        return wait_for(f"a {size[0]}x{size[1]} window titled {TITLE}", found)

    def prop(self, window, name):
        return self.tool(["xprop", "-id", str(window), name], check=False)

    def frame_extents(self, window):
        match = re.search(r"= (\d+), (\d+), (\d+), (\d+)", self.prop(window, "_NET_FRAME_EXTENTS"))
        return tuple(int(v) for v in match.groups()) if match else None

    def allowed_actions(self, window):
        out = self.prop(window, "_NET_WM_ALLOWED_ACTIONS")
        return set(re.findall(r"_[A-Z_]+ACTION_[A-Z_]+", out))

    def open_about_box(self, main):
        self.tool(["xdotool", "mousemove", "--window", str(main), str(ABOUT_BUTTON[0]), str(ABOUT_BUTTON[1]),
                   "click", "1"])
        return self.wait_window(ABOUT_SIZE)

    def alt_f4(self, window):
        self.tool(["xdotool", "windowactivate", "--sync", str(window)], check=False)
        wait_for("the window to take the focus",
                 lambda: self.tool(["xdotool", "getwindowfocus"], check=False).strip() == str(window))
        self.tool(["xdotool", "key", "--clearmodifiers", "alt+F4"])

    def expect_frame_centred(self, window):
        left, right, top, bottom = self.frame_extents(window)
        x, y, width, height = self.client_rect(window)
        # Twice the centre, so that half pixels stay whole.
        frame_x2 = 2 * (x - left) + width + left + right
        frame_y2 = 2 * (y - top) + height + top + bottom
        area_x2, area_y2 = SCREEN  # no panel on this screen: the work area is all of it
        message = (f"frame {width + left + right}x{height + top + bottom} at ({x - left},{y - top}), "
                   f"centre ({frame_x2 / 2},{frame_y2 / 2}), screen centre ({area_x2 / 2},{area_y2 / 2})")
        self.assertLessEqual(abs(frame_x2 - area_x2), 2, message)
        self.assertLessEqual(abs(frame_y2 - area_y2), 2, message)

    def expect_move_and_close_only(self, window):
        hints = self.prop(window, "_MOTIF_WM_HINTS")
        self.assertEqual([int(v, 16) for v in re.findall(r"0x[0-9a-f]+", hints)], MOTIF_HINTS, hints)
        actions = self.allowed_actions(window)
        self.assertLessEqual(ALLOWED, actions)
        self.assertFalse(actions & REFUSED, actions)
        if HONOURS_HINTS[WM]:
            self.assertFalse(actions & REFUSED_WHERE_HONOURED, actions)

    def finish(self, main):
        self.alt_f4(main)
        self.assertEqual(self.game.wait(timeout=20), 0, self.stderr_path.read_text())
        self.assertEqual(self.stderr_path.read_text(), "")

    # --- the checks ---------------------------------------------------------

    def test_main_window_moves_closes_and_is_centred(self):
        main = self.start_game()
        self.expect_move_and_close_only(main)
        self.expect_frame_centred(main)
        self.finish(main)

    def test_full_screen_and_maximise_requests_leave_the_windows_as_they_were(self):
        # Openbox grants full screen to any window, fixed-size or not; a
        # window that took it would sit uncaptioned in the screen's corner.
        main = self.start_game()
        windows = [(main, self.client_rect(main))]
        box = self.open_about_box(main)
        windows.append((box, self.client_rect(box)))
        for window, place in windows:
            for state in ("fullscreen", "maximized_vert,maximized_horz"):
                with self.subTest(window=window, state=state):
                    self.tool(["wmctrl", "-i", "-r", str(window), "-b", f"add,{state}"])
                    time.sleep(0.5)

                    def as_before():
                        if self.game.poll() is not None:
                            raise AssertionError(f"the game ended: {self.stderr_path.read_text()}")
                        states = self.prop(window, "_NET_WM_STATE")
                        return ("FULLSCREEN" not in states and "MAXIMIZED" not in states
                                and self.client_rect(window) == place)

                    wait_for(f"the window back at {place} in the normal state", as_before)
                    self.expect_frame_centred(window)
        self.alt_f4(box)
        wait_for("the about box to close", lambda: box not in self.windows())
        self.finish(main)

    def test_about_box_moves_closes_and_is_centred(self):
        main = self.start_game()
        box = self.open_about_box(main)
        self.expect_move_and_close_only(box)
        self.expect_frame_centred(box)
        # The close shortcut hides the box like "Fechar"; the game plays on.
        self.alt_f4(box)
        wait_for("the about box to close", lambda: box not in self.windows())
        self.assertIsNone(self.game.poll())
        self.assertEqual(self.windows(), [main])
        # Shown again where it was, and closed the same way.
        box = self.open_about_box(main)
        self.expect_frame_centred(box)
        self.alt_f4(box)
        wait_for("the about box to close again", lambda: box not in self.windows())
        self.finish(main)


if __name__ == "__main__":
    unittest.main(verbosity=2)
