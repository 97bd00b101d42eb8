#!/usr/bin/env python3
"""The solved chime as a player hears it, through a real sound server.

Starts a private PipeWire, WirePlumber and pipewire-pulse (see
private_sound_server.py) whose graph and null sink run at the chime's own
rate, in mono: the server then neither resamples the chime nor mixes its
channels, and the sink's monitor records the game's samples themselves. The
test drives the game's main window offscreen through chime_driver, records
the monitor, and afterwards takes the recording apart into the chimes the
server played, each compared sample for sample with the compiled-in image.

The server's own faults (a cycle lost, a stream held back a cycle, the
keep-alive's stream lost for one) leave marks in the recording that nothing
the game does can leave, and chime_analysis.py lets those through and
nothing else. Where the server lost what a check needs, the take proves
nothing either way and is played again, at most ATTEMPTS times; a sample
that is wrong fails at once.

Usage: chime_on_real_server.py CHIME_DRIVER SOLVED_WAV
"""
import json
import math
import os
import signal
import struct
import subprocess
import sys
import threading
import time
import unittest
import wave

sys.dont_write_bytecode = True  # nothing is written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import private_sound_server as pss  # noqa: E402
from chime_analysis import Image, Recording, Unjudgeable, chimes, fade_fault  # noqa: E402

APPLICATION = "Velzor Quintaveo"
LOST_LIMIT = 0.25    # share of a chime the server may lose and leave it judgeable
CYCLE = 0.045        # seconds per cycle of the server's graph, roughly
DURATION_SLACK = 0.05
ATTEMPTS = 5

DRIVER = WAV = None
SERVER = IMAGE = None


class Driver:
    """The game's main window in a process of its own, fed commands."""

    def __init__(self, env, log):
        self.log = log
        with open(log, "wb") as err:
            self.proc = subprocess.Popen([DRIVER], env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                         stderr=err, text=True, start_new_session=True,
                                         preexec_fn=pss.die_with_parent)
        self.expect("ready")

    def expect(self, answer):
        line = self.proc.stdout.readline().strip()
        if line != answer:
            raise AssertionError(f"driver said {line!r}, not {answer!r}; its log:\n" + self.errors())

    def chime(self, count=1, gap_ms=0):
        self.proc.stdin.write(f"chime {count} {gap_ms}\n")
        self.proc.stdin.flush()
        self.expect("done")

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


def setUpModule():
    global SERVER, IMAGE
    IMAGE = Image(WAV)
    quantum = 2 ** round(math.log2(CYCLE * IMAGE.rate))
    SERVER = pss.SoundServer(rate=IMAGE.rate, channels=1, quantum=quantum)
    try:
        SERVER.start()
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
        for _ in range(ATTEMPTS):
            try:
                return scenario()
            except Unjudgeable as reason:
                reasons.append(str(reason))
            finally:
                if self.recorder:
                    pss.end(self.recorder)
                    self.recorder = None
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
        rec = Recording.read(self.path, self.image.rate)
        self.assertGreater(len(rec), 0, "nothing was recorded:\n" + SERVER.tail("record"))
        return rec

    def chimes(self, rec):
        return chimes(rec, self.image, SERVER.quantum)

    def assertWhole(self, voice, what):
        if voice.cut:
            self.fail(f"{what} broke off {voice.cut[1] / self.image.rate:.3f} s into it")
        lost = voice.lost / self.image.length
        if lost > LOST_LIMIT:
            raise Unjudgeable(f"the server lost {lost:.0%} of {what}")

    def assertFadesOut(self, voice, what):
        if any(x != x for x in voice.fade):
            raise Unjudgeable(f"the server lost part of {what}'s fade")
        self.assertIsNone(fade_fault(voice, self.image.rate), what)

    def assertNoStreamLeft(self):
        self.assertEqual(SERVER.stream_count(APPLICATION), 0, "the game left a stream open")

    def take_one_chime(self, name, what, settle=0.5):
        """Takes one click, which must be heard as one whole chime."""
        def scenario():
            self.record(name)
            self.driver.chime()
            time.sleep(self.image.duration + settle)
            voices = self.chimes(self.stop_recording())
            self.assertEqual(len(voices), 1, f"chimes heard: {what}")
            self.assertWhole(voices[0], what)
        self.take(scenario)

    def test_a_click_at_the_goal_plays_the_whole_chime(self):
        self.take_one_chime("once", "the chime")
        self.assertNoStreamLeft()

    def test_a_second_click_restarts_the_chime_from_its_start(self):
        def scenario():
            self.record("restart")
            self.driver.chime()
            time.sleep(self.image.duration + 0.6)
            self.driver.chime(2, 600)
            time.sleep(self.image.duration + 0.5)
            rec = self.stop_recording()
            voices = self.chimes(rec)
            self.assertEqual(len(voices), 3, "chimes heard: one alone, then one cut short and one to its end")
            alone, cut, restarted = voices
            self.assertWhole(alone, "the chime alone")
            self.assertIsNotNone(cut.cut, "the second click did not cut the chime before it short")
            self.assertAlmostEqual(rec.seconds(restarted.start - cut.start), 0.6, delta=0.2,
                                   msg="the restart is not where the second click was")
            self.assertFadesOut(cut, "the chime cut short")
            self.assertWhole(restarted, "the restarted chime")
        self.take(scenario)
        self.assertNoStreamLeft()

    def test_a_burst_of_clicks_ends_in_one_whole_chime_and_no_open_stream(self):
        # Clicks faster than the server answers: some replace a stream that
        # is not on the server yet, which must not stay open there either.
        def scenario():
            self.record("burst")
            self.driver.chime(25, 3)
            time.sleep(self.image.duration + 0.5)
            rec = self.stop_recording()
            voices = self.chimes(rec)
            self.assertGreaterEqual(len(voices), 1, "nothing was heard")
            for n, voice in enumerate(voices[:-1], 1):
                self.assertIsNotNone(voice.cut, f"chime {n} of the burst played on under the next")
                self.assertFadesOut(voice, f"chime {n} of the burst")
            self.assertWhole(voices[-1], "the last chime")
            heard = rec.seconds(voices[-1].end - voices[0].start)
            self.assertLess(heard, 25 * 0.003 + self.image.duration + 0.2,
                            "sound went on past one chime after the last click")
        self.take(scenario)
        self.assertNoStreamLeft()

    def game_nodes(self):
        """The game's playback nodes on the server's graph, as pw-dump tells."""
        dump = subprocess.run(["pw-dump"], env=SERVER.env, capture_output=True, text=True, timeout=20, check=True)
        return [o["info"].get("props", {}) for o in json.loads(dump.stdout)
                if o.get("type", "").endswith(":Node")
                and o.get("info", {}).get("props", {}).get("application.name") == APPLICATION]

    def test_a_sounding_chime_asks_for_no_longer_cycle_than_the_desktop_has(self):
        # The graph runs in the shortest cycle its streams ask for, up to its
        # limit: a chime that asked for more than the default would lengthen
        # every other stream's cycle that asks no shorter while it sounds.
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

    def test_a_burst_of_clicks_never_opens_more_than_two_streams(self):
        most = 0
        done = threading.Event()

        def watch():
            nonlocal most
            while not done.is_set():
                most = max(most, SERVER.stream_count(APPLICATION))

        watcher = threading.Thread(target=watch)
        watcher.start()
        try:
            self.driver.chime(20, 30)
        finally:
            done.set()
            watcher.join()
        self.assertGreaterEqual(most, 1, "the burst's stream was never seen")
        self.assertLessEqual(most, 2, "streams open at once during a burst")
        deadline = time.monotonic() + self.image.duration + 5
        while SERVER.stream_count(APPLICATION) and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertNoStreamLeft()

    def test_eight_chimes_play_whole_and_leave_other_sound_clean(self):
        def chimes_alone():
            self.record("eight")
            self.driver.chime(8, 2600)
            time.sleep(self.image.duration + 0.5)
            voices = self.chimes(self.stop_recording())
            self.assertEqual(len(voices), 8, "chimes heard")
            for n, voice in enumerate(voices, 1):
                self.assertWhole(voice, f"chime {n}")
        self.take(chimes_alone)
        self.assertNoStreamLeft()

        tone = os.path.join(SERVER.root, "tone.wav")
        amplitude, seconds, rate = 0.26, 1.0, 48000
        with wave.open(tone, "wb") as w:
            w.setnchannels(1)
            w.setsampwidth(2)
            w.setframerate(rate)
            w.writeframes(b"".join(struct.pack("<h", round(amplitude * 32767 * math.sin(2 * math.pi * 440 * i / rate)))
                                   for i in range(int(seconds * rate))))

        def tone_after():
            self.record("tone")
            subprocess.run(["paplay", tone], env=SERVER.env, check=True, timeout=20)
            rec = self.stop_recording()
            loud = [t for t, x in enumerate(rec.samples) if abs(x) > 0.01]
            self.assertTrue(loud, "another application's tone was not heard")
            first, last = loud[0], loud[-1]
            edges = rec.samples[max(0, first - 10):first] + rec.samples[last + 1:last + 11]
            if any(x != x for x in edges):
                raise Unjudgeable("the server lost an edge of the tone")
            self.assertAlmostEqual(rec.seconds(last - first), seconds, delta=DURATION_SLACK)
            margin = int(0.05 * rec.rate)
            inner = [x for x in rec.samples[first + margin:last - margin] if x == x]
            rms = math.sqrt(sum(x * x for x in inner) / len(inner))
            self.assertAlmostEqual(rms, amplitude / math.sqrt(2), delta=0.01,
                                   msg=f"another application's tone comes out at RMS {rms:.3f}")
            self.assertLess(max(abs(x) for x in inner), amplitude * 1.05, "another application's tone is distorted")
        self.take(tone_after)

    def test_the_chime_is_heard_again_after_the_server_returns(self):
        self.take_one_chime("before", "the chime before the server went", settle=0.3)

        killed = time.monotonic()
        SERVER.kill_server()
        time.sleep(1)
        self.driver.chime()  # asked for while there is no server: silence, and the game goes on
        time.sleep(max(0.0, 5 - (time.monotonic() - killed)))
        try:
            SERVER.start()
        except Exception as error:
            raise AssertionError(f"the sound server did not come back: {error}")

        self.take_one_chime("after", "the chime after the server came back")


def main():
    global DRIVER, WAV
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    DRIVER, WAV = sys.argv[1], sys.argv[2]
    # Stopped from outside (a test runner's time limit): the server goes
    # first; the driver and recorders die with this process.
    signal.signal(signal.SIGTERM, lambda *_: (SERVER and SERVER.stop(), os._exit(1)))
    program = unittest.main(argv=sys.argv[:1], exit=False, verbosity=2)
    result = program.result
    sys.exit(0 if result.wasSuccessful() and result.testsRun > 0 else 1)


if __name__ == "__main__":
    main()
