#!/usr/bin/env python3
"""Writes app/console.ico: a small terminal glyph (a screen with a prompt and text lines) at
32x32 and 16x16, as 32-bit BMP images with an AND mask, the form every Windows version reads."""
import struct
import sys
from pathlib import Path

FRAME = (64, 64, 72, 255)
BEZEL = (150, 150, 160, 255)
SCREEN = (10, 40, 20, 255)
GLYPH = (60, 230, 90, 255)
CLEAR = (0, 0, 0, 0)


def draw(size):
    px = [[CLEAR] * size for _ in range(size)]

    def rect(x0, y0, x1, y1, colour):
        for y in range(y0, y1):
            for x in range(x0, x1):
                px[y][x] = colour

    s = size / 32.0

    def sc(v):
        return int(round(v * s))

    # Monitor case, bezel, screen and a foot.
    rect(sc(1), sc(2), sc(31), sc(25), FRAME)
    rect(sc(2), sc(3), sc(30), sc(24), BEZEL)
    rect(sc(4), sc(5), sc(28), sc(22), SCREEN)
    rect(sc(12), sc(25), sc(20), sc(27), FRAME)
    rect(sc(7), sc(27), sc(25), sc(30), FRAME)
    if size >= 32:
        # A ">" prompt, a cursor block and two lines of text.
        for i in range(3):
            rect(6 + i, 7 + i, 7 + i, 8 + i, GLYPH)
            rect(6 + i, 11 - i, 7 + i, 12 - i, GLYPH)
        rect(11, 11, 14, 12, GLYPH)
        rect(6, 14, 24, 15, GLYPH)
        rect(6, 17, 19, 18, GLYPH)
        rect(21, 17, 23, 20, GLYPH)
    else:
        rect(3, 4, 4, 5, GLYPH)
        rect(4, 5, 5, 6, GLYPH)
        rect(3, 6, 4, 7, GLYPH)
        rect(6, 6, 8, 7, GLYPH)
        rect(3, 8, 12, 9, GLYPH)
    return px


def bmp_image(size):
    px = draw(size)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    colour = bytearray()
    for row in reversed(px):  # bottom-up
        for r, g, b, a in row:
            colour += bytes((b, g, r, a))
    mask_stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(px):
        bits = bytearray(mask_stride)
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + bytes(colour) + bytes(mask)


def main():
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).with_name("console.ico")
    images = [(32, bmp_image(32)), (16, bmp_image(16))]
    data = bytearray(struct.pack("<HHH", 0, 1, len(images)))
    offset = 6 + 16 * len(images)
    for size, image in images:
        data += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    for _, image in images:
        data += image
    out.write_bytes(bytes(data))


if __name__ == "__main__":
    main()
