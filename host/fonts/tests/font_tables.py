#!/usr/bin/env python3
"""Writes the raw bytes of font tables as fontTools reads them from the file:
font_tables.py FILE INDEX OUTDIR TAG... writes OUTDIR/<n>.bin for the n-th
tag, and nothing for a tag the font lacks."""
import os
import sys

from fontTools.ttLib import TTFont


def main():
    path, index, outdir, tags = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4:]
    font = TTFont(path, fontNumber=index, lazy=True)
    for n, tag in enumerate(tags):
        if tag in font.reader:
            with open(os.path.join(outdir, f"{n}.bin"), "wb") as out:
                out.write(font.reader[tag])


if __name__ == "__main__":
    main()
