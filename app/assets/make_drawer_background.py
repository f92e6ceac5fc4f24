#!/usr/bin/env python3
"""Draws the drawer header's built-in picture (drawer_background.png).

A soft shop-window scene made only from arithmetic: a cool diagonal gradient
and out-of-focus light discs. Standard library only, so the picture can be
redrawn anywhere:  python3 make_drawer_background.py
"""
import math
import random
import struct
import zlib
from pathlib import Path

WIDTH, HEIGHT = 640, 320


def lerp(a, b, t):
    return a + (b - a) * t


def mix(c1, c2, t):
    return tuple(lerp(x, y, t) for x, y in zip(c1, c2))


def render():
    rng = random.Random(20240305)
    top_left, bottom_right = (38, 70, 140), (150, 60, 150)
    discs = [
        (rng.uniform(0, WIDTH), rng.uniform(0, HEIGHT), rng.uniform(18, 70),
         rng.choice([(255, 190, 90), (255, 120, 150), (120, 200, 255), (255, 240, 200)]), rng.uniform(0.15, 0.4))
        for _ in range(28)
    ]
    rows = []
    for y in range(HEIGHT):
        row = bytearray([0])  # PNG filter type: none
        for x in range(WIDTH):
            t = x / WIDTH * 0.6 + y / HEIGHT * 0.4
            r, g, b = mix(top_left, bottom_right, t)
            for cx, cy, radius, colour, strength in discs:
                d = math.hypot(x - cx, y - cy)
                if d < radius:
                    r, g, b = mix((r, g, b), colour, strength * (1 - (d / radius) ** 4))
            row += bytes((int(r), int(g), int(b)))
        rows.append(bytes(row))
    return b"".join(rows)


def png(raw):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


if __name__ == "__main__":
    out = Path(__file__).with_name("drawer_background.png")
    out.write_bytes(png(render()))
    print(out)
