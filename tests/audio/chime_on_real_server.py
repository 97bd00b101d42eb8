#!/usr/bin/env python3
"""The solved chime as a player hears it, through a real sound server.

Starts a private PipeWire, WirePlumber and pipewire-pulse (see
private_sound_server.py) whose graph and null sink run at the chime's own
rate, so the server never resamples the chime and the sink's monitor records
the game's own samples. The sink is stereo: the game's mono chime lands on
both channels, and a reference stream of the test's own plays on the right
one only, a counter that steps up by one 16-bit step per sample. Left is then
the game's sound alone, right minus left the reference alone.

The reference is a pacat buffered as short as the game's stream, so whatever
the server does to its streams (a cycle lost, a stream held back or starved
under load) shows in the reference as a break in its count. A sample of the
game's that is wrong where the reference counts on unbroken is the game's
fault and fails the test at once; where the reference broke too, the server
lost that stretch, and a take whose checks need it is played again, at most
ATTEMPTS times. The game's stream running dry where the reference did not,
or a restart later than a first chime by more than PROMPT, is the game being
late: on a loaded machine that can happen by chance, so such a take is
played again too, and the test fails if no take is free of it. How often it
happens under load is measured by bench/chime_figures.py.

The graph's cycle is the desktop's, 1024 samples at 48 kHz, scaled to the
chime's rate; a stream may lengthen it up to eight times, or shorten it to
what a stream asking for 5 ms gets on that desktop: 256 samples at 48 kHz
(PipeWire rounds a cycle down to a power of two), 64 at the chime's rate.
Left to round down at the chime's rate, the same 5 ms would run the graph
in 32-sample cycles, 2.9 ms, half a desktop's: short enough that the
server lost a cycle in most takes on an idle machine.

Usage: chime_on_real_server.py CHIME_DRIVER SOLVED_WAV [TEST...]
"""
import array
import bisect
import json
import math
import os
import shutil
import signal
import subprocess
import sys
import threading
import time
import unittest
import wave

sys.dont_write_bytecode = True  # nothing is written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import private_sound_server as pss  # noqa: E402

APPLICATION = "Velzor Quintaveo"
WINDOW = 32          # samples that name one place in the chime (checked unique)
PERIOD = 4093        # the reference counts 1..PERIOD, then again
LSB = 1 / 32768
LOST_LIMIT = 0.25    # share of a chime the server may lose and leave it judgeable
PROMPT = 0.020       # seconds a restart may sound later than a first chime
FADE = 0.005         # seconds the cut-short chime takes to fall silent
FADE_SILENT = 0.010  # seconds after the restart by which it is silent
FADE_LEAST = 0.002   # seconds its fall from 90 % to 10 % takes at the least
FADE_LOUD = 0.05     # samples of the old chime quieter than this tell no gain
FADE_STEEPEST = 0.1  # the most its gain may fall from one sample to the next
ATTEMPTS = 5

DRIVER = WAV = None
SERVER = IMAGE = None


class Unjudgeable(Exception):
    """The server lost what a check needed: the take proves nothing."""


class Late(AssertionError):
    """The game was late where the server was not: its stream ran dry, or a
    restart sounded later than a first chime by more than PROMPT. On a
    loaded machine its threads can be kept waiting by chance, so the take is
    played again; only a game late in every take fails."""


class Image:
    """The compiled-in chime as the game hands it to the server."""

    def __init__(self, path):
        with wave.open(path, "rb") as w:
            assert w.getnchannels() == 1, "the chime is mono"
            width, self.rate = w.getsampwidth(), w.getframerate()
            data = w.readframes(w.getnframes())
        # 16-bit samples, which the server turns into floats by dividing by
        # 32768: exact in single precision, and so is their sum with the
        # reference.
        if width == 1:
            self.samples = [(b - 128) / 128 for b in data]
        else:
            self.samples = [v / 32768 for v in array.array("h", data)]
        self.length = len(self.samples)
        self.duration = self.length / self.rate
        self.first = next(i for i, x in enumerate(self.samples) if x != 0.0)
        self.tail = max(i for i, x in enumerate(self.samples) if x != 0.0) + 1
        self.fade = round(FADE * self.rate)
        self.places = {}
        for i in range(self.length - WINDOW + 1):
            window = tuple(self.samples[i:i + WINDOW])
            if any(window):
                assert window not in self.places, f"the chime repeats its samples at {i}: no place is unique"
                self.places[window] = i

    def at(self, i):
        return self.samples[i] if 0 <= i < self.length else 0.0


class Take:
    """A recording of the monitor: game holds the left channel, breaks the
    samples at which the reference's count did not go on by one."""

    def __init__(self, path, rate, margin):
        with open(path, "rb") as f:
            data = f.read()
        raw = array.array("f")
        raw.frombytes(data[:len(data) // 8 * 8])
        self.rate, self.margin = rate, margin
        self.game = raw[0::2]
        ref = [round((r - g) * 32768) for g, r in zip(raw[0::2], raw[1::2])]
        self.breaks = [t for t in range(1, len(ref)) if ref[t] != ref[t - 1] % PERIOD + 1]

    def __len__(self):
        return len(self.game)

    def seconds(self, t):
        return t / self.rate

    def clean(self, first, last):
        """Whether the reference counted on unbroken from a margin before
        first to one after last: the server lost nothing there."""
        k = bisect.bisect_left(self.breaks, first - self.margin)
        return k == len(self.breaks) or self.breaks[k] > last + self.margin

    def next_sound(self, t):
        while t < len(self) and self.game[t] == 0.0:
            t += 1
        return t if t < len(self) else None

    def place(self, image, t):
        """Which sample of the chime lies at t; None if the chime alone does
        not sound there."""
        return image.places.get(tuple(self.game[t:t + WINDOW]))


class Voice:
    """One chime as the server played it: start is where its first sample
    lies, offset where it lies now that the server may have held the
    chime back a cycle or two; cut, if a restart cut it short, where the new
    one started."""

    def __init__(self, start, lost=0):
        self.start = self.offset = start
        self.lost = lost
        self.cut = None
        self.end = None


def follow(take, image, voice, t, i):
    """Follows voice from recording sample t, its own sample i, for as long
    as the recording is the chime. Returns (t, i) where it stopped, i being
    the chime's length if it played to its end. Where the reference shows
    the server lost a stretch, the chime is looked for again after it."""
    while i < image.length:
        if t >= len(take):
            raise Unjudgeable(f"the recording ended {take.seconds(t - voice.start):.3f} s into a chime")
        if take.game[t] == image.samples[i]:
            t, i = t + 1, i + 1
            continue
        if take.clean(t, t):
            return t, i
        resume = None
        for u in range(t, min(len(take) - WINDOW, t + 8 * take.margin)):
            j = take.place(image, u)
            if j is not None and j >= i:
                resume = (u, j)
                break
        if resume is None:
            if image.tail - i <= 8 * take.margin:  # the rest went in the stretch the server lost
                voice.lost += image.tail - i
                return t, image.length
            raise Unjudgeable(f"the server lost where a chime sounds, at {take.seconds(t):.3f} s")
        voice.lost += resume[1] - i
        t, i = resume
        voice.offset = t - i
    return t, i


def fade_fault(take, image, old, new, limit):
    """What is wrong with how the chime started at old fell silent under the
    one started at new, judged up to limit, where a later one may start;
    None if nothing. Cut off mid-waveform it would click: a step the whole
    spectrum hears."""
    span = round(FADE_SILENT * image.rate)
    gains = [(new - 1, 1.0)]
    for t in range(new, min(limit, new + 2 * span)):
        left = take.game[t] - image.at(t - new)
        was = image.at(t - old)
        ms = (t - new) / image.rate * 1000
        if abs(left) > abs(was) + LSB:
            return f"{ms:.1f} ms after the restart, the old chime is louder ({left:.4f}) than itself ({was:.4f})"
        if t >= new + span and left != 0.0:
            return f"the old chime still sounds {ms:.1f} ms after the restart"
        if abs(was) >= FADE_LOUD:
            gains.append((t, left / was))
    if len(gains) < 4:
        return None  # too quiet where it was cut to click
    highest = 1.0
    for (t0, g0), (t, gain) in zip(gains, gains[1:]):
        ms = (t - new) / image.rate * 1000
        if gain > highest + 0.02:
            return f"the old chime swells again {ms:.1f} ms after the restart"
        if (g0 - gain) / (t - t0) > FADE_STEEPEST:
            return f"the old chime drops {g0 - gain:.0%} at once, {ms:.1f} ms after the restart"
        highest = min(highest, gain)
    low = next((t for t, gain in gains if gain <= 0.1), None)
    if low is None:
        return f"the old chime still sounds at {gains[-1][1]:.0%} where the new one sounds alone"
    # Where the chime is quiet, few samples tell its gain: the fall is timed
    # from the last one that still tells 90 %.
    high = max(t for t, gain in gains if gain > 0.9 and t < low)
    if (low - high) / image.rate < FADE_LEAST:
        return f"the old chime falls from 90 % to 10 % in {(low - high) / image.rate * 1000:.1f} ms"
    return None


def chimes(take, image):
    """Takes the recording apart into the chimes the server played, in
    order, each from its first sample and each restart's fade judged.
    Raises AssertionError for a sample that only the game can have got
    wrong, Unjudgeable where the server lost what would tell."""
    voices = []
    t = take.next_sound(0)
    while t is not None:
        i = take.place(image, t)
        if i is None or i > image.first:
            if not take.clean(t, t + WINDOW):
                raise Unjudgeable(f"the server lost where something starts to sound, at {take.seconds(t):.3f} s")
            if i is None:
                raise AssertionError(f"at {take.seconds(t):.3f} s something sounds that is not the chime")
            raise AssertionError(f"at {take.seconds(t):.3f} s a chime starts {i / image.rate:.3f} s into itself")
        voice = Voice(t - i)
        while True:
            t, i = follow(take, image, voice, t, i)
            if i >= image.length:
                voice.end = t
                voices.append(voice)
                break
            # Broken off where the server lost nothing: only a restart may
            # do that, the new chime from its first sample, starting at the
            # latest where the old one broke off.
            new = None
            for u in range(t, min(len(take) - WINDOW, t + 4 * image.fade + 2 * take.margin)):
                j = take.place(image, u)
                if j is not None:
                    new = u - j
                    break
            where = f"{i / image.rate:.3f} s into a chime (at {take.seconds(t):.3f} s)"
            if new is None or not t - image.fade - image.first <= new <= t:
                if not take.clean(t, t + 4 * image.fade + 2 * take.margin):
                    raise Unjudgeable(f"the server lost cycles where a chime broke off, at {take.seconds(t):.3f} s")
                goes_on = next(((u, j) for u in range(t, min(len(take) - WINDOW, t + 8 * take.margin))
                                for j in [take.place(image, u)] if j is not None and j >= i), None)
                if goes_on and goes_on[1] - i < goes_on[0] - t:
                    held = take.seconds(goes_on[0] - t - (goes_on[1] - i)) * 1000
                    raise Late(f"{where}, the chime stops for {held:.1f} ms and goes on: its stream ran dry")
                if goes_on:
                    gone = take.seconds(goes_on[0] - t) * 1000
                    raise Late(f"{where}, {gone:.1f} ms of the chime are missing and it goes on where it "
                               "would have been: its stream ran dry")
                if new is not None and new > t:
                    raise AssertionError(f"{where}, the chime falls silent {take.seconds(new - t) * 1000:.1f} ms "
                                         "before the next one starts")
                raise AssertionError(f"{where}, the server played {take.game[t]:.5f} where the chime has "
                                     f"{image.samples[i]:.5f}, and no new chime starts there from its beginning")
            settled = new + 2 * round(FADE_SILENT * image.rate)
            if not take.clean(new, settled):
                raise Unjudgeable(f"the server lost cycles where a chime fades, at {take.seconds(t):.3f} s")
            # A burst may restart the new chime before the old one has
            # settled: the fade is judged up to there.
            later = next((u for u in range(new + 1, settled) if take.place(image, u) not in (None, u - new)), None)
            limit = settled if later is None else later
            fault = fade_fault(take, image, voice.offset, new, limit)
            if fault:
                raise AssertionError(f"{where}: {fault}")
            voice.cut = new
            voice.end = t
            voices.append(voice)
            voice = Voice(new)
            t = limit
            i = t - new
        t = take.next_sound(t)
    return voices


def last_chime(take, image):
    """The chime that sounded last, which must have played from its start,
    past any restart's fade, to its end. What sounded before it is not
    judged: restarts that come faster than a fade lasts overlap there, and
    how the mixer overlaps them is tested in-process."""
    settled = 2 * round(FADE_SILENT * image.rate)
    starts = [u for u in range(len(take) - WINDOW) if take.place(image, u) == settled]
    if not starts:
        if take.clean(take.next_sound(0) or 0, len(take)):
            raise AssertionError("no chime was heard from its start past a restart's fade")
        raise Unjudgeable("the server lost where the last chime starts")
    voice = Voice(starts[-1] - settled)
    t, i = follow(take, image, voice, starts[-1], settled)
    if i < image.length:
        goes_on = next((u for u in range(t, min(len(take) - WINDOW, t + 8 * take.margin))
                        if (take.place(image, u) or -1) >= i), None)
        if goes_on is not None:
            raise Late(f"the last chime stops {i / image.rate:.3f} s into it and goes on: its stream ran dry")
        raise AssertionError(f"the last chime breaks off {i / image.rate:.3f} s into it")
    voice.end = t
    return voice


class Driver:
    """The game's main window in a process of its own, fed commands."""

    def __init__(self, env, log):
        self.log = log
        with open(log, "wb") as err:
            self.proc = subprocess.Popen([DRIVER], env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                         stderr=err, text=True, start_new_session=True,
                                         preexec_fn=pss.die_with_parent)
        self.read("ready")

    def read(self, answer):
        words = self.proc.stdout.readline().split()
        if words[:1] != [answer]:
            raise AssertionError(f"driver said {' '.join(words)!r}, not {answer!r}; its log:\n" + self.errors())
        return words[1:]

    def chime(self, count=1, gap_ms=0):
        """Clicks; gives when each click was made, in seconds of
        time.monotonic()'s clock."""
        self.proc.stdin.write(f"chime {count} {gap_ms}\n")
        self.proc.stdin.flush()
        return [int(us) / 1e6 for us in self.read("done")]

    def errors(self):
        with open(self.log, errors="replace") as f:
            return f.read()

    def close(self):
        if self.proc.poll() is None:
            try:
                self.proc.stdin.write("quit\n")
                self.proc.stdin.flush()
                self.proc.wait(timeout=10)
            except (BrokenPipeError, subprocess.TimeoutExpired):
                pass
        pss.end(self.proc)
        for pipe in (self.proc.stdin, self.proc.stdout):
            try:
                pipe.close()
            except BrokenPipeError:
                pass
        return self.proc.returncode


def start_server():
    SERVER.start()
    path = os.path.join(SERVER.root, "reference.raw")
    if not os.path.exists(path):
        counts = array.array("h")
        for n in range(SERVER.rate * 900):
            counts.extend((0, 1 + n % PERIOD))
        with open(path, "wb") as f:
            f.write(counts.tobytes())
    # Buffered as the game buffers its stream, so starved as it would be.
    SERVER.start_keep_alive(["pacat", "--playback", f"--device={pss.SINK}", "--raw", "--format=s16le",
                             f"--rate={SERVER.rate}", "--channels=2", "--channel-map=front-left,front-right",
                             "--latency-msec=20", "--process-time-msec=5", path])


def setUpModule():
    global SERVER, IMAGE
    IMAGE = Image(WAV)
    desktop = 2 ** round(math.log2(1024 * IMAGE.rate / 48000))
    shortest = 2 ** round(math.log2(256 * IMAGE.rate / 48000))
    SERVER = pss.SoundServer(rate=IMAGE.rate, channels=2, quantum=desktop, max_quantum=8 * desktop,
                             min_quantum=shortest, keep_alive=False)
    try:
        start_server()
    except Exception:
        SERVER.stop()
        raise


def tearDownModule():
    if SERVER:
        SERVER.stop()


class ChimeOnRealServer(unittest.TestCase):

    def setUp(self):
        self.image = IMAGE
        self.driver = Driver(dict(SERVER.env, QT_QPA_PLATFORM="offscreen"),
                             os.path.join(SERVER.root, self.id().rsplit(".", 1)[-1] + ".err"))
        self.recorder = None
        self.takes = 0

    def tearDown(self):
        if self.recorder:
            pss.end(self.recorder)
        status = self.driver.close()
        errors = self.driver.errors().strip()
        self.assertEqual(status, 0, "the game did not exit cleanly:\n" + errors)
        self.assertLessEqual(len(errors.splitlines()), 1, "the game printed more than one line:\n" + errors)

    def take(self, scenario):
        """Plays scenario until a take can be judged, at most ATTEMPTS times."""
        reasons = []
        late = 0
        for _ in range(ATTEMPTS):
            try:
                return scenario()
            except (Unjudgeable, Late) as reason:
                late += isinstance(reason, Late)
                reasons.append(str(reason))
                print(f"  played again: {reason}", file=sys.stderr)
            except AssertionError:
                if os.environ.get("CHIME_KEEP"):  # a folder to keep a failed take's recording in
                    shutil.copy(self.path, os.environ["CHIME_KEEP"])
                raise
            finally:
                if self.recorder:
                    pss.end(self.recorder)
                    self.recorder = None
        if late:
            self.fail(f"no take of {ATTEMPTS} was judged whole, {late} for the game being late:\n" + "\n".join(reasons))
        self.fail(f"the sound server lost what every one of {ATTEMPTS} takes needed:\n" + "\n".join(reasons))

    def record(self, name):
        self.takes += 1
        self.path = os.path.join(SERVER.root, f"{name}-{self.takes}.raw")
        self.recorder = SERVER.record(self.path)
        time.sleep(0.3)  # the recorder is running before anything plays

    def stop_recording(self, settle=0.4):
        time.sleep(settle)
        pss.end(self.recorder)
        self.recorder = None
        take = Take(self.path, self.image.rate, 2 * SERVER.quantum)
        self.assertGreater(len(take), 0, "nothing was recorded:\n" + SERVER.tail("record"))
        return take

    def assertWhole(self, take, voice, what):
        if voice.cut is not None:
            self.fail(f"{what} broke off {take.seconds(voice.end - voice.start):.3f} s into it")
        lost = voice.lost / self.image.length
        if lost > LOST_LIMIT:
            raise Unjudgeable(f"the server lost {lost:.0%} of {what}")

    def assertPrompt(self, take, clicks, first, later, what):
        """later sounded no later after its click than first did after its
        own: both laid against the same recording, so the server's own
        delay, whatever it is, counts the same for both."""
        if not take.clean(first.start, later.start):
            raise Unjudgeable(f"the server lost cycles between the first chime and {what}")
        late = take.seconds(later.start - first.start) - (clicks[1] - clicks[0])
        print(f"  {what}: {late * 1000:+.1f} ms against a first chime", file=sys.stderr)
        if late > PROMPT:
            raise Late(f"{what} sounds {late * 1000:.0f} ms later after its click than a first chime does")

    def assertNoStreamLeft(self):
        deadline = time.monotonic() + 3
        while SERVER.stream_count(APPLICATION) and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertEqual(SERVER.stream_count(APPLICATION), 0, "the game left a stream open")

    def warm_up(self):
        """One chime played out, so that the game is connected and a chime
        after it starts with a stream of its own, as a first chime does."""
        self.driver.chime()
        time.sleep(self.image.duration + 0.5)

    def take_one_chime(self, name, what):
        def scenario():
            self.record(name)
            self.driver.chime()
            time.sleep(self.image.duration)
            take = self.stop_recording()
            voices = chimes(take, self.image)
            self.assertEqual(len(voices), 1, f"chimes heard: {what}")
            self.assertWhole(take, voices[0], what)
        self.take(scenario)

    def take_two_chimes(self, name, gap_ms):
        """Two clicks gap_ms apart, recorded: the take, when each click was
        made, and the chimes heard."""
        self.record(name)
        clicks = self.driver.chime(2, gap_ms)
        time.sleep(self.image.duration)
        take = self.stop_recording()
        return take, clicks, chimes(take, self.image)

    def test_a_click_at_the_goal_plays_the_whole_chime(self):
        self.take_one_chime("once", "the chime")
        self.assertNoStreamLeft()

    def test_a_second_click_restarts_the_chime_promptly_and_cleanly(self):
        self.warm_up()
        # In the middle of the chime and in its last loud tenth of a second.
        for gap in (600, round(self.image.tail / self.image.rate * 1000) - 120):
            with self.subTest(gap_ms=gap):
                def scenario():
                    take, clicks, voices = self.take_two_chimes(f"restart-{gap}", gap)
                    self.assertEqual(len(voices), 2, "chimes heard: one cut short, then one to its end")
                    cut, restarted = voices
                    self.assertIsNotNone(cut.cut, "the second click did not cut the chime before it short")
                    self.assertWhole(take, restarted, "the restarted chime")
                    self.assertPrompt(take, clicks, cut, restarted, "the restarted chime")
                self.take(scenario)
                time.sleep(0.5)
        self.assertNoStreamLeft()

    def test_a_click_as_the_chime_ends_plays_a_whole_chime_again(self):
        # Clicks around where the last of the chime has been handed to the
        # server and its stream is playing out before it closes.
        self.warm_up()
        end = round(self.image.duration * 1000)
        for gap in (end - 40, end - 20, end, end + 20, end + 40):
            with self.subTest(gap_ms=gap):
                def scenario():
                    take, clicks, voices = self.take_two_chimes(f"at-end-{gap}", gap)
                    self.assertEqual(len(voices), 2, "chimes heard")
                    self.assertWhole(take, voices[-1], "the second chime")
                    self.assertPrompt(take, clicks, voices[0], voices[-1], "the second chime")
                self.take(scenario)
                time.sleep(0.5)
        self.assertNoStreamLeft()

    def test_a_burst_of_clicks_ends_in_one_whole_chime_with_two_streams_at_most(self):
        # Clicks faster than the server answers: some replace a stream that
        # is not on the server yet, which must not stay open there either.
        most = 0
        done = threading.Event()

        def watch():
            nonlocal most
            while not done.is_set():
                most = max(most, SERVER.stream_count(APPLICATION))

        def scenario():
            self.record("burst")
            self.driver.chime(25, 3)
            self.driver.chime(20, 30)
            time.sleep(self.image.duration)
            take = self.stop_recording()
            self.assertWhole(take, last_chime(take, self.image), "the last chime")

        watcher = threading.Thread(target=watch)
        watcher.start()
        try:
            self.take(scenario)
        finally:
            done.set()
            watcher.join()
        self.assertGreaterEqual(most, 1, "the burst's stream was never seen")
        self.assertLessEqual(most, 2, "streams open at once during a burst")
        self.assertNoStreamLeft()

    def game_nodes(self):
        """The game's playback nodes on the server's graph, as pw-dump tells."""
        dump = subprocess.run(["pw-dump"], env=SERVER.env, capture_output=True, text=True, timeout=20, check=True)
        return [o["info"].get("props", {}) for o in json.loads(dump.stdout)
                if o.get("type", "").endswith(":Node")
                and o.get("info", {}).get("props", {}).get("application.name") == APPLICATION]

    def test_a_sounding_chime_leaves_the_desktop_cycle_alone(self):
        # The graph runs in the shortest cycle its streams ask for, up to its
        # limit (here eight times the desktop's): a chime that asked for more
        # than the desktop's cycle would lengthen it for every stream that
        # asks for nothing shorter while it sounds.
        self.driver.chime()
        nodes = []
        deadline = time.monotonic() + self.image.duration
        while not nodes and time.monotonic() < deadline:
            nodes = self.game_nodes()
        self.assertTrue(nodes, "the chime's stream was never seen on the graph while it sounds")
        for props in nodes:
            frames, rate = (int(x) for x in props["node.latency"].split("/"))
            self.assertLessEqual(frames / rate, SERVER.quantum / SERVER.rate,
                                 f"the chime asks for cycles of {props['node.latency']}, the desktop's are "
                                 f"{SERVER.quantum}/{SERVER.rate}")

    def test_the_chime_is_heard_again_after_the_server_returns(self):
        self.take_one_chime("before", "the chime before the server went")

        killed = time.monotonic()
        SERVER.kill_server()
        time.sleep(1)
        self.driver.chime()  # asked for while there is no server: silence, and the game goes on
        time.sleep(max(0.0, 5 - (time.monotonic() - killed)))
        try:
            start_server()
        except Exception as error:
            raise AssertionError(f"the sound server did not come back: {error}")

        self.take_one_chime("after", "the chime after the server came back")
        self.assertNoStreamLeft()


def main():
    global DRIVER, WAV
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    DRIVER, WAV = sys.argv[1], sys.argv[2]
    # Stopped from outside (a test runner's time limit): the server goes
    # first; the driver and recorders die with this process.
    signal.signal(signal.SIGTERM, lambda *_: (SERVER and SERVER.stop(), os._exit(1)))
    program = unittest.main(argv=sys.argv[:1] + sys.argv[3:], exit=False, verbosity=2)
    result = program.result
    sys.exit(0 if result.wasSuccessful() and result.testsRun > 0 else 1)


if __name__ == "__main__":
    main()
