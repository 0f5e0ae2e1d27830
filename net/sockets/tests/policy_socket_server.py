# A socket policy-file server for the policy socket tests, on 127.0.0.1.
#   policy_socket_server.py MODE PORT [N]
# Binds PORT (0: a free one), prints the port, then serves every connection
# until its standard input closes or 60 s pass. A connection whose first 23
# bytes are not "<policy-file-request/>" and a NUL is closed unanswered.
# After the answer the server waits for the client's close and prints
# "closed" for it (modes that keep the connection open).
#   nul-open   the policy, a NUL, and the connection kept open
#   close      the policy without a NUL, then the server closes
#   http       an HTTP response's first lines, kept open
#   greeting   another protocol's greeting line, kept open
#   bom        a UTF-8 byte-order mark, the policy and a NUL, kept open
#   hangup     nothing, and the server closes
#   flood N    "<cross-domain-policy>" then spaces, N bytes, no NUL, kept open
#   silent     nothing, kept open
import os
import socket
import socketserver
import sys
import threading
import time

LIFETIME_SECONDS = 60
POLICY = (b'<?xml version="1.0"?><cross-domain-policy>'
          b'<allow-access-from domain="*" to-ports="*"/></cross-domain-policy>')
REQUEST = b"<policy-file-request/>\0"
mode = sys.argv[1]
port = int(sys.argv[2])
count = int(sys.argv[3]) if len(sys.argv) > 3 else 0
lock = threading.Lock()


def say(text):
    with lock:
        sys.stdout.write(text + "\n")
        sys.stdout.flush()


class Policy(socketserver.BaseRequestHandler):
    def handle(self):
        received = b""
        self.request.settimeout(10)
        try:
            while len(received) < len(REQUEST):
                data = self.request.recv(len(REQUEST) - len(received))
                if not data:
                    return
                received += data
        except OSError:
            return
        if received != REQUEST:
            return
        if mode == "nul-open":
            self.request.sendall(POLICY + b"\0")
        elif mode == "close":
            self.request.sendall(POLICY)
            self.request.shutdown(socket.SHUT_RDWR)
            return
        elif mode == "hangup":
            self.request.shutdown(socket.SHUT_RDWR)
            return
        elif mode == "greeting":
            self.request.sendall(b"SSH-2.0-test\r\n")
        elif mode == "bom":
            self.request.sendall(b"\xef\xbb\xbf" + POLICY + b"\0")
        elif mode == "http":
            self.request.sendall(b"HTTP/1.1 400 Bad Request\r\nServer: test\r\n\r\n")
        elif mode == "flood":
            head = b"<cross-domain-policy>"
            self.request.sendall(head + b" " * (count - len(head)))
        try:
            while self.request.recv(65536):
                pass
        except OSError:
            return
        say("closed")


class Server(socketserver.ThreadingTCPServer):
    allow_reuse_address = True
    daemon_threads = True


server = Server(("127.0.0.1", port), Policy)
say(str(server.server_address[1]))
threading.Thread(target=server.serve_forever, daemon=True).start()
threading.Timer(LIFETIME_SECONDS, lambda: os._exit(0)).start()
sys.stdin.read()
os._exit(0)
