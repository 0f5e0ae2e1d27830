# Loopback TCP servers for the socket tests, on python3's socketserver.
#   echo            sends back what it receives
#   send-close N    sends N pattern bytes (byte i is i % 251), then closes
#   silent          accepts and never reads or writes
# Prints the port, then serves until its standard input closes or 60 s pass.
import os
import socket
import socketserver
import sys
import threading
import time

LIFETIME_SECONDS = 60
mode = sys.argv[1]
count = int(sys.argv[2]) if len(sys.argv) > 2 else 0


class Echo(socketserver.BaseRequestHandler):
    def handle(self):
        while True:
            data = self.request.recv(65536)
            if not data:
                return
            self.request.sendall(data)


class SendClose(socketserver.BaseRequestHandler):
    def handle(self):
        self.request.sendall(bytes(i % 251 for i in range(count)))
        self.request.shutdown(socket.SHUT_RDWR)


class Silent(socketserver.BaseRequestHandler):
    def handle(self):
        time.sleep(LIFETIME_SECONDS)


handlers = {"echo": Echo, "send-close": SendClose, "silent": Silent}
socketserver.ThreadingTCPServer.daemon_threads = True
socketserver.ThreadingTCPServer.allow_reuse_address = True
server = socketserver.ThreadingTCPServer(("127.0.0.1", 0), handlers[mode])
print(server.server_address[1], flush=True)
threading.Thread(target=server.serve_forever, daemon=True).start()
threading.Timer(LIFETIME_SECONDS, lambda: os._exit(0)).start()
sys.stdin.read()
os._exit(0)
