#!/usr/bin/env python3
"""What a still calendar costs: the processor time that plumo takes over ten
seconds on the menu (timeline stopped, no input), read from /proc, in its
window on an X server of its own (Xvfb) and headless with --realtime (which
writes every frame as a PNG).

Usage: bench/idle_cpu.py [PLUMO] (default build/default/host/plumo)"""
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "host", "tests"))
import app_window  # noqa: E402

SECONDS = 10


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid, encoding="ascii") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")  # utime, stime


def idle_share(command, env):
    """The share of one core the command takes over SECONDS once started."""
    process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(4)  # the menu is up and still
        before = cpu_seconds(process.pid)
        time.sleep(SECONDS)
        return (cpu_seconds(process.pid) - before) / SECONDS
    finally:
        process.terminate()
        process.wait()


def main(plumo="build/default/host/plumo"):
    started = app_window.start_x_server("Xvfb")
    if not started:
        print("no X server could start")
        return 1
    server, display = started
    with tempfile.TemporaryDirectory() as folder:
        env = dict(os.environ, SDL_AUDIODRIVER="dummy", XDG_DATA_HOME=folder)
        try:
            window = idle_share([plumo], dict(env, DISPLAY=display))
        finally:
            server.terminate()
            server.wait()
        headless = idle_share([plumo, "--headless", "--realtime", "--frames", "100000", "--out",
                               os.path.join(folder, "frames")], env)
    print("still menu, share of one core over %d s: window %.2f%%, headless --realtime %.2f%%" %
          (SECONDS, window * 100, headless * 100))
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
