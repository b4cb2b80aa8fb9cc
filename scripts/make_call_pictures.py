#!/usr/bin/env python3
"""Draws the call window's looping wave animation behind the student's head
(res/images/image_call/call_wave.gif). Plain Python (the GIF written by hand), so that it
runs wherever the build does. Usage: scripts/make_call_pictures.py [res folder]"""

import math
import os
import struct
import sys

WIDTH, HEIGHT = 387, 420
# Centre of the head in the call header (its frame's layout puts it there).
CX, CY = 193, 163
FRAMES = 12
FRAME_DELAY_CS = 10
TOP, BOTTOM = (0xf0, 0x62, 0x0c), (0xff, 0x9e, 0x52)  # the program's orange, deeper above
SHADES = 30  # gradient steps
ALPHAS = 8  # ring strengths (white over the gradient)
RADIUS = 8  # rounded corners, blended into the white card around the picture
EDGE_LEVELS = 4  # coverage steps of a corner's edge (white ... full colour)
MAX_ALPHA = 0.34


def palette():
    colors = []
    for s in range(SHADES):
        t = s / (SHADES - 1)
        base = [TOP[i] + (BOTTOM[i] - TOP[i]) * t for i in range(3)]
        for a in range(ALPHAS):
            w = MAX_ALPHA * a / (ALPHAS - 1)
            colors.append(tuple(int(round(c + (255 - c) * w)) for c in base))
    # The corners' edges: the top and bottom shades, part covered, over white.
    for shade in (0, SHADES - 1):
        t = shade / (SHADES - 1)
        base = [TOP[i] + (BOTTOM[i] - TOP[i]) * t for i in range(3)]
        for level in range(EDGE_LEVELS):
            cover = level / EDGE_LEVELS
            colors.append(tuple(int(round(255 + (c - 255) * cover)) for c in base))
    colors += [(0, 0, 0)] * (256 - len(colors))
    return colors


def corner_index(x, y):
    """The palette index of a pixel in a rounded corner, or None inside the picture."""
    cx = RADIUS if x < RADIUS else (WIDTH - RADIUS if x >= WIDTH - RADIUS else None)
    cy = RADIUS if y < RADIUS else (HEIGHT - RADIUS if y >= HEIGHT - RADIUS else None)
    if cx is None or cy is None:
        return None
    inside = sum(1 for i in range(4) for j in range(4)
                 if math.hypot(x + (i + 0.5) / 4 - cx, y + (j + 0.5) / 4 - cy) <= RADIUS)
    if inside == 16:
        return None
    level = inside * EDGE_LEVELS // 16
    return SHADES * ALPHAS + (0 if y < RADIUS else EDGE_LEVELS) + level


def frame_pixels(f):
    phase = f / FRAMES
    rings = [70 + (k + phase) * 42 for k in range(4)]
    pixels = bytearray(WIDTH * HEIGHT)
    for y in range(HEIGHT):
        shade = min(SHADES - 1, y * SHADES // HEIGHT)
        row = y * WIDTH
        dy = y - CY
        for x in range(WIDTH):
            d = math.hypot(x - CX, dy)
            glow = 0.0
            for r in rings:
                fade = max(0.0, 1.0 - (r - 70) / 190.0)
                band = (d - r) / 7.0
                if -4 < band < 4:
                    glow += math.exp(-band * band) * fade
            # a soft halo right around the head
            if d < 110:
                glow += 0.35 * (1 - d / 110)
            a = min(ALPHAS - 1, int(glow * (ALPHAS - 1) + 0.5))
            corner = corner_index(x, y)
            pixels[row + x] = shade * ALPHAS + a if corner is None else corner
    return pixels


def lzw(pixels, min_code_size=8):
    clear, end = 1 << min_code_size, (1 << min_code_size) + 1
    out, bit_buf, bit_len = bytearray(), 0, 0
    code_size = min_code_size + 1

    def emit(code):
        nonlocal bit_buf, bit_len
        bit_buf |= code << bit_len
        bit_len += code_size
        while bit_len >= 8:
            out.append(bit_buf & 0xFF)
            bit_buf >>= 8
            bit_len -= 8

    table = {}
    next_code = end + 1
    emit(clear)
    prefix = pixels[0]
    for p in pixels[1:]:
        key = (prefix, p)
        if key in table:
            prefix = table[key]
            continue
        emit(prefix)
        if next_code < 4096:
            table[key] = next_code
            next_code += 1
            if next_code > (1 << code_size) and code_size < 12:
                code_size += 1
        else:
            emit(clear)
            table, next_code, code_size = {}, end + 1, min_code_size + 1
        prefix = p
    emit(prefix)
    emit(end)
    if bit_len:
        out.append(bit_buf & 0xFF)
    blocks = bytearray([min_code_size])
    for i in range(0, len(out), 255):
        chunk = out[i:i + 255]
        blocks += bytes([len(chunk)]) + chunk
    return bytes(blocks + b"\x00")


def write_gif(path):
    data = bytearray(b"GIF89a")
    data += struct.pack("<HHBBB", WIDTH, HEIGHT, 0xF7, 0, 0)
    for c in palette():
        data += bytes(c)
    data += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"  # loop for ever
    for f in range(FRAMES):
        data += b"\x21\xF9\x04" + struct.pack("<BHBB", 0x04, FRAME_DELAY_CS, 0, 0)
        data += b"\x2C" + struct.pack("<HHHHB", 0, 0, WIDTH, HEIGHT, 0)
        data += lzw(frame_pixels(f))
    data += b"\x3B"
    with open(path, "wb") as out:
        out.write(data)


def main():
    res = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "res")
    os.makedirs(os.path.join(res, "images", "image_call"), exist_ok=True)
    write_gif(os.path.join(res, "images", "image_call", "call_wave.gif"))


if __name__ == "__main__":
    main()
