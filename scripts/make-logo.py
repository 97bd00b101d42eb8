#!/usr/bin/env python3
"""Regenerates resources/logo.gif, the maker's word-mark in the about box.

Debian packages needed: python3, librsvg2-bin (rsvg-convert),
fonts-dejavu-core (DejaVu Sans Bold), fontconfig (fc-match).

The about box is silver and shows the picture with its white pixels made
transparent, so the drawing is rendered onto silver: the anti-aliased edges of
the letters then blend into the colour they will really sit on. Afterwards the
untouched silver becomes the white, transparent palette entry. A white
background with a halo of light greys round every letter would look dirty.

The GIF is written here rather than by an image tool so that its layout is
fixed: one frame, a global palette whose entry 0 is white and transparent,
no animation block, and identical bytes on every run.
"""
import pathlib
import shutil
import struct
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # nothing but the logo is written into the tree
import png_decode  # noqa: E402

ROOT = pathlib.Path(__file__).resolve().parent.parent
TARGET = ROOT / "resources" / "logo.gif"
WIDTH, HEIGHT = 90, 23
SILVER = (0xC0, 0xC0, 0xC0)
WHITE = (0xFF, 0xFF, 0xFF)
FONT_FAMILY = "DejaVu Sans"
FONT_FILE = "DejaVuSans-Bold.ttf"


def emblem():
    """A 5x5 tile board, 21 pixels square, matching the program icon."""
    tile, groove = 3, 1
    parts = ['<rect x="1" y="1" width="21" height="21" fill="#303030"/>']
    for r in range(5):
        for c in range(5):
            x = 2 + c * (tile + groove)
            y = 2 + r * (tile + groove)
            parts.append(
                f'<rect x="{x}" y="{y}" width="3" height="3" fill="#6a6a6a"/>'
                f'<rect x="{x}" y="{y}" width="2" height="2" fill="#f0f0f0"/>'
                f'<rect x="{x + 1}" y="{y + 1}" width="1" height="1" fill="#b2b2b2"/>')
    return '<g shape-rendering="crispEdges">' + "".join(parts) + "</g>"


def drawing():
    return f"""<svg xmlns="http://www.w3.org/2000/svg" width="{WIDTH}" height="{HEIGHT}" viewBox="0 0 {WIDTH} {HEIGHT}">
  {emblem()}
  <text x="26" y="18" font-family="{FONT_FAMILY}" font-weight="bold" font-size="18"
        fill="#1f2f4d">Velzor</text>
</svg>
"""


def check_font():
    found = subprocess.run(["fc-match", "-f", "%{file}", f"{FONT_FAMILY}:bold"],
                           capture_output=True, text=True, check=True).stdout
    if not found.endswith("/" + FONT_FILE):
        sys.exit(f"{FONT_FAMILY} Bold is missing (fc-match gave {found!r}): apt-get install fonts-dejavu-core")


def render_rgb(svg_text):
    tool = shutil.which("rsvg-convert")
    if tool is None:
        sys.exit("rsvg-convert not found: apt-get install librsvg2-bin")
    with tempfile.TemporaryDirectory() as tmp:
        src = pathlib.Path(tmp) / "logo.svg"
        src.write_text(svg_text)
        png = subprocess.run([tool, "-b", "#%02x%02x%02x" % SILVER, str(src)],
                             capture_output=True, check=True).stdout
    return png_decode.rgb_rows(png)


def to_indexed(rows):
    """Palette with white first; the silver backdrop becomes that white."""
    palette = [WHITE]
    lookup = {WHITE: 0}
    pixels = []
    for row in rows:
        for rgb in row:
            if rgb == SILVER:
                rgb = WHITE
            if rgb not in lookup:
                lookup[rgb] = len(palette)
                palette.append(rgb)
            pixels.append(lookup[rgb])
    if len(palette) > 256:
        sys.exit(f"{len(palette)} colours do not fit a GIF palette")
    return palette, pixels


def lzw(pixels, min_size):
    clear, end = 1 << min_size, (1 << min_size) + 1
    out, acc, nbits = bytearray(), 0, 0

    def emit(code, size):
        nonlocal acc, nbits
        acc |= code << nbits
        nbits += size
        while nbits >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            nbits -= 8

    def reset():
        return {}, end + 1, min_size + 1

    table, next_code, size = reset()
    emit(clear, size)
    prefix = pixels[0]
    for k in pixels[1:]:
        if (prefix, k) in table:
            prefix = table[(prefix, k)]
            continue
        emit(prefix, size)
        if next_code < 4096:
            table[(prefix, k)] = next_code
            # The reader widens its codes one step later than the writer
            # assigns them, hence the comparison with the code just assigned.
            if next_code == 1 << size and size < 12:
                size += 1
            next_code += 1
        else:
            emit(clear, size)
            table, next_code, size = reset()
        prefix = k
    emit(prefix, size)
    emit(end, size)
    if nbits:
        out.append(acc & 0xFF)
    return bytes(out)


def encode_gif(width, height, palette, pixels):
    bits = max(1, (len(palette) - 1).bit_length())
    table = b"".join(bytes(c) for c in palette) + b"\0\0\0" * ((1 << bits) - len(palette))
    data = b"GIF89a" + struct.pack("<HHBBB", width, height, 0x80 | 0x70 | (bits - 1), 0, 0) + table
    # Graphic control: no disposal, no delay, transparent colour = entry 0.
    data += b"\x21\xf9\x04" + struct.pack("<BHB", 0x01, 0, 0) + b"\x00"
    data += b"\x2c" + struct.pack("<HHHHB", 0, 0, width, height, 0)
    min_size = max(2, bits)
    stream = lzw(pixels, min_size)
    data += bytes([min_size])
    for i in range(0, len(stream), 255):
        block = stream[i:i + 255]
        data += bytes([len(block)]) + block
    data += b"\x00\x3b"
    return data


def main():
    check_font()
    rows = render_rgb(drawing())
    assert len(rows) == HEIGHT and len(rows[0]) == WIDTH
    palette, pixels = to_indexed(rows)
    target = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else TARGET
    target.write_bytes(encode_gif(WIDTH, HEIGHT, palette, pixels))
    print(f"wrote {target} ({len(palette)} colours)")


if __name__ == "__main__":
    main()
