"""The chime as a sound server played it, taken apart sample for sample.

A recording of the server's monitor, made at the chime's own rate in mono
while a keep-alive stream plays a constant pilot, is the sum of the pilot and
the chimes the server played, each the compiled-in image from its first
sample on. chimes() takes it apart into those chimes and says where each was
cut short by the next and what it left under it; fade_fault() judges that
fade.

The server's own faults are told apart from the game's by what they leave:
- a cycle the server loses comes out as exact zeros, the pilot too; the
  chime goes on where it would have been, or a whole cycle later;
- a cycle in which it holds the chime back is the pilot alone, for one
  cycle, or up to three next to cycles lost either way; the chime then goes
  on with its next sample;
- a cycle in which it loses the keep-alive's stream is the chime alone, for
  the whole cycle;
- the chime may be missing a cycle while the pilot sounds, and go on where
  it would have been.
The game writes each chime whole before it plays, so it leaves none of these.
Where the server lost what a judgement needs, Unjudgeable is raised: such a
take proves nothing either way.
"""
import array
import math
import wave

from private_sound_server import PILOT

WINDOW = 32          # samples that name one place in the chime (checked unique)
LOST_RUN = 64        # samples of exact zeros that make a lost stretch
FADE_SPAN = 0.010    # seconds after it breaks off by which a cut-short chime is silent
FADE_LEAST = 0.002   # seconds its fall from 90 % to 10 % takes at the least
FADE_LOUD = 0.05     # samples of the chime quieter than this tell no gain
FADE_STEEPEST = 0.1  # the most its gain may fall from one sample to the next


class Unjudgeable(Exception):
    """The server lost what a check needed: the take proves nothing."""


class Image:
    """The compiled-in chime, as the server receives it from the game."""

    def __init__(self, path):
        with wave.open(path, "rb") as w:
            assert w.getnchannels() == 1, "the chime is mono"
            width = w.getsampwidth()
            self.rate = w.getframerate()
            data = w.readframes(w.getnframes())
        # The game hands the server 16-bit samples, which the server turns
        # into floats by dividing by 32768: exact in single precision.
        if width == 1:
            self.samples = [(b - 128) / 128 for b in data]
        else:
            self.samples = [v / 32768 for v in array.array("h", data)]
        self.length = len(self.samples)
        self.duration = self.length / self.rate
        self.first = next(i for i, x in enumerate(self.samples) if x != 0.0)
        self.tail = max(i for i, x in enumerate(self.samples) if x != 0.0) + 1
        self.places = {}
        for i in range(self.length - WINDOW + 1):
            window = tuple(self.samples[i:i + WINDOW])
            if any(window):
                assert window not in self.places, f"the chime repeats its samples at {i}: no place is unique"
                self.places[window] = i

    def at(self, i):
        return self.samples[i] if 0 <= i < self.length else 0.0


class Recording:
    """The monitor's samples. raw is what was recorded; samples has the
    pilot taken out and NaN where the server lost a stretch."""

    def __init__(self, raw, rate):
        self.rate = rate
        self.raw = list(raw)
        self.samples = [x - PILOT for x in raw]
        self.lost = []
        i = 0
        while i < len(raw):
            if raw[i] == 0.0:
                end = i
                while end < len(raw) and raw[end] == 0.0:
                    end += 1
                if end - i >= LOST_RUN or i == 0:
                    self.lost.append((i, end))
                    self.samples[i:end] = [math.nan] * (end - i)
                i = end
            else:
                i += 1

    @classmethod
    def read(cls, path, rate):
        """A recording parecord made in mono float."""
        with open(path, "rb") as f:
            data = f.read()
        raw = array.array("f")
        raw.frombytes(data[:len(data) // 4 * 4])
        return cls(raw, rate)

    def __len__(self):
        return len(self.raw)

    def seconds(self, t):
        return t / self.rate

    def matches(self, t, want):
        """Whether sample t is want, with the pilot."""
        return self.raw[t] == want + PILOT

    def silent(self, t):
        return self.raw[t] == 0.0 or self.raw[t] == PILOT

    def lost_near(self, first, end):
        return any(a < end and first < b for a, b in self.lost)

    def next_sound(self, t):
        while t < len(self.raw) and self.silent(t):
            t += 1
        return t if t < len(self.raw) else None


def place(rec, image, t):
    """Which sample of the chime lies at t, found from the WINDOW samples
    from t on or a little later; None if none is the chime's. A window may
    not straddle a cycle in which the server lost the pilot, so later ones
    are tried too."""
    for u in range(t, min(t + WINDOW, len(rec) - WINDOW) + 1):
        window = rec.raw[u:u + WINDOW]
        for key in (tuple(x - PILOT for x in window), tuple(window)):
            j = image.places.get(key)
            if j is not None:
                return j - (u - t)
    return None


class Voice:
    """One chime as the server played it: start is where its first sample
    lies in the recording; cut, if another chime cut it short, is where it
    broke off and at which of its samples; fade is then what it left under
    the next chime, and faded the samples it would have played there."""

    def __init__(self, start):
        self.start = start
        self.end = None
        self.cut = None
        self.fade = self.faded = None
        self.lost = 0
        self.held = []
        self.bare = []  # cycles in which the server lost the pilot


def follow(rec, image, voice, t, i, quantum):
    """Follows voice from recording sample t, image sample i, while the
    recording plays the chime on. Returns (t, i) where it stopped: i is the
    image's length if the chime played to its end."""
    n = image.length
    while i < n:
        if t >= len(rec):
            raise Unjudgeable(f"the recording ended {rec.seconds(t - voice.start):.3f} s into a chime")
        if rec.matches(t, image.samples[i]):
            t += 1
            i += 1
            continue
        cycle = t - (t - voice.start) % quantum
        if cycle - quantum not in voice.bare and _bare_cycle(rec, image, voice, t, i, quantum):
            # The server lost the keep-alive's stream for this cycle; never
            # for two in a row, which the game one step low would look like.
            voice.bare.append(cycle)
            cycle_end = min(len(rec), cycle + quantum)
            i += cycle_end - t
            t = cycle_end
            continue
        if not rec.silent(t):
            break
        # Silence where the chime sounds is the server's if it is whole cycles
        # in which it held the chime back, the chime going on with its next
        # sample after them, or cycles in which it lost the chime, which then
        # goes on where it would have been: one cycle of the graph, or more
        # where the server shows it lost cycles right there (exact zeros,
        # pilot and all, among them, or the pilot missing next to them). The
        # game writes each chime whole, so it leaves no such hole.
        end = t
        while end < len(rec) and rec.silent(end):
            end += 1
        for held in range(4):
            at = t + held * quantum
            if at + image.tail - i <= end and (_gone(rec, image, at, i, image.tail - i) or (
                    not held and _cycles_missing(image, voice, t, i, t + image.tail - i, quantum, last=True))):
                # What was left of its sound went in cycles the server lost.
                voice.lost += image.tail - i
                if held:
                    voice.held.append(t)
                return end, n
        j = place(rec, image, end) if end < len(rec) else None
        pilot_lost = (_bare_cycle(rec, image, voice, t - 1, i - 1, quantum)
                      or (j is not None and _bare_cycle(rec, image, voice, end, j, quantum)))
        marked = pilot_lost or rec.lost_near(t, end)
        if j is not None and j >= i:
            skipped = j - i
            delay = (end - t) - skipped
            if delay >= 0 and delay % quantum == 0 and delay <= 3 * quantum and (
                    marked or (skipped == 0 and delay == quantum)
                    or (delay == 0 and _cycles_missing(image, voice, t, i, end, quantum))):
                voice.lost += skipped
                if delay:
                    voice.held.append(t)
                t, i = end, j
                continue
        if marked:
            raise Unjudgeable(f"the server lost cycles where a chime falls silent, at {rec.seconds(t):.3f} s")
        break
    return t, min(i, n)


def _cycles_missing(image, voice, t, i, end, quantum, last=False):
    """Whether the silence from t to end, where the chime's samples from i
    should sound, is one cycle of the graph missing from it, as the server
    was seen to leave with nothing else to show for it: cycles start where
    the chime started, a whole number of them apart, and the chime is silent
    itself from where the cycle ends until end. last: it may end past end,
    where the chime has no sound left."""
    resume = t - (t - voice.start) % quantum + quantum
    return (last or resume <= end) and all(image.at(i + u - t) == 0.0 for u in range(resume, end))


def _gone(rec, image, t, i, count):
    """Whether each of count samples from t, where the chime's from i would
    be, is lost (exact zeros) or silent in the chime too."""
    return all(rec.raw[t + k] == 0.0 or image.at(i + k) == 0.0 for k in range(count))


def _bare_cycle(rec, image, voice, t, i, quantum):
    """Whether the whole cycle of the graph that sample t lies in, where the
    chime's sample i is at t, is the chime without the pilot, with some sound
    in it: the server lost the keep-alive's stream for that cycle."""
    first = t - (t - voice.start) % quantum
    cycle = range(max(0, first), min(first + quantum, len(rec)))
    return (t >= 0 and any(image.at(i + u - t) != 0.0 for u in cycle)
            and all(rec.raw[u] == image.at(i + u - t) for u in cycle))


def chimes(rec, image, quantum):
    """Takes the recording apart into the chimes the server played, in
    order. Raises AssertionError where a sample is neither a chime's nor
    explained by the server, Unjudgeable where the server lost what would
    tell."""
    span = int(round(FADE_SPAN * image.rate))
    voices = []
    t = rec.next_sound(0)
    while t is not None:
        i = place(rec, image, t)
        if i is None or i < image.first:
            if rec.lost_near(t - WINDOW, t + 2 * WINDOW):
                raise Unjudgeable(f"the server lost where something sounds, at {rec.seconds(t):.3f} s")
            raise AssertionError(f"at {rec.seconds(t):.3f} s something sounds that is not the chime")
        # Its first sounds, if not heard, went in cycles the server lost.
        unheard = i - image.first
        if sum(1 for x in rec.raw[max(0, t - unheard):t] if x == 0.0) < unheard:
            raise AssertionError(f"at {rec.seconds(t):.3f} s a chime starts {i / image.rate:.3f} s into itself")
        voice = Voice(t - i)
        voice.lost += unheard
        while True:
            t, i = follow(rec, image, voice, t, i, quantum)
            if i >= image.length:
                voice.end = t
                voices.append(voice)
                break
            # Broken off: by a new chime from its start, in the cycle it broke
            # off in or, held back by the server, a cycle or two later; from
            # where the old one has fallen silent, the new one sounds alone.
            start = None
            for after in range(t, min(t + span + 3 * quantum, len(rec) - WINDOW)):
                j = image.places.get(tuple(x - PILOT for x in rec.raw[after:after + WINDOW]))
                if j is not None:
                    start = after - j
                    break
            if start is None or not t - image.first <= start <= t + 2 * quantum:
                if rec.lost_near(t - quantum, t + span + 3 * quantum):
                    raise Unjudgeable(f"the server lost cycles where a chime broke off, at {rec.seconds(t):.3f} s")
                where = f"{rec.seconds(t - voice.start):.3f} s into a chime (at {rec.seconds(t):.3f} s)"
                if rec.silent(t):
                    raise AssertionError(f"{where}, the chime falls silent")
                raise AssertionError(f"{where}, the server played {rec.samples[t]:.5f} where the chime has "
                                     f"{image.samples[i]:.5f}, and no new chime starts there from its beginning")
            voice.cut = (t, i)
            voice.end = t
            # Judged a little past where it fell silent: one that stopped dead
            # did so at once.
            judged = range(t, max(after, t + span))
            voice.fade = [rec.samples[u] - image.at(u - start) for u in judged]
            voice.faded = [image.at(i + u - t) for u in judged]
            voices.append(voice)
            voice = Voice(start)
            t, i = after, after - start
        t = rec.next_sound(t)
    return voices


def fade_fault(voice, rate):
    """What is wrong with how voice, cut short, fell silent; None if nothing.
    Cut off mid-waveform it would click: a step the whole spectrum hears."""
    fade, faded = voice.fade, voice.faded
    # The pilot, which the server may lose for a cycle, and the game's
    # rounding each make a step of 16-bit sound.
    slack = 2 / 32768
    for k, (x, y) in enumerate(zip(fade, faded)):
        if abs(x) > abs(y) + slack:
            return (f"{k / rate * 1000:.1f} ms after the cut, the cut-short chime is louder ({x:.4f}) "
                    f"than itself ({y:.4f})")
    late = [k for k, x in enumerate(fade) if k >= FADE_SPAN * rate and abs(x) > slack]
    if late:
        return f"the cut-short chime still sounds {late[0] / rate * 1000:.1f} ms after it broke off"
    # Up to the cut it played as it is.
    gains = [(-1, 1.0)] + [(k, x / y) for k, (x, y) in enumerate(zip(fade, faded)) if abs(y) >= FADE_LOUD]
    if len(gains) < 4:
        return None  # too quiet where it was cut to click
    highest = gains[0][1]
    for (k0, g0), (k, gain) in zip(gains, gains[1:]):
        if gain > highest + 0.02:
            return f"the cut-short chime swells again {k / rate * 1000:.1f} ms after the cut"
        if (g0 - gain) / (k - k0) > FADE_STEEPEST:
            return f"the cut-short chime drops {g0 - gain:.0%} at once, {k / rate * 1000:.1f} ms after the cut"
        highest = min(highest, gain)
    start = next((k for k, gain in gains if gain <= 0.9), 0)
    end = next((k for k, gain in gains if gain <= 0.1), None)
    if end is None:
        return f"the cut-short chime still sounds at {gains[-1][1]:.0%} where the new one sounds alone"
    if (end - start) / rate < FADE_LEAST:
        return f"the cut-short chime falls from 90 % to 10 % in {(end - start) / rate * 1000:.1f} ms"
    return None
