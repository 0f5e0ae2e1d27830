# An X server of its own on a free display: Xvfb chooses the display number
# itself (-displayfd), so tests that start servers at once never race for one
# (xvfb-run's -a picks a number before its server takes it).
#   virtual_display.py SCREEN COMMAND...   runs COMMAND with DISPLAY set to a
#   new server of SCREEN (e.g. 640x480x24) and ends the server after it; the
#   exit status is the command's, 1 when no server could start.
import os
import subprocess
import sys


def start_x_server(xvfb="Xvfb", screen="640x800x24"):
    """An X server on a free display: (process, display name) or None."""
    read, write = os.pipe()
    try:
        server = subprocess.Popen([xvfb, "-displayfd", str(write), "-screen", "0", screen, "-nolisten", "tcp"],
                                  pass_fds=(write,), stderr=subprocess.DEVNULL)
    except OSError:
        os.close(read)
        os.close(write)
        return None
    os.close(write)
    with os.fdopen(read, "rb") as f:
        number = f.readline().strip()
    if not number:
        server.kill()
        server.wait()
        return None
    return server, ":" + number.decode()


def main(argv):
    if len(argv) < 3:
        print("usage: virtual_display.py SCREEN COMMAND...", file=sys.stderr)
        return 2
    started = start_x_server(screen=argv[1])
    if not started:
        print("virtual_display.py: no X server could start", file=sys.stderr)
        return 1
    server, display = started
    try:
        return subprocess.call(argv[2:], env=dict(os.environ, DISPLAY=display))
    finally:
        server.terminate()
        server.wait()


if __name__ == "__main__":
    sys.exit(main(sys.argv))
