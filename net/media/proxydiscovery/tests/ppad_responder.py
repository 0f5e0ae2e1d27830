# A loopback responder for the proxy discovery tests, on a UDP socket.
#   ppad_responder.py REPLIES LOG
# REPLIES holds one datagram a line, in hexadecimal: every request is
# answered with each of them, in order. LOG gets "request HEX" for each
# datagram of more than one byte and "answer HEX" for the one-byte answers
# the client sends back.
# Prints "PORT n", then serves until its standard input closes or 60 s pass.
import os
import socket
import sys
import threading

LIFETIME_SECONDS = 60
replies_file, log = sys.argv[1], sys.argv[2]
with open(replies_file) as f:
    replies = [bytes.fromhex(line.strip()) for line in f if line.strip()]
server = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
server.bind(("127.0.0.1", 0))
print("PORT %d" % server.getsockname()[1], flush=True)


def serve():
    while True:
        data, sender = server.recvfrom(65536)
        with open(log, "a") as out:
            out.write("%s %s\n" % ("answer" if len(data) == 1 else "request", data.hex()))
        if len(data) > 1:
            for reply in replies:
                server.sendto(reply, sender)


threading.Thread(target=serve, daemon=True).start()


def wait_for_stdin():
    try:
        sys.stdin.read()
    except OSError:
        pass


watcher = threading.Thread(target=wait_for_stdin, daemon=True)
watcher.start()
watcher.join(LIFETIME_SECONDS)
os._exit(0)
