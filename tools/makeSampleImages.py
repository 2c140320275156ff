#!/usr/bin/env python3
"""Draws the sample pictures of data/images/ from scratch, so that every
picture the program ships is our own and can be made again bit for bit.

Each picture is chosen to make the differences between the blend modes easy
to see: saturated colour, smooth gradients, dark and light areas and fine
detail. All are between 600x400 and 630x700 pixels, so that drawn at (650, 10)
they fit beside the control panel in the 1280x720 window.

In listing order (case-insensitive) the first two are the start-up pair:
"aurora.png", a colourful scene, as the base, and "bands.png", a test card of
colour bars, grey ramps and fine patterns, as the blend.

Python 3 standard library only; PNG written with zlib and struct.
Usage: tools/makeSampleImages.py [output folder]   (default: data/images)
"""
import math
import os
import struct
import sys
import zlib


# --- PNG -------------------------------------------------------------------

def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def _filtered_rows(rows, bpp):
    """Each row with the PNG filter that gives the smallest sum of absolute
    (signed) bytes, the usual heuristic for small files."""
    previous = bytes(len(rows[0]))
    out = bytearray()
    for row in rows:
        n = len(row)
        left = bytes(bpp) + row[:n - bpp]
        upleft = bytes(bpp) + previous[:n - bpp]
        candidates = [
            (0, row),
            (1, bytes((row[i] - left[i]) & 0xFF for i in range(n))),
            (2, bytes((row[i] - previous[i]) & 0xFF for i in range(n))),
            (3, bytes((row[i] - ((left[i] + previous[i]) >> 1)) & 0xFF for i in range(n))),
            (4, bytes((row[i] - _paeth(left[i], previous[i], upleft[i])) & 0xFF for i in range(n))),
        ]
        kind, data = min(candidates, key=lambda c: sum(v if v < 128 else 256 - v for v in c[1]))
        out.append(kind)
        out += data
        previous = row
    return bytes(out)


def write_png(path, width, height, rows):
    """rows: `height` byte strings of width*3 bytes, RGB, top row first."""
    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    body = zlib.compress(_filtered_rows(rows, 3), 9)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", body) + chunk(b"IEND", b""))


def render(width, height, pixel):
    """Rows of bytes from pixel(x, y) -> (r, g, b), floats 0..1 (clamped)."""
    def byte(v):
        return 0 if v <= 0 else 255 if v >= 1 else int(v * 255 + 0.5)

    rows = []
    for y in range(height):
        row = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            row += bytes((byte(r), byte(g), byte(b)))
        rows.append(bytes(row))
    return rows


# --- Helpers ---------------------------------------------------------------

def hash01(x, y, seed=0):
    """Deterministic noise in 0..1 from integer coordinates."""
    h = (x * 374761393 + y * 668265263 + seed * 2147483647) & 0xFFFFFFFF
    h = ((h ^ (h >> 13)) * 1274126177) & 0xFFFFFFFF
    return (h ^ (h >> 16)) / 4294967296.0


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def smoothstep(e0, e1, v):
    t = min(1.0, max(0.0, (v - e0) / (e1 - e0)))
    return t * t * (3 - 2 * t)


def hsv(h, s, v):
    h = (h % 1.0) * 6
    i = int(h)
    f = h - i
    p, q, t = v * (1 - s), v * (1 - s * f), v * (1 - s * (1 - f))
    return [(v, t, p), (q, v, p), (p, v, t), (p, q, v), (t, p, v), (v, p, q)][i % 6]


# --- aurora.png: a colourful evening landscape ----------------------------

def aurora(x, y):
    # Sky: navy at the top through violet to orange at the horizon.
    t = y / 310.0
    if t < 0.55:
        c = mix((0.02, 0.04, 0.18), (0.30, 0.12, 0.42), t / 0.55)
    else:
        c = mix((0.30, 0.12, 0.42), (1.00, 0.55, 0.22), min(1.0, (t - 0.55) / 0.45))
    # Two curtains of polar light with fine vertical rays.
    rays = 0.55 + 0.45 * math.sin(x * 0.31 + 3 * math.sin(x * 0.045)) ** 2
    y1 = 95 + 35 * math.sin(x * 0.018) + 14 * math.sin(x * 0.047 + 1)
    i1 = math.exp(-((y - y1) / 26.0) ** 2) * rays
    y2 = 160 + 24 * math.sin(x * 0.013 + 2)
    i2 = math.exp(-((y - y2) / 20.0) ** 2) * rays
    c = (c[0] + 0.05 * i1 + 0.60 * i2, c[1] + 0.85 * i1 + 0.12 * i2, c[2] + 0.45 * i1 + 0.55 * i2)
    # Stars in the upper sky.
    if y < 230 and hash01(x, y, 1) < 0.0018:
        c = (1.0, 1.0, 0.95)
    # The setting sun and its glow.
    d = math.hypot(x - 455, y - 292)
    glow = math.exp(-d / 70.0) * 0.7
    c = (c[0] + glow, c[1] + glow * 0.6, c[2] + glow * 0.25)
    if d < 34:
        c = mix((1.0, 0.93, 0.70), c, smoothstep(32, 34, d))
    # Far hills, blue-violet.
    far = 300 + 18 * math.sin(x * 0.021) + 10 * math.sin(x * 0.057 + 0.5)
    if y > far:
        c = mix(c, (0.22, 0.17, 0.38), smoothstep(far, far + 1.5, y))
    # Near hills, green, darker towards the bottom, with a grass texture.
    near = 352 + 30 * math.sin(x * 0.012 + 1) + 12 * math.sin(x * 0.043)
    if y > near:
        depth = min(1.0, (y - near) / 110.0)
        grass = mix((0.30, 0.62, 0.18), (0.03, 0.16, 0.05), depth)
        grass = tuple(v * (0.85 + 0.3 * hash01(x // 2, y, 2)) for v in grass)
        c = mix(c, grass, smoothstep(near, near + 1.5, y))
    return c


# --- bands.png: colour bars, grey ramps and fine patterns ------------------

BARS = [(1, 1, 1), (1, 1, 0), (0, 1, 1), (0, 1, 0), (1, 0, 1), (1, 0, 0), (0, 0, 1), (0, 0, 0)]


def bands(x, y):
    w = 620
    if y < 100:  # eight saturated bars
        return BARS[min(7, x * 8 // w)]
    if y < 102 or 228 <= y < 230 or 298 <= y < 300 or 358 <= y < 360:
        return (0.5, 0.5, 0.5)  # thin separators
    if y < 228:  # smooth ramp, black to white
        g = x / (w - 1)
        return (g, g, g)
    if y < 298:  # eleven steps, 0 % to 100 %
        g = min(10, x * 11 // w) / 10.0
        return (g, g, g)
    if y < 358:  # the hue circle, saturation fading downwards
        return hsv(x / w, 1.0 - (y - 300) / 58.0, 1.0)
    # Fine detail, four panels of 155 pixels.
    panel, px, py = x // 155, x % 155, y - 360
    if panel == 0:  # single-pixel lines, then two-pixel lines
        on = (px % 2) if py < 50 else ((px // 2) % 2)
        return (on, on, on)
    if panel == 1:  # checkerboards of 1, 2 and 4 pixels
        s = 1 if px < 50 else 2 if px < 100 else 4
        on = ((px // s) + (py // s)) % 2
        return (on, on, on)
    if panel == 2:  # zone plate
        r2 = (px - 77) ** 2 + (py - 50) ** 2
        g = 0.5 + 0.5 * math.cos(r2 * 0.035)
        return (g, g, g)
    # diagonal hatching whose pitch narrows to the right, in colour
    g = 0.5 + 0.5 * math.sin((px + py) * (0.2 + px * 0.012))
    return (g, g * 0.6, 1 - g)


# --- circles.png: additive colour discs and a grey wheel -------------------

def circles(x, y):
    cx, cy = 300, 300
    r0 = math.hypot(x - cx, y - cy)
    base = 0.10 * max(0.0, 1 - r0 / 420.0)
    c = [base, base, base]
    for k, (dx, dy) in enumerate([(300, 225), (225, 355), (375, 355)]):
        d = math.hypot(x - dx, y - dy)
        inside = 1 - smoothstep(148, 150, d)
        if inside > 0:
            c[k] += inside * (0.45 + 0.55 * (1 - d / 150.0))
    # A ring of 24 small discs stepping from black to white.
    angle = math.atan2(y - cy, x - cx)
    step = int(((angle + math.pi) / (2 * math.pi)) * 24 + 0.5) % 24
    a = step * 2 * math.pi / 24 - math.pi
    sx, sy = cx + 262 * math.cos(a), cy + 262 * math.sin(a)
    if math.hypot(x - sx, y - sy) < 13:
        g = step / 23.0
        return (g, g, g)
    # A thin outline ring around the wheel.
    if abs(r0 - 284) < 0.8:
        return (0.7, 0.7, 0.7)
    return tuple(c)


# --- dusk.png: a dark skyline with lit windows -----------------------------

def _buildings(width, seed=12345):
    """(left, right, top) of each building, from a small fixed LCG."""
    state, x, out = seed, 0, []
    def rand():
        nonlocal state
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF
        return state / 2147483648.0
    while x < width:
        w = 26 + int(rand() * 40)
        top = 380 - (70 + int(rand() * 200))
        out.append((x, x + w, top))
        x += w + int(rand() * 6)
    return out


DUSK_BUILDINGS = _buildings(630)


def _skyline(x, y):
    """Colour of the scene above the water line at (x, y)."""
    t = min(1.0, y / 300.0)
    c = mix((0.02, 0.03, 0.10), (0.28, 0.12, 0.26), t * t)
    d = math.hypot(x - 120, y - 80)
    c = tuple(v + 0.25 * math.exp(-d / 40.0) for v in c)
    if d < 26:
        c = mix((0.95, 0.95, 0.85), c, smoothstep(25, 26, d))
    for i, (left, right, top) in enumerate(DUSK_BUILDINGS):
        if left <= x < right and y >= top:
            c = (0.035, 0.035, 0.05)
            wx, wy = x - left - 3, y - top - 6
            if wx >= 0 and wy >= 0 and x < right - 3 and wx % 7 < 4 and wy % 10 < 6:
                lit = hash01(wx // 7, wy // 10, i + 7)
                if lit < 0.45:
                    k = 0.55 + lit
                    c = (1.0 * k, 0.78 * k, 0.38 * k)
            break
    return c


def dusk(x, y):
    if y < 380:
        return _skyline(x, y)
    # The river: the skyline mirrored, darker and rippled.
    my = 2 * 380 - y - 1
    mx = int(x + 3 * math.sin(y * 0.9))
    mx = min(629, max(0, mx))
    return tuple(v * 0.35 for v in _skyline(mx, my))


# --- paper.png: a light sheet with washes and pen lines --------------------

WASHES = [((150, 170), 120, (0.95, 0.55, 0.55)), ((400, 230), 140, (0.55, 0.75, 0.95)),
          ((270, 380), 130, (0.95, 0.90, 0.45)), ((460, 480), 100, (0.60, 0.90, 0.60)),
          ((140, 470), 90, (0.80, 0.60, 0.90))]


def paper(x, y):
    # A smooth grain rather than per-pixel noise keeps the file small.
    n = 0.012 * math.sin(x * 0.05 + y * 0.031) * math.sin(y * 0.07 - x * 0.013)
    c = (0.97 + n, 0.95 + n, 0.89 + n)
    # Faint ruled lines like a notebook.
    if y % 28 == 0:
        c = mix(c, (0.55, 0.70, 0.90), 0.5)
    # Watercolour washes, multiplied in, with a darker rim.
    for (wx, wy), r, col in WASHES:
        d = math.hypot(x - wx, y - wy) + 6 * math.sin(math.atan2(y - wy, x - wx) * 5 + wx)
        if d < r:
            w = 0.7 * (1 - smoothstep(r - 4, r, d)) * (0.6 + 0.4 * (d / r) ** 3)
            c = tuple(c[i] * (1 - w * (1 - col[i])) for i in range(3))
    # Pen hatching in a square.
    if 60 <= x < 260 and 560 <= y < 660 and (x + y) % 6 == 0:
        c = (0.15, 0.15, 0.20)
    # Lines of "handwriting": short strokes of varying length.
    if 320 <= x < 560 and 560 <= y < 670 and (y - 560) % 18 < 2:
        if hash01(x // 9, y // 18, 4) < 0.78 and x % 9 < 7:
            c = (0.10, 0.10, 0.30)
    # A frame of thin dark lines near the border.
    if (x in (20, 579) and 20 <= y <= 679) or (y in (20, 679) and 20 <= x <= 579):
        c = (0.25, 0.25, 0.25)
    return c


PICTURES = [
    ("aurora.png", 620, 460, aurora),
    ("bands.png", 620, 460, bands),
    ("circles.png", 600, 600, circles),
    ("dusk.png", 630, 420, dusk),
    ("paper.png", 600, 700, paper),
]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.normpath(os.path.join(here, "..", "data", "images"))
    os.makedirs(folder, exist_ok=True)
    for name, width, height, pixel in PICTURES:
        path = os.path.join(folder, name)
        write_png(path, width, height, render(width, height, pixel))
        print(f"{path}: {width}x{height}, {os.path.getsize(path)} bytes")


if __name__ == "__main__":
    main()
