#!/usr/bin/env python3
"""A private sound server for tests and benchmarks: PipeWire, WirePlumber and
pipewire-pulse with their own runtime folder, home and D-Bus session bus, and
one null sink whose monitor can be recorded.

Its processes are a private_desktop Session's: each in a process group of its
own, dying with the process that started it, so nothing outlives a test that
is killed; stop() ends them all in any case.

Run as a program, it starts the server, runs the command given after "--"
with PULSE_SERVER's surroundings set (XDG_RUNTIME_DIR, DBUS_SESSION_BUS_ADDRESS)
and stops the server again:

    private_sound_server.py -- COMMAND [ARGS...]
"""
import os
import pathlib
import shutil
import signal
import subprocess
import sys
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "support"))
from private_desktop import ServiceError, Session, die_with_parent, stop as end  # noqa: E402,F401

SINK = "quintaveo_test_sink"
RATE = 48000
# What the keep-alive stream plays: one step of 16-bit sound, far below
# hearing, so that a cycle the server drops shows as exact zeros, which
# nothing else leaves.
PILOT = 1 / 32768
# Samples per cycle of the server's graph at RATE (43 ms); see SoundServer.
QUANTUM = 2048


ServerError = ServiceError


class SoundServer:
    """rate and channels are the null sink's and the whole graph's, so a
    stream in that format reaches the monitor unconverted; quantum is the
    graph's cycle, in samples. With max_quantum, the graph runs in quantum
    only while no stream asks otherwise, as a desktop's does: a stream may
    then lengthen it up to max_quantum or shorten it down to min_quantum
    (PipeWire's own floor, 32, if None). keep_alive: the pilot plays from the
    start (see start())."""

    def __init__(self, rate=RATE, channels=2, quantum=QUANTUM, max_quantum=None, keep_alive=True,
                 min_quantum=None):
        self.rate, self.channels, self.quantum = rate, channels, quantum
        self.max_quantum, self.with_keep_alive = max_quantum, keep_alive
        for tool in ("dbus-daemon", "pipewire", "wireplumber", "pipewire-pulse", "pactl", "pacat", "parecord"):
            if not shutil.which(tool):
                raise ServerError(f"{tool} is not installed: run scripts/deps.sh")
        self.session = Session("sound")
        self.root = str(self.session.dir)
        # The caller's environment (the programs played through the server
        # are run with it), less what would reach the caller's own servers.
        env = {k: v for k, v in os.environ.items()
               if k not in ("PULSE_SERVER", "PIPEWIRE_REMOTE", "DISPLAY", "WAYLAND_DISPLAY",
                            "DBUS_SESSION_BUS_ADDRESS", "PULSE_SINK")}
        self.session.env = self.env = dict(env, **self.session.env)
        # The server's graph runs in cycles. On a loaded or shared machine its
        # threads now and then wake too late to finish one; that cycle comes
        # out of the monitor as exact zeros, every stream in it, the pilot
        # too, and the streams go on where they would have been. About 45 ms
        # cycles leave room for the shorter stalls; longer ones would lose
        # fewer, but pipewire-pulse drops what is left of a draining stream
        # once it is less than a cycle.
        graph = (f"context.properties = {{ default.clock.rate = {rate} default.clock.allowed-rates = [ {rate} ]"
                 f" default.clock.quantum = {quantum}")
        if max_quantum is None:
            confs = ((graph + f" default.clock.min-quantum = {quantum} default.clock.max-quantum = {quantum} }}\n"),
                     f"pulse.properties = {{ pulse.min.quantum = {quantum}/{rate}"
                     f" pulse.default.req = {quantum}/{rate} }}\n")
        else:
            if min_quantum is not None:
                graph += f" default.clock.min-quantum = {min_quantum}"
            confs = (graph + f" default.clock.max-quantum = {max_quantum}"
                     f" default.clock.quantum-limit = {max(max_quantum, 8192)} }}\n", None)
        for conf, text in zip(("pipewire/pipewire.conf.d/graph.conf", "pipewire/pipewire-pulse.conf.d/quantum.conf"),
                              confs):
            if text is None:
                continue
            path = os.path.join(self.env["XDG_CONFIG_HOME"], conf)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write(text)
        self.bus = None
        self.daemons = {}  # name -> Popen, the server's own processes
        self.keep_alive = None

    def log(self, name):
        return str(self.session.log(name))

    def spawn(self, name, argv):
        return self.session.start(name, argv)

    def tail(self, name, lines=15):
        return self.session.tail(name, lines)

    def pactl(self, *args, check=True):
        result = subprocess.run(["pactl", *args], env=self.env, capture_output=True, text=True, timeout=10)
        if check and result.returncode != 0:
            raise ServerError(f"pactl {' '.join(args)} failed: {result.stderr.strip()}")
        return result.stdout

    def wait_for(self, what, ready, timeout=15):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            if ready():
                return
            for name, proc in self.daemons.items():
                if proc.poll() is not None:
                    raise ServerError(f"{name} exited with status {proc.returncode} while waiting for {what}:\n"
                                      + self.tail(name))
            time.sleep(0.05)
        raise ServerError(f"{what} did not come up within {timeout} s:\n"
                          + "".join(f"--- {n}\n{self.tail(n)}" for n in self.daemons))

    def start(self):
        """Starts the bus (once) and the server, with the null sink as default
        and the pilot streaming into it, so its monitor runs without gaps."""
        if self.bus is None:
            self.session.start_session_bus()
            self.bus = self.session.processes[-1][1]
        try:
            self._start_daemons()
        except ServerError as first:
            # Seen once in about a hundred starts on a loaded machine:
            # pipewire-pulse exited with status 239 before it answered. One
            # more try; a server that cannot start twice fails the test.
            print(f"private_sound_server: starting again after: {first}", file=sys.stderr)
            self._stop_daemons()
            try:
                self._start_daemons()
            except ServerError as second:
                raise ServerError(f"{second}\n(the first try: {first})") from None

    def _start_daemons(self):
        runtime = self.env["XDG_RUNTIME_DIR"]
        self.daemons["pipewire"] = self.spawn("pipewire", ["pipewire"])
        self.wait_for("PipeWire", lambda: os.path.exists(os.path.join(runtime, "pipewire-0")))
        self.daemons["wireplumber"] = self.spawn("wireplumber", ["wireplumber"])
        self.daemons["pipewire-pulse"] = self.spawn("pipewire-pulse", ["pipewire-pulse"])
        self.wait_for("pipewire-pulse", lambda: self.pactl("info", check=False) != "")
        self.pactl("load-module", "module-null-sink", f"sink_name={SINK}", f"rate={self.rate}",
                   f"channels={self.channels}")
        self.wait_for("the null sink", lambda: SINK in self.pactl("list", "short", "sinks", check=False))
        # pipewire-pulse keeps the default in WirePlumber's settings, which
        # it may not have found yet ("Not supported"): asked again until set.
        self.wait_for("the default sink", self._make_default_sink)
        if self.with_keep_alive:
            self.start_keep_alive()

    def start_keep_alive(self, argv=None):
        """Starts a pacat playing into the sink for as long as the server
        runs: the pilot, or the one argv starts. The server's stop and kill
        end it."""
        self.keep_alive = self.spawn("keep-alive", argv or [
            "pacat", "--playback", f"--device={SINK}", "--raw", "--format=s16le", f"--rate={self.rate}",
            "--channels=1", "--latency-msec=1000", self._pilot()])
        self.wait_for("the keep-alive stream", lambda: "pacat" in self.pactl("list", "sink-inputs", check=False))

    def _pilot(self):
        """A file of the pilot, long enough for any test's server."""
        path = os.path.join(self.root, "pilot.raw")
        if not os.path.exists(path):
            with open(path, "wb") as f:
                f.write(round(PILOT * 32768).to_bytes(2, "little", signed=True) * (self.rate * 600))
        return path

    def _make_default_sink(self):
        self.pactl("set-default-sink", SINK, check=False)
        return self.pactl("get-default-sink", check=False).strip() == SINK

    def record(self, path):
        """Starts recording the sink's monitor as it is, in float, to path."""
        return self.spawn("record", ["parecord", f"--device={SINK}.monitor", "--raw", "--format=float32le",
                                     f"--rate={self.rate}", f"--channels={self.channels}", "--latency-msec=20",
                                     path])

    def stream_count(self, application):
        """How many playback streams of the named application are open."""
        text = self.pactl("list", "sink-inputs")
        return text.count(f'application.name = "{application}"')

    def kill_server(self):
        """Kills the server's processes at once, as a crash would."""
        self._stop_daemons(signal.SIGKILL)

    def _stop_daemons(self, sig=signal.SIGTERM):
        for proc in [self.keep_alive, *reversed(list(self.daemons.values()))]:
            if proc is not None:
                self.session.stop(proc, sig)
        self.daemons.clear()
        self.keep_alive = None

    def stop(self):
        self._stop_daemons()
        self.bus = None
        self.session.close()


def main(argv):
    if "--" not in argv:
        sys.exit(__doc__)
    command = argv[argv.index("--") + 1:]
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    server = SoundServer()
    try:
        server.start()
        return subprocess.run(command, env=server.env).returncode
    finally:
        server.stop()


if __name__ == "__main__":
    sys.exit(main(sys.argv))
