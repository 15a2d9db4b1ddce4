#!/usr/bin/python3
"""Draws the program's icon: a blue sheet with a table of records under an orange caption row,
as the grids show them. Writes tarvolin.png (64x64) and tarvolin.ico (the same PNG inside)."""
import struct
import zlib

SIZE = 64
BLUE, WHITE, ORANGE, LINE = (32, 84, 160, 255), (255, 255, 255, 255), (255, 169, 92, 255), (150, 170, 200, 255)
CLEAR = (0, 0, 0, 0)


def pixel(x, y):
    if x < 4 or y < 4 or x >= SIZE - 4 or y >= SIZE - 4:
        return CLEAR
    if x < 8 or y < 8 or x >= SIZE - 8 or y >= SIZE - 8:
        return BLUE
    if y < 20:
        return ORANGE
    if (y - 20) % 9 == 8 or x in (22, 40):
        return LINE
    return WHITE


def png():
    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(SIZE)) for y in range(SIZE))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")


image = png()
with open("tarvolin.png", "wb") as f:
    f.write(image)
with open("tarvolin.ico", "wb") as f:
    f.write(struct.pack("<HHH", 0, 1, 1))
    f.write(struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 32, len(image), 6 + 16))
    f.write(image)
