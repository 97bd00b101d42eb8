#!/usr/bin/env python3
"""Plays the installed game once, as a player starting it from the menu would:
on a private X server with the session and accessibility buses, one click on
a tile next to the gap, which must slide it, then a click on "Sair". The game
must end with status 0 and nothing on standard error. Run with the system's
Python, which has pyatspi.

Usage: check_installed_game.py GAME      (/usr/games/VoQuintaveo)
"""
import os
import pathlib
import sys

sys.dont_write_bytecode = True  # nothing is written into the source tree
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "support"))
from private_desktop import Session, wait_for  # noqa: E402

# The board's description after tile 8 slid into the gap at the start.
MOVED = "Movimentos: 1. Vazio: linha 3, coluna 2. "


def main(game):
    with Session("installed") as session:
        session.start_xvfb(1024, 768)
        session.start_session_bus()
        session.start_accessibility_bus()
        process = session.start("game", [game], {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"})
        # pyatspi finds the buses through the environment it is loaded in.
        os.environ.clear()
        os.environ.update(session.env)
        import pyatspi
        from gi.repository import Atspi

        def find(node, role, name):
            if node.getRole() == role and node.name == name:
                return node
            for i in range(node.childCount):
                child = node.getChildAtIndex(i)
                found = find(child, role, name) if child is not None else None
                if found is not None:
                    return found
            return None

        def window():
            if process.poll() is not None:
                raise AssertionError(f"the game ended with {process.returncode}:\n{session.tail('game')}")
            desktop = pyatspi.Registry.getDesktop(0)
            for i in range(desktop.childCount):
                app = desktop.getChildAtIndex(i)
                found = find(app, pyatspi.ROLE_FRAME, "Velzor Quintaveo") if app is not None else None
                if found is not None and find(found, pyatspi.ROLE_PANEL, "Tabuleiro") is not None:
                    return found
            return None

        def click(node):
            box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            Atspi.generate_mouse_event(box.x + box.width // 2, box.y + box.height // 2, "b1c")

        frame = wait_for("the main window on the accessibility bus", window, timeout=30)
        board = find(frame, pyatspi.ROLE_PANEL, "Tabuleiro")
        click(find(board, pyatspi.ROLE_PUSH_BUTTON, "8"))
        wait_for(f"the board to read {MOVED!r}", lambda: board.description.startswith(MOVED))
        click(find(frame, pyatspi.ROLE_PUSH_BUTTON, "Sair"))
        wait_for("the game to end after Sair", lambda: process.poll() is not None)
        errors = session.log("game").read_text(errors="replace")
        if process.returncode != 0 or errors:
            raise AssertionError(f"the game ended with {process.returncode}, standard error:\n{errors}")
    print(f"PASS: {game} installed, played a slide and left through Sair")
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1]))
