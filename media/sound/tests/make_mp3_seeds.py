#!/usr/bin/env python3
"""Writes the seed corpus of the MP3 stream decoder's fuzzer into the folder
named by the first argument: short files that ffmpeg encodes (MPEG-1, 2 and
2.5 layer III, MPEG-1 layer II; with and without an ID3v2 tag and an info
frame), each whole and damaged (cut inside a frame, header bits flipped, junk
and a run of 0xFF between frames, frames dropped), behind the fuzzer's shape
byte. Every seed fits the run's input limit of 8192 bytes, so the short
seeded run starts from real frames."""
import os
import random
import subprocess
import sys
import tempfile

TONE = "aevalsrc=0.5*sin(2*PI*440*t)|0.4*sin(2*PI*697*t)+0.1*sin(2*PI*3100*t):d={}"
PLAIN = ["-write_xing", "0", "-id3v2_version", "0", "-f", "mp3"]
# name, duration, rate, channels, codec, bit rate, further ffmpeg options
SOURCES = [
    ("mpeg1-stereo", 0.2, 44100, 2, "libmp3lame", "128k", PLAIN),
    ("mpeg1-tagged", 0.2, 44100, 2, "libmp3lame", "96k", ["-f", "mp3"]),
    ("mpeg2-mono", 0.4, 22050, 1, "libmp3lame", "32k", PLAIN),
    ("mpeg25-mono", 0.6, 8000, 1, "libmp3lame", "16k", PLAIN),
    ("layer2-stereo", 0.2, 48000, 2, "mp2", "128k", ["-f", "mp2"]),
]
# Whole output room, fed before the first decode (with a small room and
# with the whole), and a small room.
SHAPES = [0x80, 0x41, 0xC0, 0x03]
LIMIT = 8192 - 1


def encode(folder, name, duration, rate, channels, codec, bit_rate, extra):
    path = os.path.join(folder, name + ".mp3")
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", TONE.format(duration), "-ar", str(rate),
                    "-ac", str(channels), "-c:a", codec, "-b:a", bit_rate, *extra, path], check=True)
    with open(path, "rb") as f:
        return f.read()[:LIMIT]


def damaged(data, rng):
    cut = data[:rng.randrange(len(data) // 3, len(data))]
    flipped = bytearray(data)
    for _ in range(8):
        flipped[rng.randrange(len(flipped))] ^= 1 << rng.randrange(8)
    at = rng.randrange(len(data))
    junk = data[:at] + bytes(rng.randrange(256) for _ in range(97)) + data[at:]
    ones = data[:at] + b"\xff" * 300 + data[at:]
    dropped = data[:at] + data[at + rng.randrange(100, 900):]
    return {"cut": cut, "flipped": bytes(flipped), "junk": junk, "ones": ones, "dropped": dropped}


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    rng = random.Random(308)
    with tempfile.TemporaryDirectory() as scratch:
        for source in SOURCES:
            data = encode(scratch, *source)
            variants = {"whole": data, **damaged(data, rng)}
            for kind, bytes_ in variants.items():
                for shape in SHAPES:
                    with open(os.path.join(out, "{}-{}-{:02x}".format(source[0], kind, shape)), "wb") as f:
                        f.write(bytes([shape]) + bytes_[:LIMIT])


if __name__ == "__main__":
    main()
