#!/usr/bin/env python3
"""Shows the real game under a real X window manager on a private Xvfb and
checks what the window manager makes of its two windows: the actions it
allows them, where the whole frame sits, and that its close shortcut (Alt+F4)
closes the about box like "Fechar" and the main window like "Sair", with
status 0 and nothing of the game's own on standard error.

Usage: check_window_manager.py GAME WINDOW_MANAGER   (metacity, openbox or kwin_x11)

Everything started here is stopped again, pass or fail; a server or window
manager that cannot start fails the test.
"""
import math
import os
import pathlib
import re
import sys
import unittest

sys.dont_write_bytecode = True  # nothing is written into the source tree
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "support"))
from private_desktop import Session, wait_for  # noqa: E402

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
# design, and KWin offers minimise; every window manager that honours the
# hints in full refuses them too.
REFUSED_WHERE_HONOURED = {"_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_FULLSCREEN"}
HONOURS_HINTS = {"metacity": True, "openbox": False, "kwin_x11": False}

# What Qt itself may say on standard error, not the game: since 6.8, that a
# C locale was switched to a UTF-8 one.
QT_LOCALE_NOTICE = re.compile(r'^(Detected locale "C" with character encoding|Qt depends on a UTF-8 locale'
                              r'|If this causes problems, reconfigure your locale|for more information\.$)')


class WindowManager(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = Session(WM)
        try:
            cls.session.env["NO_AT_BRIDGE"] = "1"
            cls.session.start_xvfb(*SCREEN)
            cls.session.start_window_manager(WM)
        except BaseException:
            cls.session.close()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.session.close()

    @classmethod
    def tool(cls, command, check=True):
        return cls.session.run(command, check=check)

    # --- the game -----------------------------------------------------------

    def start_game(self, **env):
        self.game = self.session.start("game", [GAME], dict(env, QT_QPA_PLATFORM="xcb"))
        self.stderr_path = self.session.log("game")
        self.addCleanup(self.session.stop, self.game)
        self.addCleanup(self.stderr_path.unlink, missing_ok=True)
        return self.wait_window(MAIN_SIZE)

    def windows(self):
        out = self.tool(["xdotool", "search", "--onlyvisible", "--name", f"^{TITLE}$"], check=False)
        return [int(w) for w in out.split()]

    def client_rect(self, window):
        out = self.tool(["xwininfo", "-id", str(window)])
        value = {key: int(re.search(rf"{key}:\s+(-?\d+)", out).group(1))
                 for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height")}
        return (value["Absolute upper-left X"], value["Absolute upper-left Y"], value["Width"], value["Height"])

    def wait_window(self, size, slack=0):
        """The game's window of size, give or take slack pixels a side, once
        the window manager has framed it."""
        def found():
            if self.game.poll() is not None:
                raise AssertionError(f"the game ended with {self.game.returncode}: {self.stderr_path.read_text()}")
            for window in self.windows():
                width, height = self.client_rect(window)[2:]
                if abs(width - size[0]) <= slack and abs(height - size[1]) <= slack and self.frame_extents(window):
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

    def active(self, window):
        """Whether window has the keyboard and the window manager knows it:
        the window manager's close shortcut acts on the window it holds
        active, which it records after it gives the focus."""
        if self.tool(["xdotool", "getwindowfocus"], check=False).strip() != str(window):
            return False
        match = re.search(r"window id # (0x[0-9a-f]+)", self.tool(["xprop", "-root", "_NET_ACTIVE_WINDOW"]))
        return match is not None and int(match.group(1), 16) == window

    def alt_f4(self, window):
        if not self.active(window):
            self.tool(["xdotool", "windowactivate", "--sync", str(window)], check=False)
        wait_for("the window to take the focus", lambda: self.active(window))
        self.tool(["xdotool", "key", "--clearmodifiers", "alt+F4"])

    def window_manager_caught_up(self, window):
        """Returns once the window manager has handled every request sent to
        it before: it handles them in order, and this one shows."""
        for change in ("add", "remove"):
            self.tool(["wmctrl", "-i", "-r", str(window), "-b", f"{change},above"])
            wait_for(f"the window manager to {change} the above state",
                     lambda: ("_NET_WM_STATE_ABOVE" in self.prop(window, "_NET_WM_STATE")) == (change == "add"))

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

    def expect_size_as_asked(self, window, size, scale):
        # Qt asks for the logical size times the scale, rounded half up, and
        # places the window for that size. At 1.5 it also asks for size steps
        # of two device pixels, which metacity keeps to: an odd size asked for
        # must not grow the frame a pixel past the centre it was placed on.
        asked = tuple(math.floor(side * scale + 0.5) for side in size)
        self.assertEqual(self.client_rect(window)[2:], asked)

    def kwin_numbers_equal_captions(self):
        """KWin before 6 adds " <2>" to the caption of any window whose title
        another window shares, dialogs included; only the types of desktop
        furniture (dock, splash, notification...) are spared, none of which an
        about box is. KWin 6 no longer does."""
        if WM != "kwin_x11":
            return False
        version = re.search(r"(\d+)\.", self.tool(["kwin_x11", "--version"]))
        return version is not None and int(version.group(1)) < 6

    def expect_caption_is_the_title(self, window):
        # What the window asks for, and what the window manager shows when
        # it shows something else.
        self.assertIn(f'_NET_WM_NAME(UTF8_STRING) = "{TITLE}"', self.prop(window, "_NET_WM_NAME"))
        visible = re.search(r'= "(.*)"', self.prop(window, "_NET_WM_VISIBLE_NAME"))
        self.assertIn(visible.group(1) if visible else TITLE, (TITLE,), "the caption shown")

    def expect_move_and_close_only(self, window):
        actions = self.allowed_actions(window)
        self.assertLessEqual(ALLOWED, actions)
        self.assertFalse(actions & REFUSED, actions)
        if HONOURS_HINTS[WM]:
            self.assertFalse(actions & REFUSED_WHERE_HONOURED, actions)

    def finish(self, main, allowed=None):
        self.alt_f4(main)
        self.assertEqual(self.game.wait(timeout=20), 0, self.stderr_path.read_text())
        lines = self.stderr_path.read_text().splitlines()
        self.assertEqual([line for line in lines if not (allowed and allowed.match(line))], [])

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
                    self.window_manager_caught_up(window)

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

    def test_about_box_minimised_by_the_desktop_comes_back_over_the_game(self):
        # A minimised modal box leaves the main window blocked; if it stays
        # on screen, it looks frozen to a player who does not see the box.
        main = self.start_game()
        box = self.open_about_box(main)
        wait_for("the box to take the focus", lambda: self.active(box))
        self.tool(["xdotool", "windowminimize", "--sync", str(box)])
        # Openbox minimises the main window with its box, after the box:
        # whether it did is known once it has handled a later request.
        self.window_manager_caught_up(main)
        if main in self.windows():
            # Still on screen: the player clicks it, on a tile.
            self.tool(["xdotool", "mousemove", "--window", str(main), "100", "100", "click", "1"])
        else:
            # Minimised with its box (openbox): the player restores it, as
            # from a task bar.
            self.tool(["xdotool", "windowactivate", str(main)], check=False)
        wait_for("the box back on screen with the focus", lambda: box in self.windows() and self.active(box))
        self.assertIsNone(self.game.poll())
        self.alt_f4(box)
        wait_for("the about box to close", lambda: box not in self.windows())
        self.finish(main)

    def test_frames_centred_at_fractional_scales(self):
        # The window manager's frame is measured in device pixels, the
        # game's place in logical ones, of which a device pixel is a part.
        for scale in (1.25, 1.5):
            with self.subTest(scale=scale):
                self.game = self.session.start("game", [GAME],
                                               {"QT_QPA_PLATFORM": "xcb", "QT_SCALE_FACTOR": str(scale)})
                self.stderr_path = self.session.log("game")
                try:
                    main = self.wait_window(tuple(side * scale for side in MAIN_SIZE), slack=2)
                    self.expect_size_as_asked(main, MAIN_SIZE, scale)
                    self.expect_frame_centred(main)
                    self.tool(["xdotool", "mousemove", "--window", str(main), str(round(ABOUT_BUTTON[0] * scale)),
                               str(round(ABOUT_BUTTON[1] * scale)), "click", "1"])
                    box = self.wait_window(tuple(side * scale for side in ABOUT_SIZE), slack=2)
                    self.expect_size_as_asked(box, ABOUT_SIZE, scale)
                    self.expect_frame_centred(box)
                    self.alt_f4(box)
                    wait_for("the about box to close", lambda: box not in self.windows())
                    self.finish(main)
                finally:
                    self.session.stop(self.game)
                    self.stderr_path.unlink(missing_ok=True)

    def test_about_box_caption_is_the_title_alone(self):
        main = self.start_game()
        box = self.open_about_box(main)
        self.expect_caption_is_the_title(main)
        if self.kwin_numbers_equal_captions():
            # Recorded as it is, so that a change either way shows.
            self.assertRegex(self.prop(box, "_NET_WM_VISIBLE_NAME"), rf'= "{TITLE} <2>')
        else:
            self.expect_caption_is_the_title(box)
        self.alt_f4(box)
        wait_for("the about box to close", lambda: box not in self.windows())
        self.finish(main)

    def test_c_locale_prints_nothing_of_the_games_own(self):
        # A terminal with no locale set: Qt may say it switched to UTF-8, the
        # game itself has nothing to say.
        main = self.start_game(LANG=None, LC_ALL="C")
        self.finish(main, allowed=QT_LOCALE_NOTICE)


if __name__ == "__main__":
    unittest.main(verbosity=2)
