#!/usr/bin/env python3
"""A loopback AMF remoting gateway of the tests, on 127.0.0.1 and a free port.

Usage: remoting_gateway.py serve LOG. Prints "PORT <n>" and serves until
its standard input closes. Every request body is appended to LOG as one
line of hex. The reply is written from the published remoting format (u16
version, u16 header count, headers, u16 message count, messages: a counted
target, a counted response, a u32 length and one AMF0 value):

  POST /echo        version 0, no headers, for each message of the request
                    one answer to its response URI + "/onResult": the text
                    "<target> <header count>"
  POST /badversion  the echo's reply as version 9
  POST /six         six zero bytes
  POST /status/N    status N with an empty body
"""
import http.server
import socketserver
import struct
import sys
import threading


def counted(text):
    data = text.encode("utf-8")
    return struct.pack(">H", len(data)) + data


def amf_string(text):
    data = text.encode("utf-8")
    return b"\x02" + struct.pack(">H", len(data)) + data


def read_counted(body, at):
    (length,) = struct.unpack_from(">H", body, at)
    return body[at + 2:at + 2 + length].decode("utf-8"), at + 2 + length


def request_messages(body):
    """The header count and the (target, response) pairs of a request."""
    at = 2
    (headers,) = struct.unpack_from(">H", body, at)
    at += 2
    for _ in range(headers):
        _, at = read_counted(body, at)
        (length,) = struct.unpack_from(">xI", body, at)
        at += 5 + length
    (count,) = struct.unpack_from(">H", body, at)
    at += 2
    messages = []
    for _ in range(count):
        target, at = read_counted(body, at)
        response, at = read_counted(body, at)
        (length,) = struct.unpack_from(">I", body, at)
        at += 4 + length
        messages.append((target, response))
    return headers, messages


def echo_reply(body, version=0):
    headers, messages = request_messages(body)
    out = struct.pack(">HHH", version, 0, len(messages))
    for target, response in messages:
        value = amf_string("%s %d" % (target, headers))
        out += counted(response + "/onResult") + counted("null") + struct.pack(">I", len(value)) + value
    return out


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        with self.server.log_lock, open(self.server.log, "a") as log:
            log.write(self.headers.get("Content-Type", "") + " " + body.hex() + "\n")
        status, reply = 200, b""
        if self.path == "/echo":
            reply = echo_reply(body)
        elif self.path == "/badversion":
            reply = echo_reply(body, 9)
        elif self.path == "/six":
            reply = bytes(6)
        elif self.path.startswith("/status/"):
            status = int(self.path[len("/status/"):])
        self.send_response(status)
        self.send_header("Content-Type", "application/x-amf")
        self.send_header("Content-Length", str(len(reply)))
        self.end_headers()
        self.wfile.write(reply)


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


def main():
    server = Server(("127.0.0.1", 0), Handler)
    server.log = sys.argv[2]
    server.log_lock = threading.Lock()
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print("PORT %d" % server.server_address[1], flush=True)
    sys.stdin.read()
    server.shutdown()


if __name__ == "__main__":
    main()
