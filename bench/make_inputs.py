#!/usr/bin/env python3
"""Builds the benchmark inputs reproducibly.

  make_inputs.py sxf SHEET OUT.sxf MEGABYTES   repeat the records of SHEET until OUT is that large
  make_inputs.py mif OUT.mif POINTS plane|geo   a MIF/MID pair of polylines holding POINTS points
"""
import random
import struct
import sys


def make_sxf(sheet, out, megabytes):
    data = open(sheet, "rb").read()
    header, records = bytearray(data[:452]), data[452:]
    count = struct.unpack_from("<i", header, 440)[0]
    target = megabytes * 1024 * 1024
    copies = max(1, -(-(target - 452) // len(records)))
    struct.pack_into("<i", header, 440, count * copies)
    with open(out, "wb") as f:
        f.write(header)
        for _ in range(copies):
            f.write(records)


def make_mif(out, points, kind):
    rnd = random.Random(20261215)
    per_object = 1000
    objects = points // per_object
    mid = out[:-4] + ".mid"
    if kind == "plane":
        coordsys = 'CoordSys Earth Projection 8, 1001, "m", 39, 0, 1, 7500000, 0 Bounds (7000000, 4000000) (8000000, 6000000)'
        x0, y0, step = 7500000.0, 4850000.0, 25.0
        fmt = "%.2f %.2f\n"
    else:
        coordsys = "CoordSys Earth Projection 1, 104"
        x0, y0, step = 39.0, 43.8, 0.0003
        fmt = "%.6f %.6f\n"
    with open(out, "w", newline="\r\n") as m, open(mid, "w", newline="\r\n") as d:
        m.write('Version 300\nCharset "WindowsCyrillic"\nDelimiter ","\n%s\nColumns 3\n  NAME Char(20)\n  CLASS Integer\n  LEN Float\nData\n\n' % coordsys)
        for i in range(objects):
            x = x0 + rnd.uniform(-1000, 1000) * step
            y = y0 + rnd.uniform(-1000, 1000) * step
            lines = ["Pline %d\n" % per_object]
            for _ in range(per_object):
                x += rnd.uniform(-1, 1) * step
                y += rnd.uniform(-1, 1) * step
                lines.append(fmt % (x, y))
            lines.append("    Pen (1,2,0)\n")
            m.write("".join(lines))
            d.write('"road %d",%d,%.1f\n' % (i, i % 7, rnd.uniform(0, 5000)))


if __name__ == "__main__":
    if sys.argv[1] == "sxf":
        make_sxf(sys.argv[2], sys.argv[3], int(sys.argv[4]))
    else:
        make_mif(sys.argv[2], int(sys.argv[3]), sys.argv[4])
