#!/usr/bin/env python3
"""How chime_analysis tells the server's faults from the game's, on
recordings put together from the compiled-in chime: what a sound server was
seen to do passes, what only a faulty game could leave fails, and what the
server lost where it mattered is left unjudged.

Usage: test_chime_analysis.py SOLVED_WAV
"""
import os
import sys
import unittest

sys.dont_write_bytecode = True  # nothing is written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from chime_analysis import PILOT, Recording, Image, Unjudgeable, chimes, fade_fault  # noqa: E402

Q = 512      # the server's cycle, in samples
LEAD = 3 * Q
IMAGE = None


def pilot(n):
    return [PILOT] * n


def lost(n):
    return [0.0] * n


def played(first=0, end=None, gain=1.0, with_pilot=True):
    """The chime's samples from first to end as the server mixes them."""
    return [x * gain + (PILOT if with_pilot else 0.0) for x in IMAGE.samples[first:end]]


def whole_with(middle, at=4 * Q, resume=5 * Q):
    """A chime starting on the cycle grid, its samples from at to resume
    replaced by middle."""
    return pilot(LEAD) + played(0, at) + middle + played(resume) + pilot(4 * Q)


def restart(cut, fade):
    """A chime cut short at sample cut of its own by a new one, which starts
    there; fade(k) is the old chime's gain k samples after the cut."""
    old = IMAGE.samples
    tail = [round(old[cut + k] * fade(k) * 32768) / 32768 for k in range(8 * Q)]
    new = played()
    for k, x in enumerate(tail):
        new[k] += x
    return pilot(LEAD) + played(0, cut) + new + pilot(4 * Q)


def linear(ms, after=0.0):
    """Unchanged for after seconds, then falling to silence over ms."""
    lead = round(after * IMAGE.rate)
    n = ms / 1000 * IMAGE.rate
    return lambda k: 1.0 if k < lead else max(0.0, 1.0 - (k - lead + 1) / n)


def judge(raw):
    return chimes(Recording(raw, IMAGE.rate), IMAGE, Q)


class ServerFaultsPass(unittest.TestCase):
    """Each as a private PipeWire was seen to leave it."""

    def test_a_chime_played_through(self):
        cases = {
            "untouched": whole_with(played(4 * Q, 5 * Q)),
            "a cycle lost in place": whole_with(lost(Q)),
            "a cycle lost, the chime a cycle late": whole_with(lost(Q), resume=4 * Q),
            "held a cycle": whole_with(pilot(Q), resume=4 * Q),
            "held a cycle early on": pilot(LEAD) + played(0, Q) + pilot(Q) + played(Q) + pilot(4 * Q),
            "held two cycles next to a lost one": whole_with(pilot(2 * Q) + lost(Q), resume=5 * Q),
            "held a cycle, then the next lost in place": whole_with(pilot(Q) + lost(Q), resume=5 * Q),
            "lost, then the chime alone lost": whole_with(lost(Q) + pilot(Q), resume=6 * Q),
            "the chime alone lost a cycle": whole_with(pilot(Q)),
            "lost in place next to a cycle without the pilot":
                whole_with(pilot(Q) + played(5 * Q, 6 * Q, with_pilot=False), resume=6 * Q),
            "its last sounds lost": pilot(LEAD) + played(0, IMAGE.tail - 100) + lost(Q) + pilot(4 * Q),
            "its last cycle of sound missing": pilot(LEAD) + played(0, IMAGE.tail // Q * Q) + pilot(8 * Q),
            "its first sounds lost": pilot(LEAD) + lost(Q) + played(Q) + pilot(4 * Q),
        }
        for name, raw in cases.items():
            with self.subTest(name):
                voices = judge(raw)
                self.assertEqual(len(voices), 1)
                self.assertIsNone(voices[0].cut)
                self.assertEqual(voices[0].start, LEAD)

    def test_a_restart_faded_out_over_a_few_milliseconds(self):
        for ms in (3, 5, 8):
            with self.subTest(ms=ms):
                cut = 13 * Q
                first, second = judge(restart(cut, linear(ms)))
                self.assertEqual(first.cut[0], LEAD + cut)
                self.assertEqual(second.start, LEAD + cut)
                self.assertIsNone(second.cut)
                self.assertIsNone(fade_fault(first, IMAGE.rate))


class GameFaultsFail(unittest.TestCase):

    def test_a_chime_that_is_not_played_as_written(self):
        cases = {
            "half a cycle of silence": whole_with(pilot(Q // 2) + played(4 * Q + Q // 2, 5 * Q)),
            "two cycles of silence": whole_with(pilot(2 * Q), resume=6 * Q),
            "held two cycles with nothing lost": whole_with(pilot(2 * Q), resume=4 * Q),
            "paused 1.9 s": whole_with(pilot(40 * Q), resume=4 * Q),
            "a step of 16-bit sound low": pilot(LEAD) + played(gain=1.0, with_pilot=False) + pilot(Q),
            "its rising half a step low from 2000 on":
                pilot(LEAD) + played(0, 2000) + [x - PILOT if x > PILOT else x for x in played(2000)] + pilot(Q),
            "its last two cycles of sound missing": pilot(LEAD) + played(0, IMAGE.tail // Q * Q - Q) + pilot(8 * Q),
            "a cycle of silence off the cycles":
                pilot(LEAD) + played(0, 4 * Q + 100) + pilot(Q) + played(5 * Q + 100) + pilot(4 * Q),
            "held half a cycle": whole_with(pilot(Q // 2), resume=4 * Q),
            "held a cycle and a half": whole_with(pilot(3 * Q // 2), resume=4 * Q),
            "cut short": pilot(LEAD) + played(0, 8 * Q) + pilot(12 * Q),
            "2 % quieter": pilot(LEAD) + played(gain=0.98) + pilot(Q),
            "started 0.1 s into itself": pilot(LEAD) + played(1102) + pilot(Q),
            "a second chime mixed in": whole_with([x + y for x, y in zip(played(4 * Q, 5 * Q), IMAGE.samples)]),
            "one sample off by a step": whole_with([x + 1 / 128 if k == 100 else x
                                                    for k, x in enumerate(played(4 * Q, 5 * Q))]),
        }
        for name, raw in cases.items():
            with self.subTest(name):
                with self.assertRaises(AssertionError):
                    judge(raw)

    def test_a_restart_that_clicks_or_rings_on(self):
        cases = {
            "cut dead": lambda k: 0.0,
            "faded over 1 ms": linear(1),
            "cut dead after 0.1 s": linear(0.01, after=0.1),
            "faded after 0.1 s": linear(5, after=0.1),
            "faded and back": lambda k: 0.5 if k < 10 else (0.9 if k < 20 else 0.0),
            "halved at once, then faded": lambda k: 0.5 * linear(5, after=0.05)(k),
            "never faded out": lambda k: 0.5,
            "faded after 0.3 s": linear(5, after=0.3),
        }
        for name, fade in cases.items():
            with self.subTest(name):
                try:
                    first, _ = judge(restart(13 * Q, fade))
                except AssertionError:
                    continue
                self.assertIsNotNone(fade_fault(first, IMAGE.rate))


class LostEvidenceIsUnjudged(unittest.TestCase):
    """Played again, such a take fails if the fault is the game's."""

    def test_a_fault_next_to_a_cycle_the_server_lost(self):
        cut = 13 * Q
        a_lost_cut = restart(cut, linear(5))
        a_lost_cut[LEAD + cut:LEAD + cut + Q] = lost(Q)
        cases = {
            "a cut in a lost cycle": a_lost_cut,
            "held half a cycle next to a lost one": whole_with(pilot(Q // 2) + lost(Q), resume=5 * Q),
        }
        for name, raw in cases.items():
            with self.subTest(name):
                with self.assertRaises(Unjudgeable):
                    judge(raw)


def main():
    global IMAGE
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    IMAGE = Image(sys.argv.pop())
    unittest.main(verbosity=2)


if __name__ == "__main__":
    main()
