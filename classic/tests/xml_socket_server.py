# A loopback server of zero-ended messages for the classic XML socket tests.
# Each message it receives is a command:
#   split   sends b"a\0b", then after 200 ms b"\0"
#   le      sends 255 254 and "\u4e2d\u6587" as little-endian UTF-16, then a zero
#   be      sends 254 255 and the same text as big-endian UTF-16, then a zero
#   odd     sends 255 254, the units 0x4e2d and a lone last byte 0x41, then a zero
#   close   closes the connection
#   <policy-file-request/>  answers with a policy that allows every port
#   other   sent back with its zero byte
# Prints its port, then serves until its standard input closes or 60 s pass.
import os
import socket
import socketserver
import sys
import threading
import time

REPLIES = {
    b"le": b"\xff\xfe" + "\u4e2d\u6587".encode("utf-16-le") + b"\0",
    b"be": b"\xfe\xff" + "\u4e2d\u6587".encode("utf-16-be") + b"\0",
    b"odd": b"\xff\xfe\x2d\x4e\x41\0",
    b"<policy-file-request/>": b'<?xml version="1.0"?><cross-domain-policy>'
    b'<allow-access-from domain="*" to-ports="*"/></cross-domain-policy>\0',
}


class Messages(socketserver.BaseRequestHandler):
    def handle(self):
        pending = b""
        while True:
            data = self.request.recv(65536)
            if not data:
                return
            pending += data
            while b"\0" in pending:
                message, pending = pending.split(b"\0", 1)
                if message == b"close":
                    self.request.shutdown(socket.SHUT_RDWR)
                    return
                if message == b"split":
                    self.request.sendall(b"a\0b")
                    time.sleep(0.2)
                    self.request.sendall(b"\0")
                    continue
                self.request.sendall(REPLIES.get(message, message + b"\0"))


socketserver.ThreadingTCPServer.daemon_threads = True
socketserver.ThreadingTCPServer.allow_reuse_address = True
server = socketserver.ThreadingTCPServer(("127.0.0.1", 0), Messages)
print(server.server_address[1], flush=True)
threading.Thread(target=server.serve_forever, daemon=True).start()
threading.Timer(60, lambda: os._exit(0)).start()
sys.stdin.read()
os._exit(0)
