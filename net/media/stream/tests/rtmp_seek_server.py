# A loopback RTMP server of the stream tests' own whose connect result
# grants capability 0x40 (seeking inside the client's buffer):
#   rtmp_seek_server.py OPTIONS LOG
# OPTIONS is a comma-separated list of key=value (an empty item is ignored):
#   frames=N    the video frames a play sends (default 60), 100 ms apart,
#               a key frame (0x12) every 1,000 ms, inter frames (0x22)
#               between, three bytes each, all at once
#   caps=N      the capabilities of the connect result (default 64)
#   calls=A+B   after the frames of a play, calls of the stream's client
#               by these names, transaction ids 7, 8, ..., with null and
#               the number 21
# It answers connect and createStream (stream id 1) and, for play, sends
# the stream-begin event, "NetStream.Play.Start" and the frames. Every
# command it receives is appended to LOG as "NAME stream=ID", an answer
# ("_result", "_error") followed by its values from the transaction id on
# ("7 null 21", an object as "{code=...,level=...}").
# Prints "PORT n", then serves one client until its standard input closes
# or 60 s pass.
import os
import socket
import struct
import sys
import threading
import time

LIFETIME_SECONDS = 60
options = dict(item.split("=", 1) for item in sys.argv[1].split(",") if "=" in item)
log = sys.argv[2]
FRAMES = int(options.get("frames", "60"))
CAPABILITIES = float(options.get("caps", "64"))
CALLS = [name for name in options.get("calls", "").split("+") if name]


# --- AMF0, the few kinds the commands use ---

def amf_string(text):
    data = text.encode()
    return b"\x02" + struct.pack(">H", len(data)) + data


def amf_number(value):
    return b"\x00" + struct.pack(">d", value)


def amf_object(pairs):
    out = b"\x03"
    for name, value in pairs:
        data = name.encode()
        out += struct.pack(">H", len(data)) + data + value
    return out + b"\x00\x00\x09"


AMF_NULL = b"\x05"


def read_value(data, at):
    """One AMF0 value at the offset: (value, next offset)."""
    marker = data[at]
    at += 1
    if marker == 0x00:
        return struct.unpack(">d", data[at:at + 8])[0], at + 8
    if marker == 0x01:
        return data[at] != 0, at + 1
    if marker == 0x02:
        length = struct.unpack(">H", data[at:at + 2])[0]
        return data[at + 2:at + 2 + length].decode(errors="replace"), at + 2 + length
    if marker in (0x05, 0x06):
        return None, at
    if marker in (0x03, 0x08):
        if marker == 0x08:
            at += 4
        result = {}
        while True:
            length = struct.unpack(">H", data[at:at + 2])[0]
            name = data[at + 2:at + 2 + length].decode(errors="replace")
            at += 2 + length
            if data[at] == 0x09:
                return result, at + 1
            result[name], at = read_value(data, at)
    raise ValueError("AMF0 marker %d" % marker)


def value_text(value):
    if value is None:
        return "null"
    if isinstance(value, bool):
        return "true" if value else "false"
    if isinstance(value, float):
        return "%g" % value
    if isinstance(value, dict):
        return "{" + ",".join("%s=%s" % (k, value_text(value[k])) for k in sorted(value)) + "}"
    return str(value)


def read_values(data):
    values, at = [], 0
    while at < len(data):
        try:
            value, at = read_value(data, at)
        except (ValueError, IndexError, struct.error):
            break
        values.append(value)
    return values


# --- Chunks ---

class Connection:
    def __init__(self, sock):
        self.sock = sock
        self.buffer = b""
        self.in_chunk_size = 128
        self.out_chunk_size = 128
        # csid -> [timestamp, length, type, stream id, payload so far,
        # whether its timestamp field was extended]
        self.streams = {}
        self.write_lock = threading.Lock()

    def read(self, n):
        while len(self.buffer) < n:
            data = self.sock.recv(65536)
            if not data:
                raise EOFError
            self.buffer += data
        out, self.buffer = self.buffer[:n], self.buffer[n:]
        return out

    def handshake(self):
        c1 = self.read(1 + 1536)[1:]
        s1 = struct.pack(">II", 0, 0) + os.urandom(1528)
        self.sock.sendall(b"\x03" + s1 + c1)
        self.read(1536)

    def read_message(self):
        while True:
            first = self.read(1)[0]
            fmt, csid = first >> 6, first & 0x3F
            if csid == 0:
                csid = 64 + self.read(1)[0]
            elif csid == 1:
                low, high = self.read(2)
                csid = 64 + low + high * 256
            state = self.streams.setdefault(csid, [0, 0, 0, 0, b"", False])
            if fmt <= 2:
                stamp = int.from_bytes(self.read(3), "big")
            if fmt <= 1:
                state[1] = int.from_bytes(self.read(3), "big")
                state[2] = self.read(1)[0]
            if fmt == 0:
                state[3] = struct.unpack("<I", self.read(4))[0]
            if fmt <= 2:
                state[5] = stamp == 0xFFFFFF
                if state[5]:
                    stamp = struct.unpack(">I", self.read(4))[0]
                state[0] = stamp if fmt == 0 else state[0] + stamp
            elif state[5]:
                # A continuation repeats the extended timestamp.
                self.read(4)
            need = min(self.in_chunk_size, state[1] - len(state[4]))
            state[4] += self.read(need)
            if len(state[4]) < state[1]:
                continue
            message = (state[2], state[3], state[0], state[4])
            state[4] = b""
            if message[0] == 1:
                self.in_chunk_size = struct.unpack(">I", message[3][:4])[0] & 0x7FFFFFFF
                continue
            return message

    def send(self, csid, kind, stream_id, timestamp, payload):
        header = bytes([csid]) + timestamp.to_bytes(3, "big") + len(payload).to_bytes(3, "big")
        header += bytes([kind]) + struct.pack("<I", stream_id)
        out = header + payload[:self.out_chunk_size]
        for at in range(self.out_chunk_size, len(payload), self.out_chunk_size):
            out += bytes([0xC0 | csid]) + payload[at:at + self.out_chunk_size]
        with self.write_lock:
            self.sock.sendall(out)

    def command(self, stream_id, *values):
        self.send(3 if stream_id == 0 else 5, 20, stream_id, 0, b"".join(values))


def serve(sock):
    connection = Connection(sock)
    connection.handshake()
    while True:
        kind, stream_id, _, payload = connection.read_message()
        if kind not in (17, 20):
            continue
        values = read_values(payload[1:] if kind == 17 else payload)
        if not values or not isinstance(values[0], str):
            continue
        name = values[0]
        line = "%s stream=%d" % (name, stream_id)
        if name in ("_result", "_error"):
            line += "".join(" " + value_text(v) for v in values[1:])
        with open(log, "a") as out:
            out.write(line + "\n")
        txn = values[1] if len(values) > 1 and isinstance(values[1], float) else 0.0
        if name == "connect":
            # As a server does: the answer repeats the client's encoding.
            command = values[2] if len(values) > 2 and isinstance(values[2], dict) else {}
            encoding = command.get("objectEncoding", 0.0)
            connection.send(2, 5, 0, 0, struct.pack(">I", 5000000))
            connection.send(2, 6, 0, 0, struct.pack(">IB", 5000000, 2))
            connection.command(0, amf_string("_result"), amf_number(txn),
                               amf_object([("fmsVer", amf_string("FMS/3,5,7,7009")),
                                           ("capabilities", amf_number(CAPABILITIES))]),
                               amf_object([("level", amf_string("status")),
                                           ("code", amf_string("NetConnection.Connect.Success")),
                                           ("description", amf_string("Connection succeeded.")),
                                           ("objectEncoding", amf_number(encoding))]))
        elif name == "createStream":
            connection.command(0, amf_string("_result"), amf_number(txn), AMF_NULL, amf_number(1))
        elif name == "play":
            connection.send(2, 4, 0, 0, struct.pack(">HI", 0, 1))
            connection.command(1, amf_string("onStatus"), amf_number(0), AMF_NULL,
                               amf_object([("level", amf_string("status")),
                                           ("code", amf_string("NetStream.Play.Start")),
                                           ("description", amf_string("Started playing."))]))
            for i in range(FRAMES):
                stamp = i * 100
                first = 0x12 if stamp % 1000 == 0 else 0x22
                connection.send(6, 9, 1, stamp, bytes([first, i & 0xFF, 0]))
            for i, call in enumerate(CALLS):
                connection.command(1, amf_string(call), amf_number(7 + i), AMF_NULL, amf_number(21))


def main():
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    print("PORT %d" % listener.getsockname()[1], flush=True)

    def accept():
        try:
            sock, _ = listener.accept()
            serve(sock)
        except (EOFError, OSError):
            pass
        except Exception:
            import traceback
            traceback.print_exc()

    threading.Thread(target=accept, daemon=True).start()
    # Until the test closes standard input, or the lifetime ends.
    done = threading.Event()
    threading.Thread(target=lambda: (sys.stdin.read(), done.set()), daemon=True).start()
    done.wait(LIFETIME_SECONDS)


if __name__ == "__main__":
    main()
