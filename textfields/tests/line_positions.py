#!/usr/bin/env python3
"""Reference of a text field's position rule over random line layouts.

Usage: line_positions.py SEED COUNT

Each case is a layout of lines (letters 'a' to 'c', 'r' for CR, 'n' for
LF), written as "L" and the lines joined by '|' (an empty line as '-'),
then its answers:
  P pos line offset   for every pos from -1 to the text length + 1
  Q line column pos   for every line from -1 to the line count and column
                      from -1 to the line's length + 1
The rule: a position's line is the first whose end lies beyond it; at or
past the end of the text it is the last line at its length, or the line
after it when the last line ends with a break. A (line, column) pair maps
to the line's start plus the column clamped to the line without its
closing break; a negative line gives 0, a line past the last the text
length.
"""
import random
import sys


def layout(rng):
    lines = []
    for _ in range(rng.randint(1, 6)):
        text = "".join(rng.choice("abc") for _ in range(rng.randint(0, 4)))
        text += rng.choice(["", "", "r", "n", "rn", "nr"])
        lines.append(text)
    return lines


def ends_with_break(line):
    return line.endswith("r") or line.endswith("n")


def pos_to_line(lines, pos):
    start = 0
    for i, line in enumerate(lines):
        if start + len(line) > pos:
            return i, pos - start
        start += len(line)
    last = len(lines) - 1
    if ends_with_break(lines[last]):
        return last + 1, 0
    return last, len(lines[last])


def line_pos_to_pos(lines, line, column):
    if line < 0:
        return 0
    if line >= len(lines):
        return sum(len(l) for l in lines)
    text = lines[line]
    limit = len(text) - 1 if ends_with_break(text) else len(text)
    return sum(len(l) for l in lines[:line]) + min(max(column, 0), limit)


def main():
    rng = random.Random(int(sys.argv[1]))
    for _ in range(int(sys.argv[2])):
        lines = layout(rng)
        print("L " + "|".join(l if l else "-" for l in lines))
        total = sum(len(l) for l in lines)
        for pos in range(-1, total + 2):
            line, offset = pos_to_line(lines, pos)
            print(f"P {pos} {line} {offset}")
        for line in range(-1, len(lines) + 1):
            width = len(lines[line]) if 0 <= line < len(lines) else 0
            for column in range(-1, width + 2):
                print(f"Q {line} {column} {line_pos_to_pos(lines, line, column)}")


main()
