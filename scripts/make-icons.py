#!/usr/bin/env python3
"""Regenerates the program's icons.

  resources/quintaveo-32.png   the window icon compiled into the program:
                               32x32, 4-bit indexed, drawn pixel by pixel
  packaging/icons/hicolor/<n>x<n>/apps/velzor-quintaveo.png
                               the desktop icons, rendered with rsvg-convert
  packaging/icons/hicolor/scalable/apps/velzor-quintaveo.svg
                               a copy of the master drawing

Debian packages needed: python3, librsvg2-bin (rsvg-convert).

Every picture shows the same thing, a 5x5 board of raised grey tiles. The
master drawing packaging/icons/velzor-quintaveo.svg sits on a grid that
lands on whole pixels at 64, 128 and 256. Below that a tile is a handful of
pixels wide and anti-aliasing would smear the one-pixel bevels that make the
tiles read as tiles, so each small size has its own pixel-aligned drawing in
packaging/icons/hinted/, used instead of the master when present. The window
icon is written pixel by pixel for the same reason, and to keep it at 16
colours.
"""
import pathlib
import shutil
import struct
import subprocess
import sys
import zlib

ROOT = pathlib.Path(__file__).resolve().parent.parent
SVG = ROOT / "packaging" / "icons" / "velzor-quintaveo.svg"
HINTED = ROOT / "packaging" / "icons" / "hinted"
HICOLOR = ROOT / "packaging" / "icons" / "hicolor"
SIZES = [16, 22, 24, 32, 48, 64, 128, 256]

# The window icon's palette. Kept to a handful of greys so the picture stays
# faithful to a 16-colour display.
PALETTE = [
    (0x30, 0x30, 0x30),  # 0 board: the grooves between and round the tiles
    (0x6c, 0x6c, 0x6c),  # 1 tile shadow edge
    (0xb0, 0xb0, 0xb0),  # 2 tile face
    (0xf0, 0xf0, 0xf0),  # 3 tile highlight edge
    (0x98, 0x98, 0x98),  # 4 lit lower-right lip of the tray the board sits in
]
SIZE = 32
TILE = 5      # pixels per tile, bevel included
GROOVE = 1    # dark pixels between tiles and round the board
GRID = 5


def window_icon_pixels():
    # Five tiles and six grooves fill 31 pixels; the 32nd becomes the lit lip
    # of a sunken tray, which reads as depth instead of an off-centre board.
    pitch = TILE + GROOVE
    px = [[0] * SIZE for _ in range(SIZE)]
    for i in range(SIZE):
        px[SIZE - 1][i] = px[i][SIZE - 1] = 4
    for row in range(GRID):
        for col in range(GRID):
            x0 = GROOVE + col * pitch
            y0 = GROOVE + row * pitch
            for dy in range(TILE):
                for dx in range(TILE):
                    if dy == TILE - 1 or dx == TILE - 1:
                        c = 1
                    elif dy == 0 or dx == 0:
                        c = 3
                    else:
                        c = 2
                    px[y0 + dy][x0 + dx] = c
    return px


def png_chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def write_indexed_png(path, pixels, palette):
    height = len(pixels)
    width = len(pixels[0])
    assert len(palette) <= 16
    raw = bytearray()
    for row in pixels:
        raw.append(0)  # filter: none
        padded = row + [0] * (len(row) % 2)
        for i in range(0, len(padded), 2):
            raw.append(padded[i] << 4 | padded[i + 1])
    data = b"\x89PNG\r\n\x1a\n"
    data += png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 4, 3, 0, 0, 0))
    data += png_chunk(b"PLTE", b"".join(bytes(c) for c in palette))
    data += png_chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    data += png_chunk(b"IEND", b"")
    path.write_bytes(data)
    print(f"wrote {path}")


def render_hicolor():
    tool = shutil.which("rsvg-convert")
    if tool is None:
        sys.exit("rsvg-convert not found: apt-get install librsvg2-bin")
    for n in SIZES:
        source = HINTED / f"velzor-quintaveo-{n}.svg"
        if not source.exists():
            source = SVG
        out = HICOLOR / f"{n}x{n}" / "apps" / "velzor-quintaveo.png"
        out.parent.mkdir(parents=True, exist_ok=True)
        subprocess.run([tool, "-w", str(n), "-h", str(n), "-o", str(out), str(source)], check=True)
        print(f"wrote {out} from {source.relative_to(ROOT)}")
    scalable = HICOLOR / "scalable" / "apps" / "velzor-quintaveo.svg"
    scalable.parent.mkdir(parents=True, exist_ok=True)
    shutil.copyfile(SVG, scalable)
    print(f"wrote {scalable}")


def main():
    write_indexed_png(ROOT / "resources" / "quintaveo-32.png", window_icon_pixels(), PALETTE)
    render_hicolor()


if __name__ == "__main__":
    main()
