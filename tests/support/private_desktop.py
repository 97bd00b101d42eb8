"""Private desktop services for the tests that need a real one: an X server,
the session and accessibility buses, weston, a window manager, and any other
process a test starts (the game, a sound server's daemons).

A Session owns a scratch folder with its own runtime folder and home, and an
environment that points there and nowhere else. Everything it starts runs in
a process group of its own, dies with the process that started it, and is
stopped again, with whatever it started itself, when the session closes, pass
or fail. A service that cannot start raises ServiceError with its log.

    with Session("openbox") as session:
        session.start_xvfb()
        session.start_window_manager("openbox")
        game = session.start("game", [GAME])
"""
import ctypes
import os
import pathlib
import shutil
import signal
import subprocess
import tempfile
import time


class ServiceError(AssertionError):
    """A private service could not start, or ended while it was needed."""


def die_with_parent():
    # PR_SET_PDEATHSIG = 1: the child is killed when the test's process ends,
    # even by SIGKILL, so a killed test leaves no server behind.
    ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGKILL, 0, 0, 0)


def _descendants(pid):
    """Every living process below pid, deepest first."""
    children = {}
    for stat in pathlib.Path("/proc").glob("[0-9]*/stat"):
        try:
            fields = stat.read_text().rsplit(")", 1)[1].split()
        except (OSError, IndexError):
            continue
        children.setdefault(int(fields[1]), []).append(int(stat.parent.name))
    found = []

    def walk(parent):
        for child in children.get(parent, ()):
            walk(child)
            found.append(child)

    walk(pid)
    return found


def _signal(pid, sig):
    try:
        os.kill(pid, sig)
    except ProcessLookupError:
        pass


def stop(process, sig=signal.SIGTERM):
    """Ends process, its process group and anything it started outside that
    group (a bus's activated services): asked with sig, killed after 5 s."""
    if process is None:
        return
    # Only a process not yet reaped still owns its number.
    below = _descendants(process.pid) if process.poll() is None else []
    try:
        os.killpg(process.pid, sig)
    except ProcessLookupError:
        pass
    for pid in below:
        _signal(pid, sig)
    try:
        process.wait(timeout=5)
    except subprocess.TimeoutExpired:
        pass
    deadline = time.monotonic() + 5
    while any(pathlib.Path(f"/proc/{pid}").exists() for pid in below) and time.monotonic() < deadline:
        time.sleep(0.05)
    for pid in below:
        _signal(pid, signal.SIGKILL)
    try:
        os.killpg(process.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    process.wait()


def wait_for(what, predicate, timeout=15.0, interval=0.05):
    """predicate's first true value; a ServiceError naming what after timeout
    seconds. predicate may raise to give up early."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise ServiceError(f"timed out after {timeout} s waiting for {what}")
        time.sleep(interval)


class Session:
    def __init__(self, name):
        self.dir = pathlib.Path(tempfile.mkdtemp(prefix=f"quintaveo-{name}-"))
        self.runtime = self.dir / "runtime"
        self.runtime.mkdir(mode=0o700)
        self.home = self.dir / "home"
        self.home.mkdir()
        # What a desktop session gives its programs, UTF-8 locale included,
        # and nothing of the caller's desktop.
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": str(self.home),
            "LANG": "C.UTF-8",
            "XDG_RUNTIME_DIR": str(self.runtime),
            "XDG_CONFIG_HOME": str(self.home / ".config"),
            "XDG_CACHE_HOME": str(self.home / ".cache"),
            "XDG_STATE_HOME": str(self.home / ".local/state"),
            "XDG_DATA_HOME": str(self.home / ".local/share"),
            "GSETTINGS_BACKEND": "memory",
        }
        for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
            if name in os.environ:
                self.env[name] = os.environ[name]
        self.processes = []  # (name, Popen), in the order started

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()

    def close(self):
        """Stops everything started here, last first, and removes the folder."""
        while self.processes:
            stop(self.processes.pop()[1])
        shutil.rmtree(self.dir, ignore_errors=True)

    def log(self, name):
        return self.dir / f"{name}.log"

    def tail(self, name, lines=30):
        try:
            return "".join(self.log(name).read_text(errors="replace").splitlines(True)[-lines:])
        except OSError:
            return ""

    def start(self, name, argv, env=None, stdout=None, **options):
        """Starts argv with the session's environment updated by env (a value
        of None removes a variable). Its standard error goes to log(name), its
        standard output there too unless given."""
        full = dict(self.env)
        for key, value in (env or {}).items():
            if value is None:
                full.pop(key, None)
            else:
                full[key] = value
        with open(self.log(name), "ab") as err:
            process = subprocess.Popen(argv, env=full, stdin=subprocess.DEVNULL,
                                       stdout=err if stdout is None else stdout, stderr=err,
                                       start_new_session=True, preexec_fn=die_with_parent, **options)
        self.processes.append((name, process))
        return process

    def stop(self, process, sig=signal.SIGTERM):
        stop(process, sig)
        self.processes = [(n, p) for n, p in self.processes if p is not process]

    def wait_for(self, what, predicate, timeout=15.0, watch=()):
        """As wait_for, failing at once, with its log, when a process named in
        watch ends."""
        def ready():
            for name, process in self.processes:
                if name in watch and process.poll() is not None:
                    raise ServiceError(f"{name} ended with status {process.returncode} while waiting for {what}:\n"
                                       + self.tail(name))
            return predicate()

        try:
            return wait_for(what, ready, timeout)
        except ServiceError as error:
            if "timed out" in str(error) and watch:
                raise ServiceError(f"{error}\n" + "".join(f"--- {n}\n{self.tail(n)}" for n in watch)) from None
            raise

    def _start_announcing(self, name, argv, env=None, what=None):
        """Starts a daemon that writes one line (a display number, a bus
        address) to the descriptor whose number replaces {fd} in argv."""
        read, write = os.pipe()
        try:
            process = self.start(name, [a.replace("{fd}", str(write)) for a in argv], env, pass_fds=(write,))
        finally:
            os.close(write)
        with os.fdopen(read) as pipe:
            line = pipe.readline().strip()  # the daemon's end closes as it exits
        if not line:
            raise ServiceError(f"{what or name} could not start (status {process.poll()}):\n{self.tail(name)}")
        return line

    def start_xvfb(self, width=1280, height=1024):
        """A private X server; DISPLAY names it."""
        _need("Xvfb")
        number = self._start_announcing("xvfb", ["Xvfb", "-displayfd", "{fd}", "-nolisten", "tcp", "-noreset",
                                                 "-screen", "0", f"{width}x{height}x24"], what="Xvfb")
        self.env["DISPLAY"] = f":{number}"
        # A desktop session has a session bus. Without one, a program that
        # wants it has dbus-launch start one for the display, as a daemon of
        # its own that outlives the test: a window manager's run of tests left
        # 150 behind, until new ones could not watch files any more.
        self.start_session_bus()
        return self.env["DISPLAY"]

    def start_session_bus(self):
        """A private D-Bus session bus, started once; DBUS_SESSION_BUS_ADDRESS
        names it."""
        if "DBUS_SESSION_BUS_ADDRESS" in self.env:
            return self.env["DBUS_SESSION_BUS_ADDRESS"]
        _need("dbus-daemon")
        address = self._start_announcing("session-bus", ["dbus-daemon", "--session", "--nofork", "--nopidfile",
                                                         "--print-address={fd}"], what="the session bus")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address
        return address

    def start_accessibility_bus(self):
        """The AT-SPI bus and its registry on the session bus, for an X
        display; the caller's programs find it through the session bus."""
        launcher = "/usr/libexec/at-spi-bus-launcher"
        if not os.access(launcher, os.X_OK):
            raise ServiceError(f"{launcher} is missing: run scripts/deps.sh")
        self.start("at-spi", [launcher, "--launch-immediately", "--a11y=1"])

        def answering():
            # Asked without activating, so that the launcher started here is
            # the only one.
            owner = self.run(["dbus-send", "--session", "--dest=org.freedesktop.DBus", "--print-reply",
                              "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", "string:org.a11y.Bus"])
            if "boolean true" not in owner:
                return False
            return "unix:" in self.run(["dbus-send", "--session", "--dest=org.a11y.Bus", "--print-reply",
                                        "/org/a11y/bus", "org.a11y.Bus.GetAddress"])

        self.wait_for("the accessibility bus", answering, watch=("at-spi",))

    def start_weston(self, backend="headless", width=1024, height=768):
        """A private weston, with no configuration, drawing with pixman: the
        headless backend, or x11 nested on this session's X server (its
        desktop shell then has a keyboard). WAYLAND_DISPLAY names it."""
        _need("weston")
        socket = f"wayland-quintaveo-{backend}"
        argv = ["weston", f"--backend={backend}-backend.so", "--use-pixman", "--no-config", f"--socket={socket}",
                "--idle-time=0", f"--width={width}", f"--height={height}"]
        self.start("weston", argv)
        self.wait_for("weston's socket", lambda: (self.runtime / socket).exists(), watch=("weston",))
        self.env["WAYLAND_DISPLAY"] = socket
        return socket

    def start_window_manager(self, name):
        """metacity, openbox, kwin_x11 or another EWMH window manager, managing this
        session's X server once it names itself on the root window and holds
        its shortcuts: a window manager names itself before it binds its keys,
        and a key pressed between the two is lost. Openbox binds all of them
        on the root window, metacity there its global ones (Alt+Tab) and the
        window ones, Alt+F4 among them, on each window before showing it."""
        _need(name)
        argv = {"metacity": ["metacity", "--sm-disable", "--replace"], "kwin_x11": ["kwin_x11", "--replace"]}.get(
            name, [name])
        shortcuts = sorted(pathlib.Path("/usr/lib").glob("*/libexec/kglobalacceld"))
        if name == "kwin_x11" and shortcuts:
            # KWin 6 binds its shortcuts through this daemon, which a Plasma
            # session starts before it; KWin 5 binds them itself.
            self.start("kglobalacceld", [str(shortcuts[0])])
        # KWin without its compositor: a software one on Xvfb only costs time.
        self.start(name, argv, {"KWIN_COMPOSE": "N"} if name == "kwin_x11" else None)
        self.wait_for(f"{name} to manage the screen",
                      lambda: "window id" in self.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"]),
                      watch=(name,))
        keysym = {"metacity": XK_TAB}.get(name, XK_F4)
        self.wait_for(f"{name} to bind its keys", lambda: key_taken(self.env["DISPLAY"], keysym, MOD1_MASK),
                      watch=(name,))
        # The first key sent to a new X server under a window manager was now
        # and then lost on a loaded machine (openbox's Alt+F4, 4 of 40 runs,
        # always the first key of the run); after one Shift, which nothing
        # binds, none was in 20.
        self.run(["xdotool", "key", "shift"], check=True)

    def run(self, argv, check=False, timeout=20):
        """argv's standard output, run in the session; with check, a failure
        raises with its standard error."""
        result = subprocess.run(argv, env=self.env, capture_output=True, text=True, timeout=timeout)
        if check and result.returncode != 0:
            raise ServiceError(f"{' '.join(argv)} ended with {result.returncode}: {result.stderr}")
        return result.stdout


XK_F4, XK_TAB = 0xFFC1, 0xFF09
MOD1_MASK = 1 << 3


def load_xlib():
    """libX11, with the calls every X check here makes declared: opening and
    closing a connection, its root window, a round trip."""
    xlib = ctypes.CDLL("libX11.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XDefaultRootWindow.restype = ctypes.c_ulong
    xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    return xlib


def key_taken(display, keysym, modifiers):
    """Whether another client holds a passive grab of keysym with modifiers on
    the root window of display, as a window manager holds its shortcuts: a
    grab of the same key is then refused."""
    xlib = load_xlib()
    xlib.XKeysymToKeycode.restype = ctypes.c_ubyte
    xlib.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    xlib.XGrabKey.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int,
                              ctypes.c_int, ctypes.c_int]
    xlib.XUngrabKey.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_uint, ctypes.c_ulong]
    handler_type = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
    xlib.XSetErrorHandler.restype = ctypes.c_void_p
    xlib.XSetErrorHandler.argtypes = [handler_type]
    refused = []
    handler = handler_type(lambda _display, _error: refused.append(True) or 0)
    connection = xlib.XOpenDisplay(display.encode())
    if not connection:
        raise ServiceError(f"cannot open X display {display}")
    previous = xlib.XSetErrorHandler(handler)
    try:
        root = xlib.XDefaultRootWindow(connection)
        code = xlib.XKeysymToKeycode(connection, keysym)
        grab_mode_async = 1
        xlib.XGrabKey(connection, code, modifiers, root, 1, grab_mode_async, grab_mode_async)
        xlib.XSync(connection, 0)
        if not refused:
            xlib.XUngrabKey(connection, code, modifiers, root)
            xlib.XSync(connection, 0)
    finally:
        xlib.XCloseDisplay(connection)
        xlib.XSetErrorHandler(ctypes.cast(previous, handler_type) if previous else handler_type())
    return bool(refused)


def _need(tool):
    if shutil.which(tool) is None:
        raise ServiceError(f"{tool} is not installed: run scripts/deps.sh")
