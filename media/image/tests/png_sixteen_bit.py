"""Writes a 16-bit grey or RGB PNG with a tRNS key, with nothing but zlib,
as the independent maker of the PNG reader's 16-bit key files. Prints the
file as one line of hex.

Usage: png_sixteen_bit.py COLOUR_TYPE INTERLACE KEY PIXEL...

COLOUR_TYPE is 0 (grey) or 2 (RGB), INTERLACE 0 or 1 (Adam7); KEY and each
PIXEL are hex samples joined by commas (one for grey, three for RGB). The
pixels make one row."""
import struct
import sys
import zlib

ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def samples(text):
    return b"".join(struct.pack(">H", int(part, 16)) for part in text.split(","))


def main(colour_type, interlace, key, pixels):
    width, height = len(pixels), 1
    rows = [[samples(p) for p in pixels]]
    raw = b""
    passes = ADAM7 if interlace else [(0, 0, 1, 1)]
    for x0, y0, dx, dy in passes:
        for y in range(y0, height, dy):
            line = b"".join(rows[y][x] for x in range(x0, width, dx))
            if line:
                raw += b"\0" + line
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 16, colour_type, 0, 0, interlace))
    png += chunk(b"tRNS", samples(key))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    print(png.hex())


main(int(sys.argv[1]), int(sys.argv[2]), sys.argv[3], sys.argv[4:])
