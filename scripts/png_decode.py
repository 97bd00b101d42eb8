"""Reads the PNG files this project makes and checks: the chunks, with their
CRCs, and the pixels of non-interlaced images of 8 bits or fewer per channel.
No image library is needed, so the generators and checks run on a bare
python3.

Shared by scripts/make-logo.py, which reads rsvg-convert's output, and
tests/install/check_assets.py, which reads the committed window icon. The
icon is written by make-icons.py's own encoder, so reading it here is no
echo of how it was made.
"""
import struct
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"
# Samples per pixel of each colour type: grey, RGB, palette, grey+alpha, RGBA.
CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}


def chunks(data):
    """(kind, body) of every chunk, in file order. ValueError when the data is
    not a PNG or a chunk's CRC is wrong."""
    if data[:8] != SIGNATURE:
        raise ValueError("not a PNG")
    pos, out = 8, []
    while pos < len(data):
        size, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + size]
        (crc,) = struct.unpack(">I", data[pos + 8 + size:pos + 12 + size])
        if zlib.crc32(kind + body) & 0xFFFFFFFF != crc:
            raise ValueError(f"bad CRC in {kind!r}")
        out.append((kind, body))
        pos += 12 + size
    return out


def header(data):
    """width, height, bit depth and colour type from the IHDR chunk."""
    width, height, depth, ctype = struct.unpack(">IIBB", chunks(data)[0][1][:10])
    return width, height, depth, ctype


def scanlines(data):
    """The header, then the image's rows as unfiltered bytes, packed as the
    file packs them (several pixels a byte below 8 bits)."""
    parts = chunks(data)
    kind, body = parts[0]
    if kind != b"IHDR":
        raise ValueError("IHDR is not the first chunk")
    width, height, depth, ctype, _, _, interlace = struct.unpack(">IIBBBBB", body)
    if ctype not in CHANNELS or depth > 8 or interlace:
        raise ValueError(f"colour type {ctype} at {depth} bits, interlace {interlace}: not read here")
    raw = zlib.decompress(b"".join(b for k, b in parts if k == b"IDAT"))
    bits = width * depth * CHANNELS[ctype]
    stride = (bits + 7) // 8
    # The filters look back one whole pixel, or one byte when a pixel is less.
    bpp = max(1, bits // width // 8)
    if len(raw) != height * (stride + 1):
        raise ValueError("image data has the wrong length")
    rows, prev = [], bytearray(stride)
    for y in range(height):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if f == 1:
                line[i] = (line[i] + a) & 0xFF
            elif f == 2:
                line[i] = (line[i] + b) & 0xFF
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
            elif f != 0:
                raise ValueError(f"unknown filter {f}")
        rows.append(line)
        prev = line
    return (width, height, depth, ctype), rows


def rgb_rows(data):
    """(r, g, b) of every pixel, row by row, of an 8-bit RGB or RGBA image;
    the alpha is dropped."""
    (width, _, depth, ctype), rows = scanlines(data)
    if depth != 8 or ctype not in (2, 6):
        raise ValueError("not an 8-bit RGB or RGBA image")
    bpp = CHANNELS[ctype]
    return [[tuple(line[x * bpp:x * bpp + 3]) for x in range(width)] for line in rows]


def palette_indices(data):
    """The palette index of every pixel, row by row, of an indexed image."""
    (width, _, depth, ctype), rows = scanlines(data)
    if ctype != 3:
        raise ValueError("not an indexed image")
    out = []
    for line in rows:
        bits = "".join(format(byte, "08b") for byte in line)
        out.append([int(bits[x * depth:(x + 1) * depth], 2) for x in range(width)])
    return out
