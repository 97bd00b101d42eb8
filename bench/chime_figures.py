#!/usr/bin/env python3
"""Figures for the chime through a private PipeWire (measurements, not tests).

latency QUANTUM...: a 48 kHz graph in cycles of each QUANTUM; per round, a
  first chime and a restart 600 ms later, ROUNDS rounds, both timed from the
  click (the driver's CLOCK_MONOTONIC) to their first sound in the sink's
  monitor, recorded through libpulse-simple, whose latency report lays the
  recording on the same clock. A restart's first sound is where a lone
  chime's first 50 ms match the recording best. Then, with nothing recording, the graph's
  cycle while a chime sounds, from pw-profiler.
load COUNT: COUNT chimes at the real-server test's settings (the chime's own
  rate, the reference stream beside it), each judged by that test's
  analysis: a stretch where the game's stream ran dry while the reference
  came through is the game's dropout; breaks in the reference are the
  server's. Run it under `stress-ng --cpu 2` for the busy-desktop figure.

Usage: chime_figures.py CHIME_DRIVER SOLVED_WAV latency [QUANTUM...] [--rounds N]
       chime_figures.py CHIME_DRIVER SOLVED_WAV load [COUNT]
"""
import array
import ctypes
import os
import statistics
import subprocess
import sys
import threading
import time

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "audio"))
import chime_on_real_server as real  # noqa: E402
import private_sound_server as pss  # noqa: E402

RATE = 48000
ONSET = 1e-4    # the first sample this loud is the chime's first sound
ATTACK = 0.05   # seconds of a lone chime's start a restart is found by


class SampleSpec(ctypes.Structure):
    _fields_ = [("format", ctypes.c_int), ("rate", ctypes.c_uint32), ("channels", ctypes.c_uint8)]


class BufferAttr(ctypes.Structure):
    _fields_ = [(n, ctypes.c_uint32) for n in ("maxlength", "tlength", "prebuf", "minreq", "fragsize")]


class Recorder(threading.Thread):
    """The monitor's left channel, with the monotonic time of its first
    sample: each read's time less libpulse's latency report less what came
    before it, the median of all."""

    def __init__(self, env):
        super().__init__(daemon=True)
        os.environ.update(env)
        self.lib = ctypes.CDLL("libpulse-simple.so.0")
        self.lib.pa_simple_new.restype = ctypes.c_void_p
        self.lib.pa_simple_get_latency.restype = ctypes.c_uint64
        self.lib.pa_simple_get_latency.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int)]
        self.lib.pa_simple_read.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_size_t,
                                            ctypes.POINTER(ctypes.c_int)]
        sample_format = SampleSpec(5, RATE, 2)  # float32le
        chunk = RATE // 200 * 8
        attr = BufferAttr(0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, chunk)
        err = ctypes.c_int()
        self.pa = self.lib.pa_simple_new(None, b"chime figures", 2, f"{pss.SINK}.monitor".encode(), b"monitor",
                                         ctypes.byref(sample_format), None, ctypes.byref(attr), ctypes.byref(err))
        if not self.pa:
            raise RuntimeError(f"cannot record the monitor (libpulse error {err.value})")
        self.chunk = chunk
        self.left = array.array("f")
        self.starts = []
        self.running = True

    def run(self):
        buf = ctypes.create_string_buffer(self.chunk)
        err = ctypes.c_int()
        while self.running:
            if self.lib.pa_simple_read(self.pa, buf, self.chunk, ctypes.byref(err)) < 0:
                break
            now = time.monotonic()
            lat = self.lib.pa_simple_get_latency(self.pa, ctypes.byref(err)) / 1e6
            frames = array.array("f")
            frames.frombytes(buf.raw)
            self.left.extend(frames[0::2])
            self.starts.append(now - lat - len(self.left) / RATE)

    def stop(self):
        self.running = False
        self.join(5)

    def index(self, t):
        return max(0, int(round((t - statistics.median(self.starts)) * RATE)))

    def seconds(self, i):
        return statistics.median(self.starts) + i / RATE


def best_match(left, attack, first, span):
    """Where in left, from first on, attack matches best: coarsely every
    fourth sample, then to the sample."""
    def score(x):
        seg = left[x:x + len(attack)]
        dot = sum(p * q for p, q in zip(seg, attack))
        energy = sum(p * p for p in seg) or 1e-12
        return dot / energy ** 0.5
    coarse = max(range(first, first + span, 4), key=score)
    return max(range(max(first, coarse - 4), coarse + 5), key=score)


def onset(rec, click):
    left = rec.left
    i = rec.index(click)
    while i < len(left) and abs(left[i]) < ONSET:
        i += 1
    return i if i < len(left) else None


def driver(env):
    return real.Driver(dict(env, QT_QPA_PLATFORM="offscreen"), os.path.join(env["XDG_RUNTIME_DIR"], "driver.err"))


def latency(quanta, rounds):
    rows = []
    for quantum in quanta:
        server = pss.SoundServer(rate=RATE, channels=2, quantum=quantum, max_quantum=8192, keep_alive=False)
        try:
            server.start()
            game = driver(server.env)
            try:
                firsts, restarts = run_rounds(server, game, rounds)
                cycles = cycle_while_sounding(server, game)
            finally:
                game.close()
        finally:
            server.stop()
        rows.append((quantum, firsts, restarts, cycles))
    print(f"{'quantum':>7} {'first ms (median)':>18} {'restart ms (median)':>20} {'restart - first':>16}"
          f" {'n':>3}  graph cycle while a chime sounds")
    for quantum, firsts, restarts, cycles in rows:
        med_f, med_r = statistics.median(firsts), statistics.median(restarts)
        print(f"{quantum:>7} {med_f:>18.1f} {med_r:>20.1f} {med_r - med_f:>+16.1f} {len(firsts):>3}  "
              f"{cycles}   (first {min(firsts):.1f}-{max(firsts):.1f}, restart {min(restarts):.1f}-"
              f"{max(restarts):.1f})")


def run_rounds(server, game, rounds):
    rec = Recorder(server.env)
    rec.start()
    time.sleep(0.5)
    # Connects, and records what a lone chime sounds like.
    template_click = game.chime()[0]
    time.sleep(1.8)
    firsts, restarts = [], []
    clicks = []
    for _ in range(rounds):
        clicks.append(game.chime(2, 600))
        time.sleep(1.8)
    time.sleep(0.3)
    rec.stop()
    left = rec.left
    t0 = onset(rec, template_click)
    attack = left[t0:t0 + int(ATTACK * RATE)]
    for first_click, restart_click in clicks:
        a = onset(rec, first_click)
        if a is None:
            continue
        b = best_match(left, attack, rec.index(restart_click), int(0.15 * RATE))
        firsts.append((rec.seconds(a) - first_click) * 1000)
        restarts.append((rec.seconds(b) - restart_click) * 1000)
    return firsts, restarts


def cycle_while_sounding(server, game):
    """The graph's cycles, in samples, while a chime sounds and nothing
    else plays: pw-profiler's fourth column is the cycle in microseconds."""
    log = os.path.join(server.root, "profiler.log")
    profiler = subprocess.Popen(["pw-profiler", "-o", log], env=server.env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
    try:
        time.sleep(0.5)
        for _ in range(3):
            game.chime()
            time.sleep(1.6)
    finally:
        profiler.terminate()
        profiler.wait(10)
    counts = {}
    with open(log) as f:
        for line in f:
            fields = line.split("\t")
            if len(fields) > 3 and fields[3].strip():
                frames = round(float(fields[3]) * RATE / 1e6)
                counts[frames] = counts.get(frames, 0) + 1
    return ", ".join(f"{frames} x{n}" for frames, n in sorted(counts.items()))


def load(count):
    real.IMAGE = image = real.Image(real.WAV)
    real.setUpModule()
    server = real.SERVER
    outcome = {"whole": 0, "game": 0, "server": 0}
    breaks = 0
    faults = []
    game = driver(server.env)
    try:
        for n in range(count):
            path = os.path.join(server.root, f"load-{n}.raw")
            recorder = server.record(path)
            time.sleep(0.3)
            game.chime()
            time.sleep(image.duration + 0.4)
            pss.end(recorder)
            take = real.Take(path, image.rate, 2 * server.quantum)
            first = take.next_sound(0) or 0
            breaks += sum(1 for t in take.breaks if t > first)
            try:
                voices = real.chimes(take, image)
                ok = len(voices) == 1 and voices[0].cut is None
                outcome["whole" if ok else "game"] += 1
                if not ok:
                    faults.append(f"chime {n}: {len(voices)} heard")
            except real.Unjudgeable:
                outcome["server"] += 1
            except AssertionError as fault:
                outcome["game"] += 1
                faults.append(f"chime {n}: {fault}")
            os.remove(path)
    finally:
        game.close()
        real.tearDownModule()
    print(f"{count} chimes: {outcome['whole']} whole, {outcome['game']} with a dropout of the game's "
          f"(its stream ran dry where the reference did not), {outcome['server']} not judgeable "
          f"(the server lost part of it); reference breaks after the first sound: {breaks}")
    for fault in faults:
        print("  " + fault)


def main(argv):
    if len(argv) < 4:
        sys.exit(__doc__)
    real.DRIVER, real.WAV = argv[1], argv[2]
    rounds = 20
    args = argv[4:]
    if "--rounds" in args:
        k = args.index("--rounds")
        rounds = int(args[k + 1])
        del args[k:k + 2]
    if argv[3] == "latency":
        latency([int(q) for q in args] or [1024, 256], rounds)
    elif argv[3] == "load":
        load(int(args[0]) if args else 100)
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
