#!/usr/bin/env python3
"""Regenerates resources/solved.wav, the chime played when the board is solved.

Needs only python3 (Debian package: python3). The output is byte-for-byte
reproducible: no randomness, no dithering, every sample a pure function of
its index.

The player reaches the goal after many clicks, so the reward should be short
and gentle: a rising three-note bell arpeggio (G5, C6, E6, then a soft G6)
with a quick but not instant attack and an exponential ring-out. Bell timbre
comes from a slightly inharmonic partial set; every partial stays well below
the 5512 Hz Nyquist limit of the 11025 Hz rate so nothing folds back.

The format is fixed by the program that embeds it: RIFF WAVE, PCM, mono,
11025 Hz, unsigned 8-bit, exactly 12884 sample bytes.
"""
import math
import pathlib
import sys
import wave

RATE = 11025
SAMPLES = 12884
PEAK = 0.80          # of full scale: headroom for rounding, never clips

# (start in seconds, frequency in Hz, loudness)
NOTES = [
    (0.000, 783.99, 0.80),   # G5
    (0.105, 1046.50, 0.80),  # C6
    (0.210, 1318.51, 0.85),  # E6
    (0.330, 1567.98, 0.60),  # G6, lighter: the ring that is left at the end
]

# (frequency ratio, relative amplitude, decay time constant in seconds)
PARTIALS = [
    (1.000, 1.00, 0.42),
    (2.000, 0.32, 0.22),
    (2.756, 0.12, 0.12),   # the inharmonic "bell" partial
    (4.070, 0.05, 0.06),
]

ATTACK = 0.006       # seconds; long enough to avoid a click on each strike
FADE_OUT = 0.090     # seconds; the tail lands exactly on silence


def note_sample(t, freq, loud):
    if t < 0.0:
        return 0.0
    if t < ATTACK:
        env_attack = 0.5 - 0.5 * math.cos(math.pi * t / ATTACK)
    else:
        env_attack = 1.0
    value = 0.0
    for ratio, amp, tau in PARTIALS:
        f = freq * ratio
        if f >= RATE / 2 * 0.9:
            continue
        value += amp * math.exp(-t / tau) * math.sin(2.0 * math.pi * f * t)
    return loud * env_attack * value


def render():
    raw = []
    for n in range(SAMPLES):
        t = n / RATE
        raw.append(sum(note_sample(t - start, f, loud) for start, f, loud in NOTES))
    fade = int(FADE_OUT * RATE)
    for i in range(fade):
        k = SAMPLES - fade + i
        raw[k] *= 0.5 + 0.5 * math.cos(math.pi * (i + 1) / fade)
    top = max(abs(v) for v in raw)
    scale = PEAK * 127.0 / top
    out = bytearray(128 + int(round(v * scale)) for v in raw)
    assert len(out) == SAMPLES and min(out) > 0 and max(out) < 255
    return bytes(out)


def main():
    root = pathlib.Path(__file__).resolve().parent.parent
    target = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else root / "resources" / "solved.wav"
    with wave.open(str(target), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(1)
        w.setframerate(RATE)
        w.writeframes(render())
    print(f"wrote {target}")


if __name__ == "__main__":
    main()
