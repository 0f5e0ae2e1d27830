# Makes ID3 tags with python3-mutagen and the id3v2 tool in a folder, some
# with the whole tag unsynchronised afterwards, and prints what mutagen
# decodes from each file:
#   tag PATH
#   frame ID UTF8HEX      one line a text frame, in the tag's order
# The reader's tests walk the same files and compare.
import os
import subprocess
import sys

from mutagen.id3 import ID3, TALB, TCON, TIT2, TPE1
from mutagen.id3._util import unsynch

folder = sys.argv[1]
os.makedirs(folder, exist_ok=True)

# Text that needs unsynchronisation in every encoding: U+00FF, a character
# whose UTF-16 has a 0xFF byte, one outside the basic plane (a surrogate
# pair) and a BOM that the little-endian form starts with.
SPECIAL = "\u00ff\u00e9 \u01ff\uffe0 \U0001F600 z"
LONG = "syncsafe " * 20  # a frame above 127 bytes: the sizes need all their 7-bit groups


def path(name):
    return os.path.join(folder, name)


def mutagen_tag(name, version, frames):
    open(path(name), "wb").close()
    tag = ID3()
    for frame in frames:
        tag.add(frame)
    tag.save(path(name), v2_version=version, padding=lambda info: 0)


def id3v2_tag(name):
    open(path(name), "wb").close()
    subprocess.run(["id3v2", "-2", "-t", "Title \u00ef\u00ff\u00e0", "-a", "Artist " + "x" * 130, path(name)],
                   check=True, stdout=subprocess.DEVNULL)


def unsynchronised(source, name):
    """The same tag with its body unsynchronised and the header's flag set."""
    data = open(path(source), "rb").read()
    size = sum(b << (7 * (3 - i)) for i, b in enumerate(data[6:10]))
    body = unsynch.encode(data[10:10 + size])
    assert body != data[10:10 + size], "the tag must need unsynchronisation"
    length = len(body)
    header = data[:5] + bytes([data[5] | 0x80]) + bytes((length >> (7 * (3 - i))) & 0x7F for i in range(4))
    open(path(name), "wb").write(header + body)


mutagen_tag("mutagen-v23-utf16.id3", 3,
            [TIT2(encoding=1, text=SPECIAL), TPE1(encoding=0, text="Caf\u00e9 \u00ff"), TALB(encoding=1, text=LONG)])
unsynchronised("mutagen-v23-utf16.id3", "mutagen-v23-unsync.id3")
mutagen_tag("mutagen-v24-syncsafe.id3", 4,
            [TIT2(encoding=2, text=SPECIAL), TPE1(encoding=1, text=SPECIAL), TALB(encoding=3, text=LONG + SPECIAL),
             TCON(encoding=0, text="Genre \u00ff")])
id3v2_tag("id3v2-v23.id3")
unsynchronised("id3v2-v23.id3", "id3v2-v23-unsync.id3")

for name in sorted(os.listdir(folder)):
    tag = ID3(path(name))
    print("tag", path(name))
    # mutagen keeps the frames in file order when it loads them.
    for frame in tag.values():
        print("frame", frame.FrameID, "\0".join(frame.text).encode("utf-8").hex())
