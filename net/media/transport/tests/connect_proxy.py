# A loopback HTTP proxy for the CONNECT tests, on python3's socketserver.
#   connect_proxy.py MODE LOG [TARGET_PORT]
# Each connection's request (up to its blank line) is appended to LOG as a
# line of hexadecimal. Modes:
#   tunnel      answers 200 and relays to 127.0.0.1:TARGET_PORT
#   bytewise    the same, the answer sent a byte at a time
#   401, 407    answers with that status and closes
#   short       sends the first 11 bytes of a 200 answer and closes
#   long        a 200 status line and 5000 bytes of header
# Prints the port, then serves until its standard input closes or 60 s pass.
import os
import socket
import socketserver
import sys
import threading
import time

LIFETIME_SECONDS = 60
mode, log = sys.argv[1], sys.argv[2]
target = int(sys.argv[3]) if len(sys.argv) > 3 else 0
ANSWER = b"HTTP/1.1 200 Connection established\r\n\r\n"
lock = threading.Lock()


def relay(source, destination):
    try:
        while True:
            data = source.recv(65536)
            if not data:
                break
            destination.sendall(data)
    except OSError:
        pass
    for s in (source, destination):
        try:
            s.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass


class Proxy(socketserver.BaseRequestHandler):
    def handle(self):
        request = b""
        while b"\r\n\r\n" not in request:
            data = self.request.recv(1)
            if not data:
                return
            request += data
        with lock, open(log, "a") as out:
            out.write(request.hex() + "\n")
        if mode in ("401", "407"):
            self.request.sendall(b"HTTP/1.1 " + mode.encode() + b" No\r\n\r\n")
        elif mode == "short":
            self.request.sendall(ANSWER[:11])
        elif mode == "long":
            self.request.sendall(b"HTTP/1.1 200 OK\r\nX-Long: " + b"a" * 5000 + b"\r\n\r\n")
            time.sleep(1)
        else:
            upstream = socket.create_connection(("127.0.0.1", target))
            if mode == "bytewise":
                for i in range(len(ANSWER)):
                    self.request.sendall(ANSWER[i : i + 1])
                    time.sleep(0.005)
            else:
                self.request.sendall(ANSWER)
            back = threading.Thread(target=relay, args=(upstream, self.request), daemon=True)
            back.start()
            relay(self.request, upstream)
            back.join()
        try:
            self.request.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass


socketserver.ThreadingTCPServer.daemon_threads = True
socketserver.ThreadingTCPServer.allow_reuse_address = True
server = socketserver.ThreadingTCPServer(("127.0.0.1", 0), Proxy)
print(server.server_address[1], flush=True)
threading.Thread(target=server.serve_forever, daemon=True).start()
threading.Timer(LIFETIME_SECONDS, lambda: os._exit(0)).start()
sys.stdin.read()
os._exit(0)
