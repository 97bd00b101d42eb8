#!/usr/bin/env python3
"""The solved chime as a player hears it, through a real sound server.

Starts a private PipeWire, WirePlumber and pipewire-pulse (see
private_sound_server.py), drives the game's main window offscreen through
chime_driver, records the null sink's monitor and analyses the recording
afterwards, so that a loaded machine only shifts sounds in time.

Usage: chime_on_real_server.py CHIME_DRIVER SOLVED_WAV
"""
import array
import cmath
import math
import os
import signal
import struct
import subprocess
import sys
import time
import unittest
import wave

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import private_sound_server as pss  # noqa: E402

FRAME = 0.010      # seconds per envelope frame
FRAME_SAMPLES = int(FRAME * pss.RATE)
SOUNDING = 0.01    # RMS of a frame that counts as sound (-40 dB)
# The server resamples the 11025 Hz image to 48 kHz, which rounds its peak
# between samples up a little (0.797 -> 0.85); a click goes far beyond.
PEAK_LIMIT = 0.90
DURATION_SLACK = 0.05   # seconds
SHAPE_LIMIT = 0.15      # relative RMS difference of two envelopes
# The server resamples every stream of the chime alike, so a chime played
# from its start repeats the first one sample for sample.
COPY_LIMIT = 0.01       # energy of the difference, over the chime's
HEAD = 0.35             # seconds compared sample for sample
APPLICATION = "Velzor Quintaveo"
# Above the band of the chime, an 11025 Hz image: only a click reaches there.
HIGH_BAND = 6500.0   # Hz
CLICK_LIMIT = 4.0    # times the most a lone chime has there
CUT_REACH = int(0.2 * pss.RATE)  # samples either side of the restart that the cut may fall in
# A server that finishes a cycle late drops it whole, every stream in it, the
# keep-alive's pilot too: such stretches are exact zeros where the pilot
# never is. They are the server's, not the game's, and are left out of every
# comparison as unknown (NaN); more than this share of a chime lost leaves
# nothing to judge. A stream the server serves late instead is held back
# whole cycles: the pilot alone sounds for exactly a cycle, on the cycle
# grid, inside the chime, which then goes on where it stopped. The game
# writes each chime whole before it plays, so it leaves no such hole; those
# cycles are cut out again before the recording is judged.
LOST_RUN = 64        # samples of exact zeros that make a lost stretch
LOST_LIMIT = 0.25


def known(values):
    return [x for x in values if x == x]

DRIVER = WAV = None
SERVER = None


def envelope(samples, rate):
    """RMS of each FRAME-long stretch of samples; None where some are lost."""
    n = int(round(FRAME * rate))
    out = []
    for i in range(0, len(samples) - n + 1, n):
        part = samples[i:i + n]
        kept = known(part)
        out.append(math.sqrt(sum(x * x for x in part) / n) if len(kept) == n else None)
    return out


def segments(env, merge=5):
    """(first, end) frame ranges that sound, gaps shorter than merge frames
    closed."""
    loud = [level is not None and level > SOUNDING for level in env]
    # A lost stretch inside a sound belongs to it; one at its edge is left
    # out, and the duration allows for it.
    i = 0
    while i < len(env):
        if env[i] is None:
            end = i
            while end < len(env) and env[end] is None:
                end += 1
            if i > 0 and loud[i - 1] and end < len(env) and loud[end]:
                loud[i:end] = [True] * (end - i)
            i = end
        else:
            i += 1
    found = []
    for i, sounding in enumerate(loud):
        if sounding:
            if found and i - found[-1][1] <= merge:
                found[-1][1] = i + 1
            else:
                found.append([i, i + 1])
    return [tuple(s) for s in found]


def energy(samples, rate):
    return sum(x * x for x in known(samples)) / rate


def lost_share(env):
    return sum(1 for level in env if level is None) / max(1, len(env))


def shape_error(env, reference):
    """Relative RMS difference between env and reference, over reference."""
    n = min(len(env), len(reference))
    kept = [i for i in range(n) if env[i] is not None]
    diff = sum((env[i] - reference[i]) ** 2 for i in kept) + sum(r * r for r in reference[n:])
    return math.sqrt(diff / sum(reference[i] ** 2 for i in kept + list(range(n, len(reference)))))


def envelope_energy(env, reference):
    """Energy of env over that of reference, over the frames both kept."""
    kept = [i for i in range(min(len(env), len(reference))) if env[i] is not None and reference[i] is not None]
    return sum(env[i] ** 2 for i in kept) / sum(reference[i] ** 2 for i in kept)


def onset(samples, start=0):
    """The first sample from start on that is not silence. The keep-alive
    stream is exact zeros, so a chime begins at its first non-zero sample."""
    i = start
    while i < len(samples) and not abs(samples[i]) >= 1e-6:
        i += 1
    return i


def fft(values):
    """The discrete Fourier transform of a power-of-two number of values."""
    n = len(values)
    out = [complex(v) for v in values]
    j = 0
    for i in range(1, n):
        bit = n >> 1
        while j & bit:
            j ^= bit
            bit >>= 1
        j |= bit
        if i < j:
            out[i], out[j] = out[j], out[i]
    size = 2
    while size <= n:
        step = cmath.exp(-2j * math.pi / size)
        for first in range(0, n, size):
            w = 1.0
            for k in range(first, first + size // 2):
                a, b = out[k], out[k + size // 2] * w
                out[k], out[k + size // 2] = a + b, a - b
                w *= step
        size *= 2
    return out


BAND_WINDOW = 512   # samples per analysis window, 10.7 ms
HANN = [0.5 - 0.5 * math.cos(2 * math.pi * i / BAND_WINDOW) for i in range(BAND_WINDOW)]


def band_energy(samples, first, end, above=HIGH_BAND):
    """The most energy above the given frequency in any window (Hann, half
    overlapping) between samples first and end: a click shows there, the
    chime itself, resampled from 11025 Hz, has next to nothing."""
    lowest = int(math.ceil(above * BAND_WINDOW / pss.RATE))
    most = 0.0
    for at in range(max(0, first), min(end, len(samples)) - BAND_WINDOW + 1, BAND_WINDOW // 2):
        window = samples[at:at + BAND_WINDOW]
        if len(known(window)) < BAND_WINDOW:
            continue  # a lost stretch's edges are the server's steps
        spectrum = fft([samples[at + i] * HANN[i] for i in range(BAND_WINDOW)])
        most = max(most, sum(abs(x) ** 2 for x in spectrum[lowest:BAND_WINDOW // 2 + 1]))
    return most


def residual(samples, at, reference, stop_above=None, total=None):
    """Energy of the difference between samples from at on and reference,
    over the reference's energy; 0 for an exact copy. Samples the server lost
    count for nothing; a comparison that lost more than a tenth of the
    reference's energy proves nothing and comes out as 2. Gives up once past
    stop_above. total, the reference's known energy, may be passed in."""
    if total is None:
        total = sum(x * x for x in known(reference))
    diff = 0.0
    unknown = 0.0
    for i, want in enumerate(reference):
        got = samples[at + i] if 0 <= at + i < len(samples) else 0.0
        if want != want:
            continue
        if got != got:
            unknown += want * want
            continue
        diff += (got - want) ** 2
        if stop_above is not None and diff > stop_above * total:
            break
    return 2.0 if unknown > 0.1 * total else diff / total


def find_copy(samples, reference, first, last):
    """The position in [first, last] where samples best repeat the start of
    reference."""
    head = reference[:int(0.05 * pss.RATE)]
    total = sum(x * x for x in known(head))
    best, where = 2.0, first
    for at in range(first, last + 1):
        r = residual(samples, at, head, stop_above=best, total=total)
        if r < best:
            best, where = r, at
    return where


class Image:
    """The compiled-in chime, decoded the way its format says."""

    def __init__(self, path):
        with wave.open(path, "rb") as w:
            assert (w.getnchannels(), w.getsampwidth()) == (1, 1), "the chime is mono 8-bit"
            self.rate = w.getframerate()
            self.samples = [(b - 128) / 128 for b in w.readframes(w.getnframes())]
        self.peak = max(abs(x) for x in self.samples)
        self.env = envelope(self.samples, self.rate)
        first, end = segments(self.env)[0]
        self.env = self.env[first:end]
        self.duration = (end - first) * FRAME
        self.energy = energy(self.samples, self.rate)


class Recording:
    def __init__(self, path):
        with open(path, "rb") as f:
            data = f.read()
        stereo = array.array("f")
        stereo.frombytes(data[:len(data) // 8 * 8])
        left = stereo[0::2]
        # The pilot is taken back out; before the recorder's stream was
        # linked there is nothing, not even the pilot.
        heard = [i for i, x in enumerate(left) if x != 0.0]
        first, last = (heard[0], heard[-1]) if heard else (0, -1)
        self.left = array.array("f", (x - pss.PILOT if x != 0.0 else 0.0 for x in left))
        self.lost = []
        i = first
        while i <= last:
            if left[i] == 0.0:
                end = i
                while end <= last and left[end] == 0.0:
                    end += 1
                if end - i >= LOST_RUN:
                    self.lost.append((i, end))
                    self.left[i:end] = array.array("f", [math.nan] * (end - i))
                i = end
            else:
                i += 1
        self.held = []
        for first, end in segments(envelope(self.left, pss.RATE)):
            at = first * FRAME_SAMPLES - FRAME_SAMPLES
            stop = min(len(self.left), end * FRAME_SAMPLES + FRAME_SAMPLES)
            at += -at % pss.QUANTUM
            while at + pss.QUANTUM <= stop:
                if all(x == 0.0 for x in self.left[at:at + pss.QUANTUM]) and self._sounds_around(at):
                    self.held.append(at)
                at += pss.QUANTUM
        for at in reversed(self.held):
            del self.left[at:at + pss.QUANTUM]
        self.peak = max((abs(x) for x in stereo), default=0.0)
        self.env = envelope(self.left, pss.RATE)
        self.sounds = segments(self.env)

    def _sounds_around(self, at):
        """Whether the chime sounds right before and right after the cycle at at."""
        before = known(self.left[max(0, at - FRAME_SAMPLES):at])
        after = known(self.left[at + pss.QUANTUM:at + pss.QUANTUM + FRAME_SAMPLES])
        return any(abs(x) > SOUNDING for x in before) and any(abs(x) > SOUNDING for x in after)

    def seconds(self, frames):
        return frames * FRAME

    def samples(self, first, end):
        n = int(round(FRAME * pss.RATE))
        return self.left[first * n:end * n]


class Driver:
    """The game's main window in a process of its own, fed commands."""

    def __init__(self, env, log):
        self.log = log
        with open(log, "wb") as err:
            self.proc = subprocess.Popen([DRIVER], env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                         stderr=err, text=True, start_new_session=True,
                                         preexec_fn=pss._die_with_parent)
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
    global SERVER
    SERVER = pss.SoundServer()
    try:
        SERVER.start()
    except Exception:
        SERVER.stop()
        raise


def tearDownModule():
    if SERVER:
        SERVER.stop()


class ChimeOnRealServer(unittest.TestCase):
    image = None

    @classmethod
    def setUpClass(cls):
        cls.image = Image(WAV)

    def setUp(self):
        self.driver = Driver(dict(SERVER.env, QT_QPA_PLATFORM="offscreen"),
                             os.path.join(SERVER.root, self.id().rsplit(".", 1)[-1] + ".err"))
        self.recorder = None

    def tearDown(self):
        if self.recorder:
            pss.end(self.recorder)
        status = self.driver.close()
        errors = self.driver.errors().strip()
        self.assertEqual(status, 0, "the game did not exit cleanly:\n" + errors)
        self.assertLessEqual(len(errors.splitlines()), 1, "the game printed more than one line:\n" + errors)

    def record(self, name):
        self.path = os.path.join(SERVER.root, name + ".raw")
        self.recorder = SERVER.record(self.path)
        time.sleep(0.3)  # the recorder is running before anything plays

    def stop_recording(self, settle=0.4):
        time.sleep(settle)
        pss.end(self.recorder)
        self.recorder = None
        rec = Recording(self.path)
        self.assertGreater(len(rec.env), 0, "nothing was recorded:\n" + SERVER.tail("record"))
        self.assertLess(rec.peak, PEAK_LIMIT,
                        f"a sample reached {rec.peak:.3f}; the chime's own peak is {self.image.peak:.3f}")
        return rec

    def assertWholeChime(self, rec, first, end, what):
        duration = rec.seconds(end - first)
        # Frames the server dropped right at either edge may belong to it.
        edges = rec.env[max(0, first - 6):first] + rec.env[end:end + 6]
        slack = DURATION_SLACK + FRAME * sum(1 for level in edges if level is None)
        self.assertAlmostEqual(duration, self.image.duration, delta=slack,
                               msg=f"{what} sounded {duration:.3f} s, the chime is {self.image.duration:.3f} s")
        lost = lost_share(rec.env[first:end])
        self.assertLess(lost, LOST_LIMIT, f"the server dropped {lost:.0%} of {what}: nothing left to judge")
        ratio = envelope_energy(rec.env[first:end], self.image.env)
        self.assertAlmostEqual(ratio, 1.0, delta=0.15, msg=f"{what} has {ratio:.2f} of the chime's energy")
        error = shape_error(rec.env[first:end], self.image.env)
        self.assertLess(error, SHAPE_LIMIT, f"{what} does not sound like the chime (envelope off by {error:.2f})")

    def lone_chime(self, rec, sound):
        """Where the chime that makes up sound begins, and its samples as the
        server played them."""
        first, _ = sound
        at = onset(rec.left, max(0, first - 10) * FRAME_SAMPLES)
        length = int((len(self.image.samples) / self.image.rate + 0.02) * pss.RATE)
        return at, rec.left[at:at + length]

    def assertSameChime(self, rec, at, reference, what):
        error = residual(rec.left, at, reference)
        self.assertLess(error, COPY_LIMIT, f"{what} differs from the first chime ({error:.3f} of its energy)")

    def test_a_click_at_the_goal_plays_the_whole_chime(self):
        self.record("once")
        self.driver.chime()
        time.sleep(self.image.duration + 0.5)
        rec = self.stop_recording()
        self.assertEqual(len(rec.sounds), 1, f"sounds heard: {rec.sounds}")
        self.assertWholeChime(rec, *rec.sounds[0], "the chime")
        self.assertEqual(SERVER.stream_count(APPLICATION), 0, "the game left a stream open")

    def test_a_second_click_restarts_the_chime_from_its_start(self):
        self.record("restart")
        self.driver.chime()
        time.sleep(self.image.duration + 0.6)
        self.driver.chime(2, 600)
        time.sleep(self.image.duration + 0.5)
        rec = self.stop_recording()
        self.assertEqual(len(rec.sounds), 2, f"sounds heard: {rec.sounds}")
        self.assertWholeChime(rec, *rec.sounds[0], "the chime alone")
        _, reference = self.lone_chime(rec, rec.sounds[0])
        start, _ = self.lone_chime(rec, rec.sounds[1])
        # The chime starts again, alone and from its first sample, somewhere
        # around the second click; played on instead, or mixed with the new
        # one, it would match nowhere.
        restart = find_copy(rec.left, reference, start + int(0.4 * pss.RATE), start + int(0.9 * pss.RATE))
        head = reference[:int(HEAD * pss.RATE)]
        self.assertSameChime(rec, start, head, "the chime before the restart")
        self.assertSameChime(rec, restart, head, "the restarted chime")
        self.assertWholeChime(rec, restart // FRAME_SAMPLES, rec.sounds[1][1], "the restarted chime")
        self.assertAlmostEqual((restart - start) / pss.RATE, 0.6, delta=0.2,
                               msg="the restart is not where the second click was")
        # Sound ends one chime after the restart: about 1.17 s, not 1.7 s.
        end = rec.sounds[1][1] * FRAME_SAMPLES
        after = (end - restart) / pss.RATE
        self.assertLess(after, len(self.image.samples) / self.image.rate + DURATION_SLACK,
                        f"sound went on {after:.2f} s after the restart")
        # Cut off mid-waveform, the first chime would click: a step the
        # whole spectrum hears, far above the chime's own band.
        lone_first, lone_end = rec.sounds[0]
        lone = band_energy(rec.left, lone_first * FRAME_SAMPLES - CUT_REACH, lone_end * FRAME_SAMPLES + CUT_REACH)
        cut = band_energy(rec.left, restart - CUT_REACH, restart + CUT_REACH)
        self.assertLess(cut, CLICK_LIMIT * lone,
                        f"the restart adds {cut:.3g} above {HIGH_BAND / 1000:g} kHz; a lone chime has at most {lone:.3g}")
        self.assertEqual(SERVER.stream_count(APPLICATION), 0, "the game left a stream open")

    def test_a_burst_of_clicks_ends_in_one_whole_chime_and_no_open_stream(self):
        # Clicks faster than the server answers: some replace a stream that
        # is not on the server yet, which must not stay open there either.
        self.record("burst")
        self.driver.chime(25, 3)
        time.sleep(self.image.duration + 0.5)
        rec = self.stop_recording()
        self.assertEqual(SERVER.stream_count(APPLICATION), 0, "the game left a stream open")
        self.assertEqual(len(rec.sounds), 1, f"sounds heard: {rec.sounds}")
        first, end = rec.sounds[0]
        self.assertLess(rec.seconds(end - first), 25 * 0.003 + self.image.duration + 0.2,
                        "sound went on past one chime after the last click")
        self.assertWholeChime(rec, end - len(self.image.env), end, "the last chime")

    def test_eight_chimes_play_whole_and_leave_other_sound_clean(self):
        self.record("eight")
        self.driver.chime(8, 2600)
        time.sleep(self.image.duration + 0.5)
        self.assertEqual(SERVER.stream_count(APPLICATION), 0, "the game left a stream open")
        tone = os.path.join(SERVER.root, "tone.wav")
        amplitude, seconds = 0.26, 1.0
        with wave.open(tone, "wb") as w:
            w.setnchannels(1)
            w.setsampwidth(2)
            w.setframerate(pss.RATE)
            w.writeframes(b"".join(struct.pack("<h", round(amplitude * 32767 * math.sin(2 * math.pi * 440 * i / pss.RATE)))
                                   for i in range(int(seconds * pss.RATE))))
        subprocess.run(["paplay", tone], env=SERVER.env, check=True, timeout=20)
        rec = self.stop_recording()
        self.assertEqual(len(rec.sounds), 9, f"sounds heard: {rec.sounds}")
        first, end = rec.sounds[0]
        reference = rec.env[first:end]
        for n, (first, end) in enumerate(rec.sounds[:8], 1):
            self.assertWholeChime(rec, first, end, f"chime {n}")
            ratio = envelope_energy(rec.env[first:end], reference)
            self.assertAlmostEqual(ratio, 1.0, delta=0.1, msg=f"chime {n} has {ratio:.2f} of the first one's energy")
        first, end = rec.sounds[8]
        self.assertAlmostEqual(rec.seconds(end - first), seconds, delta=DURATION_SLACK)
        inner = known(rec.samples(first + 5, end - 5))
        rms = math.sqrt(sum(x * x for x in inner) / len(inner))
        self.assertAlmostEqual(rms, amplitude / math.sqrt(2), delta=0.01,
                               msg=f"another application's tone comes out at RMS {rms:.3f}")
        self.assertLess(max(abs(x) for x in inner), amplitude * 1.05, "another application's tone is distorted")

    def test_the_chime_is_heard_again_after_the_server_returns(self):
        self.record("before")
        self.driver.chime()
        time.sleep(self.image.duration + 0.3)
        rec = self.stop_recording()
        self.assertEqual(len(rec.sounds), 1, f"sounds heard before the server went: {rec.sounds}")
        self.assertWholeChime(rec, *rec.sounds[0], "the chime before the server went")

        killed = time.monotonic()
        SERVER.kill_server()
        time.sleep(1)
        self.driver.chime()  # asked for while there is no server: silence, and the game goes on
        time.sleep(max(0.0, 5 - (time.monotonic() - killed)))
        try:
            SERVER.start()
        except Exception as error:
            raise AssertionError(f"the sound server did not come back: {error}")

        self.record("after")
        self.driver.chime()
        time.sleep(self.image.duration + 0.5)
        rec = self.stop_recording()
        self.assertEqual(len(rec.sounds), 1, f"sounds heard after the server came back: {rec.sounds}")
        self.assertWholeChime(rec, *rec.sounds[0], "the chime after the server came back")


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
