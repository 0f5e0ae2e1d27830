#!/usr/bin/env python3
"""Decodes the data messages of the MP4 reader with binding/amf's codec.

Reads one HEX message a line and prints it as compact JSON in the order of
its properties: [amf3 flag, name, properties]. AMF3 byte arrays (after the
switch marker) print as {"bytes": HEX}; integral numbers print as integers.
Whatever bytes are left after the message print as a fourth element.
"""
import json
import struct
import sys

sys.path.insert(0, sys.argv[1])
from amf_codec import Arr, Obj, Reader  # noqa: E402


class MessageReader(Reader):
    def value0(self):
        if self.data[self.pos] == 0x11:
            self.pos += 1
            if self.data[self.pos] == 0x0C:
                self.pos += 1
                h = self.u29()
                return {"bytes": self.take(h >> 1).hex()}
            return self.value3()
        return super().value0()


def plain(value):
    if isinstance(value, float):
        return int(value) if value.is_integer() else value
    if isinstance(value, Arr):
        if value.members:
            return {k: plain(v) for k, v in value.members.items()}
        return [plain(v) for v in value.items]
    if isinstance(value, Obj):
        return {k: plain(v) for k, v in value.members.items()}
    return value


for line in sys.stdin:
    r = MessageReader(bytes.fromhex(line.strip()))
    flag = r.data[0] == 0
    if flag:
        r.pos = 1
    name = r.value0()
    body = r.value0()
    out = [flag, name, plain(body)]
    if r.pos != len(r.data):
        out.append(r.data[r.pos:].hex())
    print(json.dumps(out, separators=(",", ":"), ensure_ascii=False))
