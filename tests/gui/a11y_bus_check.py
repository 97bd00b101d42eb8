"""What a screen reader finds in the running game over AT-SPI, and what the
descriptions say, and the change events carry, after tiles are pressed
through their accessible action or clicked through the registry.
Run by a11y_bus_test.py, which starts the buses, the X server and the game."""

import collections
import re
import sys
import time

import pyatspi
from gi.repository import Atspi, GLib

GOAL = "Movimentos: 0. Vazio: linha 3, coluna 3. Podem mover: 6, 8. Resolvido."
# The game's Qt, major and minor: from 6.8 on, Qt's bridge sends announcements.
QT_VERSION = tuple(int(n) for n in sys.argv[2].split(".")[:2])
ANNOUNCES = QT_VERSION >= (6, 8)
KEY_RIGHT, KEY_DOWN, KEY_ESCAPE = 0xFF53, 0xFF54, 0xFF1B
failures = []
events = []
announcements = []
everything = []
in_list = []


def check(what, actual, expected):
    if actual != expected:
        failures.append(f"{what}: got {actual!r}, expected {expected!r}")


def pump(seconds):
    """Runs the main loop so that AT-SPI events are delivered."""
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        while context.pending():
            context.iteration(False)
        time.sleep(0.02)


def settle(node):
    """Returns once every event the game sent before now has been handled
    here. The game sends its events and answers its calls in order, so what
    it sent before answering a call that is never cached arrives first; the
    call is made after what it must follow was seen to happen."""
    for _ in range(2):
        node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


def wait_until(what, probe, expected, seconds=15):
    end = time.monotonic() + seconds
    actual = None
    while time.monotonic() < end:
        actual = probe()
        if actual == expected:
            return
        pump(0.05)
    failures.append(f"{what}: still {actual!r} after {seconds} s, expected {expected!r}")


def walk(node):
    yield node
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child)


def find(root, role, name):
    for node in walk(root):
        if node.getRole() == role and node.name == name:
            return node
    return None


def find_app():
    end = time.monotonic() + 30
    while time.monotonic() < end:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is None:
                continue
            for j in range(app.childCount):
                window = app.getChildAtIndex(j)
                if window is not None and window.name == "Velzor Quintaveo" and window.getRole() == pyatspi.ROLE_FRAME:
                    return app, window
        time.sleep(0.2)
    return None, None


def press(node, what="Press"):
    action = node.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    if what not in names:
        failures.append(f"{node.name}: no {what} action among {names}")
        return
    action.doAction(names.index(what))


def board_moves(board):
    action = board.queryAction()
    return [action.getName(i) for i in range(action.nActions)]


def on_description(event):
    # A screen reader speaks what the event carries, so it must be the new text
    # itself: a string, not the object it belongs to.
    events.append((event.source.name, event.any_data))


def on_any(event):
    """Every object event, by kind and by what sent it: the board, a tile,
    the size box (or its parts) or another control."""
    try:
        role, name = event.source.getRole(), event.source.name
    except Exception:  # gone by the time it is read, as an old board is
        role, name = None, ""
    if role == pyatspi.ROLE_PANEL and name == "Tabuleiro":
        source = "board"
    elif role == pyatspi.ROLE_PUSH_BUTTON and name.isdigit():
        source = "tile"
    elif role in (pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_TEXT, pyatspi.ROLE_LIST, pyatspi.ROLE_LIST_ITEM,
                  pyatspi.ROLE_MENU, pyatspi.ROLE_WINDOW):
        source = "size box"
    elif role is None:
        source = "gone"
    else:
        source = "other"
    everything.append((event.type, source))


def on_focus_or_name(event):
    """Focus taken, and names changed, in the order told."""
    if event.type.startswith("object:state-changed:focused"):
        if event.detail1:
            in_list.append(("focused", event.source.name))
    else:
        in_list.append(("name", event.source.name))


def on_announcement(event):
    announcements.append(event.any_data)


def told(name):
    """What the description events of the object named name carried, in order."""
    return [data for source, data in events if source == name]


def check_told_as_text():
    """Every description event so far carried a string; then forgets them."""
    for source, data in events:
        if not isinstance(data, str):
            failures.append(f"description event of {source!r} carried {type(data).__name__} {data!r}, not the text")
    events.clear()


def box_of(node):
    box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return (box.x, box.y, box.width, box.height)


def focused(node):
    return node.getState().contains(pyatspi.STATE_FOCUSED)


def movable_tile(board):
    tiles = [board.getChildAtIndex(i) for i in range(board.childCount)]
    return next(t for t in tiles if t.description.endswith("pode mover"))


def spoken(board_focused):
    """What a screen reader speaks of the board's changes told so far: an
    announcement wherever the focus is; a new description only of the object
    it follows."""
    return len(announcements) + (len(told("Tabuleiro")) if board_focused else 0)


def check_spoken_once(window, board, esquema, shuffle, about):
    """Each change of the board is spoken once: a slide, Baralhar and a new
    order with the focus on the board or elsewhere; a new size with the focus
    in the size box."""
    pyatspi.Registry.registerEventListener(on_announcement, "object:announcement")
    pyatspi.Registry.registerEventListener(on_any, "object")
    # As a player reaches the board: from the about button, the arrow key.
    about.queryComponent().grabFocus()
    wait_until("focus on Velzor", lambda: focused(about), True)
    Atspi.generate_keyboard_event(KEY_RIGHT, None, Atspi.KeySynthType.SYM)
    wait_until("focus on the board after Right from Velzor", lambda: focused(board), True)
    items = {c.name: c for c in (esquema.getChildAtIndex(i) for i in range(esquema.childCount))}
    changes = [("a slide", lambda: press(movable_tile(board))), ("Baralhar", lambda: press(shuffle)),
               ("Normal", lambda: press(items["Normal"], "Toggle")), ("a slide", lambda: press(movable_tile(board))),
               ("Zig Zag", lambda: press(items["Zig Zag"], "Toggle"))]
    for where in ("board", "Baralhar"):
        if where == "Baralhar":
            shuffle.queryComponent().grabFocus()
            wait_until("focus on Baralhar", lambda: focused(shuffle), True)
        settle(board)
        events.clear()
        announcements.clear()
        for what, change in changes:
            change()
            wait_until(f"the board told of {what}", lambda: len(told("Tabuleiro")) > 0, True)
            settle(board)
            check(f"descriptions of the board after {what}, focus on {where}", len(told("Tabuleiro")), 1)
            if where == "board" or ANNOUNCES:
                check(f"utterances of {what} with the focus on {where}", spoken(where == "board"), 1)
            check(f"focus still on {where} after {what}", focused(board if where == "board" else shuffle), True)
            check_told_as_text()
            announcements.clear()
    # A new size, picked with Down in the size box, is a new board, spoken
    # once too.
    size = next(n for n in walk(window) if n.getRole() == pyatspi.ROLE_COMBO_BOX)
    # Reached as a player does: Right from Velzor to the board, and on round
    # the ring to the size box, whose text field holds the keyboard for it.
    about.queryComponent().grabFocus()
    wait_until("focus on Velzor", lambda: focused(about), True)
    Atspi.generate_keyboard_event(KEY_RIGHT, None, Atspi.KeySynthType.SYM)
    wait_until("focus on the board after Right from Velzor", lambda: focused(board), True)
    Atspi.generate_keyboard_event(KEY_RIGHT, None, Atspi.KeySynthType.SYM)
    wait_until("focus in the size box after Right from the board", lambda: any(focused(n) for n in walk(size)), True)
    settle(board)
    announcements.clear()
    everything.clear()
    Atspi.generate_keyboard_event(KEY_DOWN, None, Atspi.KeySynthType.SYM)

    def new_board():
        found = find(window, pyatspi.ROLE_PANEL, "Tabuleiro")
        return found is not None and found.childCount == 16 and found.description.endswith("Resolvido.")

    wait_until("a 4 x 4 board at its goal after Down in the size box", new_board, True)
    board = find(window, pyatspi.ROLE_PANEL, "Tabuleiro")
    settle(board)
    check("the size box after Down from 3 x 3", size.name, "4 x 4")
    if ANNOUNCES:
        check("utterances of a new size with the focus in the size box", announcements, [board.description])
    # The new board arrives named and described: at most two events per cell
    # (the tile's caption, its showing), none of them a second name or a
    # description told after it showed.
    told_of_board = [(kind, source) for kind, source in everything if source not in ("size box", "other")]
    if not ANNOUNCES:
        # Before 6.8 the game holds back what Qt would tell of the new tiles
        # before the board itself shows (their names, their showing): a
        # listener meets them through the board.
        check("events of a new 4 x 4 board's tiles", [kind for kind, source in everything if source == "tile"], [])
    if len(told_of_board) > 2 * 16:
        failures.append(f"a new 4 x 4 board sent {len(told_of_board)} events, more than 2 per cell: "
                        f"{dict(collections.Counter(told_of_board))}")

    # In the open list, Down moves the highlight to the next size, which takes
    # the focus, and that is told before anything of the new board: a screen
    # reader there speaks the item highlighted, in step with it.
    pyatspi.Registry.registerEventListener(on_focus_or_name, "object:state-changed:focused",
                                           "object:property-change:accessible-name")
    opener = size.queryAction()
    opener.doAction([opener.getName(i) for i in range(opener.nActions)].index("ShowMenu"))
    wait_until("the focus in the open list", lambda: any(kind == "focused" for kind, _ in in_list), True)
    settle(window)
    in_list.clear()
    Atspi.generate_keyboard_event(KEY_DOWN, None, Atspi.KeySynthType.SYM)
    wait_until("the size box after Down in the open list", lambda: size.name, "5 x 5")
    settle(window)
    check("first told after Down in the open list", in_list[:1], [("focused", "5 x 5")])
    Atspi.generate_keyboard_event(KEY_ESCAPE, None, Atspi.KeySynthType.SYM)


def main():
    app, window = find_app()
    if window is None:
        print("FAIL: no frame named 'Velzor Quintaveo' appeared on the accessibility bus", file=sys.stderr)
        return 1
    pyatspi.Registry.registerEventListener(on_description, "object:property-change:accessible-description")

    esquema = find(window, pyatspi.ROLE_PANEL, "Esquema")
    if esquema is None:
        failures.append("no panel named Esquema")
    else:
        items = [(c.getRole(), c.name) for c in (esquema.getChildAtIndex(i) for i in range(esquema.childCount))]
        check("Esquema's items", items, [(pyatspi.ROLE_RADIO_BUTTON, n) for n in ("Normal", "Zig Zag", "Espiral")])

    board = find(window, pyatspi.ROLE_PANEL, "Tabuleiro")
    if board is None:
        print("FAIL: no panel named Tabuleiro", file=sys.stderr)
        return 1
    check("board at start", board.description, GOAL)
    children = [board.getChildAtIndex(i) for i in range(board.childCount)]
    tiles = {c.name: c for c in children if c.getRole() == pyatspi.ROLE_PUSH_BUTTON}
    check("tiles", sorted(tiles, key=int), [str(k) for k in range(1, 9)])
    # The empty cell is the board's first object, blank space where no tile
    # is: a screen reader's review of the window starts there.
    gap = children[0]
    check("the board's first object", (gap.getRole(), gap.name), (pyatspi.ROLE_FILLER, "Vazio"))
    check("the empty cell showing", gap.getState().contains(pyatspi.STATE_SHOWING), True)
    board_box = box_of(board)
    side = board_box[2] // 3
    check("the empty cell at start", box_of(gap), (board_box[0] + 2 * side, board_box[1] + 2 * side, side, side))
    check("the board's objects", len(children), 9)
    check("tile 8 at start", tiles["8"].description, "linha 3, coluna 2, pode mover")
    check("tile 1 at start", tiles["1"].description, "linha 1, coluna 1")
    check("tile 8 role", tiles["8"].getRole(), pyatspi.ROLE_PUSH_BUTTON)

    size = next((n for n in walk(window) if n.getRole() == pyatspi.ROLE_COMBO_BOX), None)
    check("size box description", size.description if size else None, "Tamanho do tabuleiro")
    about = find(window, pyatspi.ROLE_PUSH_BUTTON, "Velzor")
    check("about button description", about.description if about else None, "Sobre o jogo")
    count = find(window, pyatspi.ROLE_LABEL, "0")
    labelled_by = []
    if count is not None:
        for relation in count.getRelationSet():
            if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
                labelled_by += [relation.getTarget(i).name for i in range(relation.getNTargets())]
    check("count label labelled by", labelled_by, ["Movimentos:"])

    # A movable tile slides; the board, the tile and its new neighbour say so,
    # each once, with the new text in the event.
    settle(board)
    events.clear()
    gap_before, eight_before = box_of(gap), box_of(tiles["8"])
    press(tiles["8"])
    wait_until("board after pressing 8", lambda: board.description,
               "Movimentos: 1. Vazio: linha 3, coluna 2. Podem mover: 5, 7, 8.")
    check("the empty cell after 8 slid", box_of(gap), eight_before)
    check("tile 8 after its slide, where", box_of(tiles["8"]), gap_before)
    check("tile 8 after its slide", tiles["8"].description, "linha 3, coluna 3, pode mover")
    check("tile 5 above the gap", tiles["5"].description, "linha 2, coluna 2, pode mover")
    check("tile 6 no longer next to the gap", tiles["6"].description, "linha 2, coluna 3")
    settle(board)
    check("board told after the slide", told("Tabuleiro"), ["Movimentos: 1. Vazio: linha 3, coluna 2. Podem mover: 5, 7, 8."])
    # The board's own text first: a screen reader works through them in order.
    check("first told after the slide", events[0][0] if events else None, "Tabuleiro")
    # Only what changed reports it: the board, the moved tile, and the tiles
    # that came next to the gap or left it.
    check("tile 5 told", told("5"), ["linha 2, coluna 2, pode mover"])
    check("tile 6 told", told("6"), ["linha 2, coluna 3"])
    check("tile 7 told", told("7"), ["linha 3, coluna 1, pode mover"])
    check("tile 8 told", told("8"), ["linha 3, coluna 3, pode mover"])
    check("objects reporting a new description", sorted({source for source, _ in events}), sorted(["Tabuleiro", "5", "6", "7", "8"]))
    check_told_as_text()

    # A fixed tile does nothing and tells nothing, so the next slide counts 2,
    # back at the goal, and is all that is told.
    press(tiles["1"])
    press(tiles["8"])
    wait_until(
        "board after pressing 8 again", lambda: board.description,
        "Movimentos: 2. Vazio: linha 3, coluna 3. Podem mover: 6, 8. Resolvido."
    )
    settle(board)
    check("board told after pressing fixed 1, then 8", told("Tabuleiro"),
          ["Movimentos: 2. Vazio: linha 3, coluna 3. Podem mover: 6, 8. Resolvido."])
    check("tiles told after pressing fixed 1, then 8", sorted({source for source, _ in events} - {"Tabuleiro"}),
          sorted(["5", "6", "7", "8"]))
    check("tile 1 throughout", tiles["1"].description, "linha 1, coluna 1")
    check_told_as_text()

    # A click synthesised through the registry, as a screen reader's review
    # mode clicks, is one click: one slide, told once.
    extents = tiles["6"].queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    Atspi.generate_mouse_event(extents.x + extents.width // 2, extents.y + extents.height // 2, "b1c")
    wait_until("board after clicking 6", lambda: board.description,
               "Movimentos: 3. Vazio: linha 2, coluna 3. Podem mover: 3, 5, 6.")
    settle(board)
    check("board told after the synthesised click", told("Tabuleiro"),
          ["Movimentos: 3. Vazio: linha 2, coluna 3. Podem mover: 3, 5, 6."])
    check_told_as_text()

    # The board's own actions: one for each tile that can move, named for the
    # way it goes. Doing one slides that tile like a click, and the list
    # follows the gap.
    check("the board's moves, gap at row 2, column 3", board_moves(board),
          ["Mover o 3 para baixo", "Mover o 5 para a direita", "Mover o 6 para cima"])
    press(board, "Mover o 5 para a direita")
    wait_until("board after its move of 5", lambda: board.description,
               "Movimentos: 4. Vazio: linha 2, coluna 2. Podem mover: 2, 4, 5, 8.")
    check("the board's moves, gap in the middle", board_moves(board),
          ["Mover o 2 para baixo", "Mover o 4 para a direita", "Mover o 5 para a esquerda", "Mover o 8 para cima"])
    settle(board)
    check("board told after its move", told("Tabuleiro"),
          ["Movimentos: 4. Vazio: linha 2, coluna 2. Podem mover: 2, 4, 5, 8."])
    check("first told after the board's move", events[0][0] if events else None, "Tabuleiro")
    check("tile 5 told after the board's move", told("5"), ["linha 2, coluna 3, pode mover"])
    check_told_as_text()

    # A new order: its goal at once, told once with the count kept.
    espiral = find(esquema, pyatspi.ROLE_RADIO_BUTTON, "Espiral") if esquema is not None else None
    if espiral is None:
        failures.append("no Espiral item")
    else:
        press(espiral, "Toggle")
        wait_until(
            "board after choosing Espiral",
            lambda: board.description,
            "Movimentos: 4. Vazio: linha 2, coluna 2. Podem mover: 2, 4, 6, 8. Resolvido.",
        )
        settle(board)
        check("board told after the order change", told("Tabuleiro"),
              ["Movimentos: 4. Vazio: linha 2, coluna 2. Podem mover: 2, 4, 6, 8. Resolvido."])
        check("first told after the order change", events[0][0] if events else None, "Tabuleiro")
        check("tiles told more than once in the order change", [t for t in {s for s, _ in events} if len(told(t)) > 1],
              [])
        check_told_as_text()

    # A shuffle of 200 slides is told once, at its end, with the count reset.
    shuffle = find(window, pyatspi.ROLE_PUSH_BUTTON, "Baralhar")
    press(shuffle)
    shuffled = re.compile(r"Movimentos: 0\. Vazio: linha [123], coluna [123]\. Podem mover: \d(, \d){1,3}\.$")
    wait_until("board after the shuffle", lambda: bool(shuffled.match(board.description)), True)
    settle(board)
    check("board told after the shuffle", told("Tabuleiro"), [board.description])
    check("tiles told more than once in a shuffle", [t for t in {s for s, _ in events} if len(told(t)) > 1], [])
    check_told_as_text()

    check_spoken_once(window, board, esquema, shuffle, about)

    sair = find(window, pyatspi.ROLE_PUSH_BUTTON, "Sair")
    if sair is None:
        failures.append("no Sair button")
    else:
        press(sair)

    for failure in failures:
        print("FAIL: " + failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
