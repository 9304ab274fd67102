#!/usr/bin/env python3
"""Draws the window's Windows icon (win/sxfmif.ico) from the shapes of
docs/sxfmif.svg: two sheets (a map and a table) and the arrow between them,
at 16, 24, 32, 48 and 256 pixels. Run once after changing the drawing:

  tools/windows-icon.py win/sxfmif.ico
"""
import math
import struct
import sys
import zlib

# The drawing on its 64 x 64 grid, painted in order: (kind, parameters,
# fill, stroke, stroke width). Colours as in docs/sxfmif.svg.
GREEN, GREEN_FILL = (0x4a, 0x7a, 0x2c), (0xe8, 0xf1, 0xe0)
BLUE, BLUE_FILL = (0x2c, 0x5a, 0x8a), (0xe4, 0xec, 0xf7)
RED, DARK = (0xc0, 0x39, 0x2b), (0x33, 0x33, 0x33)
SHAPES = [
    ("rect", (4, 8, 34, 44, 3), GREEN_FILL, GREEN, 2.0),
    ("line", [(8, 40), (16, 30), (22, 36), (30, 22), (34, 28)], None, GREEN, 2.5),
    ("circle", (14, 18, 3), RED, None, 0.0),
    ("rect", (26, 14, 34, 44, 3), BLUE_FILL, BLUE, 2.0),
    ("line", [(31, 24), (55, 24)], None, BLUE, 2.5),
    ("line", [(31, 31), (55, 31)], None, BLUE, 2.5),
    ("line", [(31, 38), (55, 38)], None, BLUE, 2.5),
    ("line", [(31, 45), (47, 45)], None, BLUE, 2.5),
    ("line", [(20, 56), (44, 56)], None, DARK, 2.0),
    ("line", [(40, 52), (44, 56), (40, 60)], None, DARK, 2.0),
]


def rect_distance(x, y, rect):
    """Signed distance to a rounded rectangle's outline (negative inside)."""
    left, top, width, height, radius = rect
    qx = abs(x - (left + width / 2)) - (width / 2 - radius)
    qy = abs(y - (top + height / 2)) - (height / 2 - radius)
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - radius


def near_line(x, y, points, half):
    """Within half a stroke of a polyline: butt ends, round joins."""
    for (ax, ay), (bx, by) in zip(points, points[1:]):
        dx, dy = bx - ax, by - ay
        t = ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)
        if 0.0 <= t <= 1.0 and math.hypot(x - ax - t * dx, y - ay - t * dy) <= half:
            return True
    return any(math.hypot(x - px, y - py) <= half for px, py in points[1:-1])


def colour_at(x, y):
    colour = None
    for kind, shape, fill, stroke, width in SHAPES:
        if kind == "rect":
            d = rect_distance(x, y, shape)
            if fill and d <= 0:
                colour = fill
            if stroke and abs(d) <= width / 2:
                colour = stroke
        elif kind == "circle":
            cx, cy, r = shape
            if math.hypot(x - cx, y - cy) <= r:
                colour = fill
        elif near_line(x, y, shape, width / 2):
            colour = stroke
    return colour


def render(size):
    """Rows of (r, g, b, a), top row first, each pixel averaged over samples."""
    samples = 4 if size <= 48 else 2
    scale = 64.0 / size
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            r = g = b = a = 0
            for sy in range(samples):
                for sx in range(samples):
                    c = colour_at((px + (sx + 0.5) / samples) * scale, (py + (sy + 0.5) / samples) * scale)
                    if c:
                        r, g, b, a = r + c[0], g + c[1], b + c[2], a + 1
            n = samples * samples
            row.append((r // a, g // a, b // a, 255 * a // n) if a else (0, 0, 0, 0))
        rows.append(row)
    return rows


def bitmap(size, rows):
    """An icon image as a 32-bit DIB with its AND mask."""
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b"".join(bytes((p[2], p[1], p[0], p[3])) for row in reversed(rows) for p in row)
    stride = (size + 31) // 32 * 4
    mask = bytearray()
    for row in reversed(rows):
        bits = bytearray(stride)
        for x, p in enumerate(row):
            if p[3] == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + pixels + bytes(mask)


def png(size, rows):
    raw = b"".join(b"\0" + b"".join(bytes(p) for p in row) for row in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main(out):
    sizes = [16, 24, 32, 48, 256]
    images = [png(s, render(s)) if s == 256 else bitmap(s, render(s)) for s in sizes]
    offset = 6 + 16 * len(sizes)
    data = struct.pack("<HHH", 0, 1, len(sizes))
    for size, image in zip(sizes, images):
        data += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    with open(out, "wb") as f:
        f.write(data + b"".join(images))


if __name__ == "__main__":
    main(sys.argv[1])
