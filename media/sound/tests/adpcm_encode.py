#!/usr/bin/env python3
"""Writes a stream of the movie format's ADPCM with 2- to 5-bit codes.

usage: adpcm_encode.py BITS CHANNELS FRAMES MODE SEED OUT

The stream is the 2-bit width field (BITS - 2), then blocks of 4096 frames:
a header frame (per channel a signed 16-bit sample and a 6-bit step index)
and one code per channel per further frame, most significant bit first.
MODE "sine" encodes two tones and noise the way IMA encoders quantize; MODE "random" writes random codes after headers near full scale with
step index 63, so values saturate and the index walks its whole range.
"""
import math
import random
import sys

STEPS = [
    7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 19, 21, 23, 25, 28, 31, 34, 37, 41, 45, 50, 55, 60, 66,
    73, 80, 88, 97, 107, 118, 130, 143, 157, 173, 190, 209, 230, 253, 279, 307, 337, 371, 408,
    449, 494, 544, 598, 658, 724, 796, 876, 963, 1060, 1166, 1282, 1411, 1552, 1707, 1878, 2066,
    2272, 2499, 2749, 3024, 3327, 3660, 4026, 4428, 4871, 5358, 5894, 6484, 7132, 7845, 8630,
    9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794,
    32767]
INDEX = {2: [-1, 2], 3: [-1, -1, 2, 4], 4: [-1, -1, -1, -1, 2, 4, 6, 8],
         5: [-1, -1, -1, -1, -1, -1, -1, -1, 1, 2, 4, 6, 8, 10, 13, 16]}


class Bits:
    def __init__(self):
        self.value, self.count, self.out = 0, 0, bytearray()

    def put(self, value, bits):
        self.value = (self.value << bits) | (value & ((1 << bits) - 1))
        self.count += bits
        while self.count >= 8:
            self.count -= 8
            self.out.append((self.value >> self.count) & 0xff)

    def bytes(self):
        if self.count:
            self.out.append((self.value << (8 - self.count)) & 0xff)
        return bytes(self.out)


def step(value, index, code, bits):
    sign = 1 << (bits - 1)
    s, diff, mask = STEPS[index], 0, sign >> 1
    while mask:
        if code & mask:
            diff += s
        s >>= 1
        mask >>= 1
    diff += s
    value = value - diff if code & sign else value + diff
    value = max(-32768, min(32767, value))
    index = max(0, min(88, index + INDEX[bits][code & (sign - 1)]))
    return value, index


def quantize(value, index, target, bits):
    """The code whose magnitude bits take the value nearest the target."""
    sign = 1 << (bits - 1)
    delta, code = target - value, 0
    if delta < 0:
        code, delta = sign, -delta
    s, mask = STEPS[index], sign >> 1
    while mask:
        if delta >= s:
            code |= mask
            delta -= s
        s >>= 1
        mask >>= 1
    return code


def main():
    bits, channels, frames, mode, seed, out = sys.argv[1:7]
    bits, channels, frames = int(bits), int(channels), int(frames)
    rng = random.Random(int(seed))
    stream = Bits()
    stream.put(bits - 2, 2)
    state = [[0, 0] for _ in range(channels)]
    for frame in range(frames):
        for c in range(channels):
            t = frame / 22050.0
            target = int(20000 * math.sin(2 * math.pi * (300 + 200 * c) * t) + rng.randint(-3000, 3000))
            if frame % 4096 == 0:
                if mode == "random":
                    state[c] = [rng.choice([32767, -32768, 32000, -31000]), 63]
                else:
                    state[c] = [target, rng.randint(0, 40)]
                stream.put(state[c][0], 16)
                stream.put(state[c][1], 6)
                continue
            if mode == "random":
                code = rng.randrange(1 << bits)
            else:
                code = quantize(*state[c], target, bits)
            state[c] = list(step(*state[c], code, bits))
            stream.put(code, bits)
    with open(out, "wb") as f:
        f.write(stream.bytes())


main()
