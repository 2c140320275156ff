#!/usr/bin/env python3
"""Draws the program's menu icon from scratch, at every hicolor size the
package installs, so that the icon is our own and can be made again bit for
bit.

The picture: two overlapping discs on a dark rounded square, a warm one (the
base picture) and a cool one (the blend picture), their overlap in the
screen blend of both, which is what the program does.

Python 3 standard library only; PNG (RGBA) written with zlib and struct.
Usage: tools/makeIcon.py [output folder]   (default: packaging/icons)
Writes <folder>/<N>x<N>/quorvane.png for each size.
"""
import os
import struct
import sys
import zlib

SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
SAMPLES = 4  # per axis, for smooth edges


def write_png(path, width, height, rows):
    """rows: a list of bytes objects, width * 4 (RGBA) each."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + row for row in rows)
    png = (b"\x89PNG\r\n\x1a\n"
           + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
           + chunk(b"IDAT", zlib.compress(raw, 9))
           + chunk(b"IEND", b""))
    with open(path, "wb") as out:
        out.write(png)


def inside_rounded_square(x, y, radius):
    """x, y in 0..1; a square with corners rounded by `radius`."""
    cx = min(max(x, radius), 1 - radius)
    cy = min(max(y, radius), 1 - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def colour_at(x, y):
    """The icon's colour at x, y (0..1) as (r, g, b, a), 0..1 each."""
    if not (0.03 <= x <= 0.97 and 0.03 <= y <= 0.97):
        return (0.0, 0.0, 0.0, 0.0)
    if not inside_rounded_square((x - 0.03) / 0.94, (y - 0.03) / 0.94, 0.2):
        return (0.0, 0.0, 0.0, 0.0)
    background = (0.13, 0.13, 0.16)
    base = (0.98, 0.45, 0.16)
    blend = (0.18, 0.62, 0.98)
    in_base = (x - 0.38) ** 2 + (y - 0.42) ** 2 <= 0.27 ** 2
    in_blend = (x - 0.62) ** 2 + (y - 0.58) ** 2 <= 0.27 ** 2
    if in_base and in_blend:
        # Screen: 1 - (1 - a)(1 - b)
        colour = tuple(1 - (1 - a) * (1 - b) for a, b in zip(base, blend))
    elif in_base:
        colour = base
    elif in_blend:
        colour = blend
    else:
        colour = background
    return colour + (1.0,)


def draw(size):
    rows = []
    for py in range(size):
        row = bytearray()
        for px in range(size):
            total = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    r, g, b, a = colour_at((px + (sx + 0.5) / SAMPLES) / size,
                                           (py + (sy + 0.5) / SAMPLES) / size)
                    total[0] += r * a
                    total[1] += g * a
                    total[2] += b * a
                    total[3] += a
            n = SAMPLES * SAMPLES
            alpha = total[3] / n
            if alpha > 0:
                rgb = [round(255 * c / total[3]) for c in total[:3]]
            else:
                rgb = [0, 0, 0]
            row += bytes(rgb + [round(255 * alpha)])
        rows.append(bytes(row))
    return rows


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "packaging", "icons")
    for size in SIZES:
        target = os.path.join(folder, "%dx%d" % (size, size))
        os.makedirs(target, exist_ok=True)
        write_png(os.path.join(target, "quorvane.png"), size, size, draw(size))


if __name__ == "__main__":
    main()
