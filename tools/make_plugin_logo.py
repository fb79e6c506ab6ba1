#!/usr/bin/env python3
"""Draws the plug-in's logo (dynwin/pictures/Plugin_Logo.png): a blue
rounded square with a white tick, 64 x 64 pixels with an alpha channel."""
import math
import struct
import sys
import zlib

W = H = 64


def png(rows):
    raw = b"".join(b"\x00" + bytes(row) for row in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", W, H, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def inside_rounded(x, y, radius=12, margin=2):
    x0, y0, x1, y1 = margin, margin, W - margin, H - margin
    cx = min(max(x, x0 + radius), x1 - radius)
    cy = min(max(y, y0 + radius), y1 - radius)
    return x0 <= x <= x1 and y0 <= y <= y1 and (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius


def distance_to_segment(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def draw():
    rows = []
    for y in range(H):
        row = []
        for x in range(W):
            covered = ticked = 0
            for sy in range(4):  # 4 x 4 samples for smooth edges
                for sx in range(4):
                    fx, fy = x + (sx + 0.5) / 4, y + (sy + 0.5) / 4
                    if inside_rounded(fx, fy):
                        covered += 1
                        d = min(distance_to_segment(fx, fy, 17, 33, 28, 44), distance_to_segment(fx, fy, 28, 44, 48, 20))
                        if d <= 4.5:
                            ticked += 1
            if covered == 0:
                row += [0, 0, 0, 0]
                continue
            share = ticked / covered
            base = (30 + 20 * y / H, 100 + 40 * y / H, 190 - 20 * y / H)
            row += [int(c * (1 - share) + 255 * share) for c in base] + [int(255 * covered / 16)]
        rows.append(row)
    return png(rows)


if __name__ == "__main__":
    out = sys.argv[1] if len(sys.argv) > 1 else "dynwin/pictures/Plugin_Logo.png"
    with open(out, "wb") as f:
        f.write(draw())
