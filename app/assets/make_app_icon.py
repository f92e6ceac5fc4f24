#!/usr/bin/env python3
"""Draws the program's icon (quilvo_ventas.ico): a receipt with a coin on the
program's blue, at the sizes Windows asks for (16 to 256 pixels).

Standard library only, so the icon can be redrawn anywhere:
    python3 make_app_icon.py
Each size is drawn on its own (not scaled down) and stored as PNG inside the
ICO container, which Windows reads since Vista.
"""
import struct
import zlib
from pathlib import Path

BLUE = (30, 136, 229)
PAPER = (255, 255, 255)
INK = (144, 164, 174)
GOLD = (255, 193, 7)
SIZES = (16, 24, 32, 48, 64, 128, 256)
SAMPLES = 4  # per axis, for smooth edges


def inside_rounded_square(x, y, radius):
    cx = min(max(x, radius), 1 - radius)
    cy = min(max(y, radius), 1 - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def colour_at(x, y):
    """The colour at (x, y) in the unit square, or None outside the icon."""
    if not inside_rounded_square(x, y, 0.2):
        return None
    if (x - 0.68) ** 2 + (y - 0.7) ** 2 <= 0.17 ** 2:
        return GOLD
    if 0.24 <= x <= 0.64 and 0.16 <= y <= 0.84:
        # The receipt's torn lower edge: a zigzag.
        tooth = abs(((x - 0.24) / 0.08) % 1 - 0.5) * 0.06
        if y > 0.8 + tooth:
            return BLUE
        if 0.32 <= x <= 0.56 and any(abs(y - line) < 0.025 for line in (0.3, 0.42, 0.54)):
            return INK
        return PAPER
    return BLUE


def render(size):
    rows = []
    for py in range(size):
        row = bytearray([0])  # PNG filter type: none
        for px in range(size):
            totals, covered = [0, 0, 0], 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    c = colour_at((px + (sx + 0.5) / SAMPLES) / size, (py + (sy + 0.5) / SAMPLES) / size)
                    if c is not None:
                        covered += 1
                        totals = [t + v for t, v in zip(totals, c)]
            if covered:
                row += bytes(round(t / covered) for t in totals) + bytes([round(255 * covered / SAMPLES ** 2)])
            else:
                row += bytes(4)
        rows.append(bytes(row))
    return png(size, b"".join(rows))


def png(size, raw):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def ico(images):
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries, data = b"", b""
    for size, image in images:
        edge = 0 if size == 256 else size  # 0 stands for 256
        entries += struct.pack("<BBBBHHII", edge, edge, 0, 0, 1, 32, len(image), offset + len(data))
        data += image
    return directory + entries + data


if __name__ == "__main__":
    out = Path(__file__).with_name("quilvo_ventas.ico")
    out.write_bytes(ico([(size, render(size)) for size in SIZES]))
    print(f"wrote {out}")
