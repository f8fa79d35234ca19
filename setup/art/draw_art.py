#!/usr/bin/env python3
"""Draws the kit's artwork: the window icons of Setup (136) and UnInstall
(128) and the banner bitmap (142) shown on every wizard page.

Usage: draw_art.py OUTPUT_DIR   writes setup.ico, uninstall.ico, banner.bmp
The files are committed beside this script; run it again after a change.
"""
import struct
import sys
from pathlib import Path


def lerp(a, b, t):
    return tuple(round(x + (y - x) * t) for x, y in zip(a, b))


def box_icon_pixels(size, top, bottom, mark):
    """A rounded tile with a vertical gradient and a white mark:
    'arrow' (install) or 'cross' (remove). Returns rows of RGBA, top first."""
    rows = []
    r = size / 6
    for y in range(size):
        row = []
        for x in range(size):
            # Rounded corners: outside the corner circles is transparent.
            cx = min(max(x + 0.5, r), size - r)
            cy = min(max(y + 0.5, r), size - r)
            if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 > r * r:
                row.append((0, 0, 0, 0))
                continue
            colour = lerp(top, bottom, y / (size - 1))
            u, v = (x + 0.5) / size, (y + 0.5) / size
            if mark == "arrow":
                shaft = 0.42 < u < 0.58 and 0.18 < v < 0.55
                head = v >= 0.55 and v < 0.80 and abs(u - 0.5) < (0.80 - v) * 1.1
                white = shaft or head
            else:
                d1, d2 = abs(u - v), abs(u - (1 - v))
                white = 0.2 < u < 0.8 and 0.2 < v < 0.8 and (d1 < 0.09 or d2 < 0.09)
            row.append((255, 255, 255, 255) if white else colour + (255,))
        rows.append(row)
    return rows


def bmp_for_icon(rows):
    """A 32-bit DIB as stored inside an .ico: header with doubled height,
    bottom-up BGRA pixels, then the 1-bit AND mask."""
    size = len(rows)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b"".join(bytes((b, g, r, a)) for row in reversed(rows) for (r, g, b, a) in row)
    mask_stride = ((size + 31) // 32) * 4
    mask = b""
    for row in reversed(rows):
        line = bytearray(mask_stride)
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                line[x // 8] |= 0x80 >> (x % 8)
        mask += bytes(line)
    return header + pixels + mask


def write_ico(path, images):
    entries, data = [], []
    offset = 6 + 16 * len(images)
    for rows in images:
        blob = bmp_for_icon(rows)
        size = len(rows)
        entries.append(struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(blob), offset))
        data.append(blob)
        offset += len(blob)
    path.write_bytes(struct.pack("<HHH", 0, 1, len(images)) + b"".join(entries) + b"".join(data))


def write_banner(path, width=60, height=33):
    """Three rising bars on a blue gradient: a small picture of growth."""
    stride = (width * 3 + 3) & ~3
    body = bytearray()
    for y in reversed(range(height)):
        line = bytearray()
        for x in range(width):
            colour = lerp((24, 70, 150), (120, 170, 230), x / (width - 1))
            for i, bar_height in enumerate((0.35, 0.55, 0.8)):
                left = 14 + i * 12
                if left <= x < left + 8 and y >= height - 4 - bar_height * (height - 8):
                    colour = (255, 255, 255) if y < height - 4 else colour
            if y >= height - 4 and 10 <= x < 50:
                colour = (255, 255, 255)
            line += bytes((colour[2], colour[1], colour[0]))
        line += bytes(stride - len(line))
        body += line
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(body), 2835, 2835, 0, 0)
    header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(body), 0, 0, 14 + len(info))
    path.write_bytes(header + info + body)


def main():
    out = Path(sys.argv[1])
    blue = ((70, 140, 230), (20, 60, 150))
    red = ((235, 110, 90), (160, 30, 30))
    write_ico(out / "setup.ico", [box_icon_pixels(s, *blue, "arrow") for s in (32, 16)])
    write_ico(out / "uninstall.ico", [box_icon_pixels(s, *red, "cross") for s in (32, 16)])
    write_banner(out / "banner.bmp")


if __name__ == "__main__":
    main()
