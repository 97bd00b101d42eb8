#!/usr/bin/env python3
"""Checks the assets compiled into the program against the formats the
program and the platform players expect of them.

Usage: check_assets.py SOURCE_DIR

Every file is read with a small decoder written apart from the code that
writes it, so that a fault in a generator is not mirrored by the check. The
PNG reader is the one make-logo.py reads rsvg-convert's output with; the
window icon is written by make-icons.py.
"""
import pathlib
import struct
import subprocess
import sys
import tempfile
import unittest

# The source tree is only read: no compiled module is left beside it.
sys.dont_write_bytecode = True
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "scripts"))
import png_decode  # noqa: E402

SOURCE = pathlib.Path(sys.argv.pop(1)).resolve() if len(sys.argv) > 1 else None
RESOURCES = SOURCE / "resources" if SOURCE else None


# --- WAVE --------------------------------------------------------------------

def riff_chunks(data):
    """(id, payload) of each chunk after the RIFF/WAVE header."""
    pos, chunks = 12, []
    while pos + 8 <= len(data):
        cid, size = struct.unpack("<4sI", data[pos:pos + 8])
        chunks.append((cid, data[pos + 8:pos + 8 + size], size))
        pos += 8 + size + (size & 1)
    return chunks


class SolvedSound(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.data = (RESOURCES / "solved.wav").read_bytes()
        cls.chunks = {cid: (body, size) for cid, body, size in riff_chunks(cls.data)}

    def test_riff_header(self):
        riff, size, wave = struct.unpack("<4sI4s", self.data[:12])
        self.assertEqual((riff, wave), (b"RIFF", b"WAVE"))
        self.assertEqual(size, len(self.data) - 8, "RIFF size must cover the whole file")

    def test_format_fields(self):
        body, _ = self.chunks[b"fmt "]
        tag, channels, rate, byte_rate, align, bits = struct.unpack("<HHIIHH", body[:16])
        self.assertEqual(
            dict(tag=tag, channels=channels, rate=rate, byte_rate=byte_rate, align=align, bits=bits),
            dict(tag=1, channels=1, rate=11025, byte_rate=11025, align=1, bits=8))

    def test_exact_sample_count(self):
        body, size = self.chunks[b"data"]
        self.assertEqual(size, 12884)
        self.assertEqual(len(body), 12884, "data chunk is cut short")

    def test_is_a_clean_audible_sound(self):
        samples, _ = self.chunks[b"data"]
        # Unsigned 8-bit: silence is 128. A sound that starts or stops away
        # from it is heard as a click.
        self.assertLessEqual(max(abs(s - 128) for s in samples[:8]), 2, "click at the start")
        self.assertLessEqual(max(abs(s - 128) for s in samples[-8:]), 2, "click at the end")
        self.assertTrue(0 < min(samples) and max(samples) < 255, "clipped")
        self.assertGreater(max(abs(s - 128) for s in samples), 40, "too faint or silent")
        self.assertAlmostEqual(sum(samples) / len(samples), 128, delta=1.5, msg="not centred on 128")

    def test_matches_its_generator(self):
        with tempfile.TemporaryDirectory() as tmp:
            out = pathlib.Path(tmp) / "solved.wav"
            subprocess.run([sys.executable, str(SOURCE / "scripts" / "make-sound.py"), str(out)],
                           check=True, stdout=subprocess.DEVNULL)
            self.assertEqual(out.read_bytes(), self.data,
                             "resources/solved.wav is stale: run scripts/make-sound.py")


# --- PNG ---------------------------------------------------------------------

class WindowIcon(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.data = (RESOURCES / "quintaveo-32.png").read_bytes()
        cls.chunks = dict(png_decode.chunks(cls.data))

    def test_size_and_palette(self):
        width, height, depth, ctype = png_decode.header(self.data)
        self.assertEqual((width, height), (32, 32))
        self.assertEqual(ctype, 3, "must be palette-based")
        self.assertLessEqual(depth, 4)
        self.assertEqual(len(self.chunks[b"PLTE"]) % 3, 0)
        self.assertLessEqual(len(self.chunks[b"PLTE"]) // 3, 16)

    def test_pixels_decode_within_palette(self):
        entries = len(self.chunks[b"PLTE"]) // 3
        rows = png_decode.palette_indices(self.data)
        used = {i for row in rows for i in row}
        self.assertTrue(used <= set(range(entries)), "index outside the palette")
        # A board of bevelled tiles needs at least a groove, a face, a light
        # and a dark edge; fewer colours means a blank or placeholder picture.
        self.assertGreaterEqual(len(used), 4)


# --- GIF ---------------------------------------------------------------------

def lzw_decode(min_size, data, count):
    clear, end = 1 << min_size, (1 << min_size) + 1
    pos = nbits = acc = 0
    size = min_size + 1
    table = [bytes([i]) for i in range(clear)] + [b"", b""]
    out, prev = bytearray(), None
    while True:
        while nbits < size:
            if pos >= len(data):
                raise ValueError("LZW data ends without an end code")
            acc |= data[pos] << nbits
            pos += 1
            nbits += 8
        code = acc & ((1 << size) - 1)
        acc >>= size
        nbits -= size
        if code == clear:
            table = table[:end + 1]
            size, prev = min_size + 1, None
            continue
        if code == end:
            break
        if prev is None:
            entry = table[code]
        elif code < len(table):
            entry = table[code]
            table.append(prev + entry[:1])
        elif code == len(table):
            entry = prev + prev[:1]
            table.append(entry)
        else:
            raise ValueError("LZW code out of range")
        out += entry
        prev = entry
        if len(table) == 1 << size and size < 12:
            size += 1
    if len(out) != count:
        raise ValueError(f"{len(out)} pixels decoded, {count} expected")
    return bytes(out)


def gif_sub_blocks(data, pos):
    """The bytes of the sub-blocks starting at pos, and the position past their terminator."""
    out = b""
    while data[pos]:
        out += data[pos + 1:pos + 1 + data[pos]]
        pos += 1 + data[pos]
    return out, pos + 1


def parse_gif(data):
    sig, width, height, flags = data[:6], *struct.unpack("<HHB", data[6:11])
    pos = 13
    palette = []
    if flags & 0x80:
        n = 2 << (flags & 7)
        palette = [tuple(data[pos + 3 * i:pos + 3 * i + 3]) for i in range(n)]
        pos += 3 * n
    frames, transparent, extensions = [], None, []
    while True:
        block = data[pos]
        if block == 0x3B:
            break
        if block == 0x21:
            label = data[pos + 1]
            pos += 2
            body, pos = gif_sub_blocks(data, pos)
            extensions.append(label)
            if label == 0xF9 and body[0] & 1:
                transparent = body[3]
        elif block == 0x2C:
            x, y, w, h, iflags = struct.unpack("<HHHHB", data[pos + 1:pos + 10])
            pos += 10
            if iflags & 0x80:
                raise ValueError("local palette not expected")
            min_size = data[pos]
            pos += 1
            stream, pos = gif_sub_blocks(data, pos)
            frames.append(dict(place=(x, y, w, h), interlaced=bool(iflags & 0x40),
                               pixels=lzw_decode(min_size, stream, w * h)))
        else:
            raise ValueError(f"unknown GIF block {block:#x}")
    return dict(signature=sig, size=(width, height), palette=palette,
                transparent=transparent, frames=frames, extensions=extensions)


class Logo(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.gif = parse_gif((RESOURCES / "logo.gif").read_bytes())

    def test_single_frame_of_the_right_size(self):
        self.assertEqual(self.gif["signature"], b"GIF89a", "transparency needs GIF89a")
        self.assertEqual(self.gif["size"], (90, 23))
        self.assertEqual(len(self.gif["frames"]), 1)
        self.assertEqual(self.gif["frames"][0]["place"], (0, 0, 90, 23))
        self.assertNotIn(0xFF, self.gif["extensions"], "no animation block expected")

    def test_white_is_the_transparent_colour(self):
        t = self.gif["transparent"]
        self.assertIsNotNone(t, "no transparent colour")
        self.assertEqual(self.gif["palette"][t], (255, 255, 255))

    def test_pixels(self):
        palette, t = self.gif["palette"], self.gif["transparent"]
        pixels = self.gif["frames"][0]["pixels"]
        self.assertTrue(all(p < len(palette) for p in pixels))
        # Every white pixel must let the background through, and the picture
        # must have both background and drawing.
        self.assertFalse([p for p in pixels if palette[p] == (255, 255, 255) and p != t])
        shown = sum(p != t for p in pixels)
        self.assertGreater(shown, 0.1 * len(pixels))
        self.assertGreater(len(pixels) - shown, 0.1 * len(pixels))


if __name__ == "__main__":
    if SOURCE is None:
        sys.exit("usage: check_assets.py SOURCE_DIR")
    unittest.main(verbosity=2)
