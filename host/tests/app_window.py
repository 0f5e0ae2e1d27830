#!/usr/bin/env python3
"""The calendar in its real window: plumo without --headless on an X server
of its own (Xvfb), driven by real X pointer events at the taps of
app/journey.input, each screen read back from the X server and held against
the headless journey's frame at the same point, within 1 a channel.

Usage: app_window.py PLUMO JOURNEY.input XVFB XDOTOOL IMPORT WORKDIR [gpu]

With gpu the application's Info.plist (in a configuration folder of the
run's own) asks for the render mode "gpu": both the headless journey and
the window draw with the OpenGL ES engine (llvmpipe), the headless frames
are first held against a software journey's (within 1 a channel) and any
other line on plumo's error output fails; exit 77 (skip) where the headless
run finds no OpenGL ES context.

Both roads draw with one rasterizer, so any difference is the window's own:
its scale, its presenting, its redrawn rectangles or its pointer mapping.
The screen a tap leads to is the headless frame just before the next tap
(the last frame for the last tap); the window is read back until it shows
exactly that or ten seconds pass, and then both pictures stay in WORKDIR.
Then app_journey.py's held records (the pointer held on a month, a day and
the back buttons, dragged off and on, released outside, hovering over a menu
Button) are played headless and through a second window's X pointer, each
screen against the headless frame before the next record.
After the journey the window is unmapped and mapped again and must show
the last screen again (nothing on the stage changed, so only a repaint of
the last frame can bring it back). A close from the window manager
(WM_DELETE_WINDOW) and, in a second run, SIGTERM each end plumo with exit 0
and nothing on its error output. Exit 77 (CTest's skip) when no X server
can start."""
import ctypes
import os
import signal
import subprocess
import sys
import time

from PIL import Image, ImageChops

from virtual_display import start_x_server

FRAME_MS = 1000 / 24
SETTLE_SECONDS = 10


def taps_of(path):
    taps = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            words = line.split("#")[0].split()
            if words:
                assert words[1] == "tap", line
                taps.append((int(words[0]), int(words[2]), int(words[3])))
    return taps


class Window:
    """The one window of a windowed plumo, found by its process."""

    def __init__(self, plumo, env, workdir, name):
        self.errors = open(os.path.join(workdir, name + ".stderr"), "w+", encoding="utf-8")
        self.process = subprocess.Popen([plumo], env=env, stdout=subprocess.DEVNULL, stderr=self.errors)
        self.env = env
        self.id = None
        deadline = time.monotonic() + 30
        while self.id is None and time.monotonic() < deadline and self.process.poll() is None:
            found = subprocess.run([XDOTOOL, "search", "--onlyvisible", "--pid", str(self.process.pid)],
                                   env=env, capture_output=True, text=True)
            ids = found.stdout.split()
            if ids:
                self.id = ids[0]
            else:
                time.sleep(0.1)

    def shot(self, path):
        done = subprocess.run([IMPORT, "-window", self.id, "png:" + path], env=self.env,
                              stderr=subprocess.DEVNULL)
        return done.returncode == 0

    def shows(self, expected, path):
        """Reads the window back until it equals expected (within 1 a
        channel) or the time is up; True when it did."""
        deadline = time.monotonic() + SETTLE_SECONDS
        while True:
            if self.shot(path):
                shown = Image.open(path).convert("RGB")
                if shown.size == expected.size:
                    worst = max(high for _, high in ImageChops.difference(shown, expected).getextrema())
                    if worst <= 1:
                        return True
            if time.monotonic() >= deadline:
                return False
            time.sleep(0.05)

    def tap(self, x, y):
        self.pointer("tap", x, y)

    def pointer(self, kind, x, y):
        """An input record's pointer action as the X server's own events: the pointer moved to the
        point, then a click, a press or a release of the left button there (a move only moves)."""
        action = {"tap": ["click", "1"], "down": ["mousedown", "1"], "up": ["mouseup", "1"], "move": []}[kind]
        subprocess.run([XDOTOOL, "mousemove", "--window", self.id, str(x), str(y)] + action, env=self.env,
                       check=True)

    def xdotool(self, *words):
        subprocess.run([XDOTOOL, *words, self.id], env=self.env, check=True)

    def ask_to_close(self):
        """What a window manager sends when the window's close box is hit."""
        x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XInternAtom.restype = ctypes.c_ulong
        x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
        x11.XFlush.argtypes = [ctypes.c_void_p]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

        class ClientMessage(ctypes.Structure):
            _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                        ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                        ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                        ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 12)]  # an XEvent's 24 longs

        display = x11.XOpenDisplay(self.env["DISPLAY"].encode())
        message = ClientMessage()
        message.type = 33  # ClientMessage
        message.window = int(self.id)
        message.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
        message.format = 32
        message.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
        x11.XSendEvent(display, message.window, 0, 0, ctypes.byref(message))
        x11.XFlush(display)
        x11.XCloseDisplay(display)

    def end(self, how):
        """Waits for the process after how ended it: a failure text or None."""
        try:
            status = self.process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            return "%s did not end plumo" % how
        self.errors.seek(0)
        errors = [line for line in self.errors.read().splitlines() if not line.startswith("plumo: no sound")]
        if status != 0:
            return "%s ended plumo with status %d" % (how, status)
        if errors:
            return "%s: plumo wrote %s" % (how, "; ".join(errors[:5]))
        return None


GPU_INFO_PLIST = """<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0">
<dict>
	<key>CFBundleIdentifier</key>
	<string>dev.plumo.application</string>
	<key>CFBundleShortVersionString</key>
	<string>1.0</string>
	<key>renderMode</key>
	<string>gpu</string>
</dict>
</plist>
"""


def play_headless(plumo, journey, frames, out, env):
    """The journey's frames into out; a failure text or None."""
    command = [plumo, "--headless", "--frames", str(frames), "--out", out, "--input", journey]
    done = subprocess.run(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    if done.returncode != 0:
        return " ".join(command)
    errors = [line for line in done.stderr.splitlines() if not line.startswith("plumo: no sound")]
    return "headless plumo wrote %s" % "; ".join(errors[:5]) if errors else None


def held_in_window(plumo, base_env, display, workdir):
    """app_journey.py's held records played headless and then through the window's X pointer; the
    failures."""
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    from app_journey import HELD
    held_input = os.path.join(workdir, "held.input")
    with open(held_input, "w", encoding="utf-8") as f:
        f.writelines("%d %s\n" % (t, record) for t, record, _ in HELD)
    frames = int(HELD[-1][0] / FRAME_MS) + 3
    out = os.path.join(workdir, "held")
    subprocess.run(["rm", "-rf", out, os.path.join(workdir, "held-data"), os.path.join(workdir, "held-window-data")],
                   check=True)
    command = [plumo, "--headless", "--frames", str(frames), "--out", out, "--input", held_input]
    env = dict(base_env, XDG_DATA_HOME=os.path.join(workdir, "held-data"))
    if subprocess.run(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode != 0:
        return [" ".join(command)]
    env = dict(base_env, DISPLAY=display, XDG_DATA_HOME=os.path.join(workdir, "held-window-data"))
    window = Window(plumo, env, workdir, "held-window")
    if window.id is None:
        return ["the held run showed no window"]
    failures = []
    # Each record's screen: the headless frame just before the next record.
    ends = [int(t / FRAME_MS) for t, _, _ in HELD[1:]] + [frames]
    menu = os.path.join(workdir, "held-window-menu.png")
    if not window.shows(Image.open(os.path.join(out, "frame-%04d.png" % 2)).convert("RGB"), menu):
        failures.append("the held run's window does not show the menu (%s)" % menu)
    for (t, record, _), n in zip(HELD, ends):
        if failures:
            break
        kind, x, y = record.split()
        window.pointer(kind, int(x), int(y))
        shown = os.path.join(workdir, "held-window-%d.png" % t)
        if window.shows(Image.open(os.path.join(out, "frame-%04d.png" % n)).convert("RGB"), shown):
            os.remove(shown)
        else:
            failures.append("after \"%s\" the window does not show held/frame-%04d.png (%s)" % (record, n, shown))
    window.ask_to_close()
    failure = window.end("the held run's window close")
    return failures + ([failure] if failure else [])


def main(plumo, journey, xvfb, xdotool, importer, workdir, mode="software"):
    global XDOTOOL, IMPORT
    XDOTOOL, IMPORT = xdotool, importer
    os.makedirs(workdir, exist_ok=True)
    taps = taps_of(journey)
    frames = int(taps[-1][0] / FRAME_MS) + 3
    headless = os.path.join(workdir, "headless")
    base_env = dict(os.environ, SDL_AUDIODRIVER="dummy")
    # Each run keeps its application files in a fresh folder of its own.
    for run in ("headless-data", "software-data", "window-data", "sigterm-data", "config"):
        subprocess.run(["rm", "-rf", os.path.join(workdir, run)], check=True)
    software_env = dict(base_env)
    if mode == "gpu":
        config = os.path.join(workdir, "config", "dev.plumo.application")
        os.makedirs(config)
        with open(os.path.join(config, "Info.plist"), "w", encoding="utf-8") as f:
            f.write(GPU_INFO_PLIST)
        base_env["XDG_CONFIG_HOME"] = os.path.join(workdir, "config")
    failure = play_headless(plumo, journey, frames, headless,
                            dict(base_env, XDG_DATA_HOME=os.path.join(workdir, "headless-data")))
    if failure and mode == "gpu" and "OpenGL ES is not available" in failure:
        print("SKIPPED: no OpenGL ES 1.1 context here (%s)" % failure)
        return 77
    if failure:
        print("FAILED:", failure)
        return 1

    def frame(n):
        return Image.open(os.path.join(headless, "frame-%04d.png" % n)).convert("RGB")

    if mode == "gpu":
        software = os.path.join(workdir, "software")
        failure = play_headless(plumo, journey, frames, software,
                                dict(software_env, XDG_DATA_HOME=os.path.join(workdir, "software-data")))
        if failure:
            print("FAILED:", failure)
            return 1
        for n in range(1, frames + 1):
            drawn = Image.open(os.path.join(software, "frame-%04d.png" % n)).convert("RGB")
            worst = max(high for _, high in ImageChops.difference(drawn, frame(n)).getextrema())
            if worst > 1:
                print("FAILED: the OpenGL ES frame-%04d.png differs from the software one by %d" % (n, worst))
                return 1

    started = start_x_server(xvfb)
    if not started:
        print("SKIPPED: no X server could start (%s)" % xvfb)
        return 77
    server, display = started
    failures = []
    try:
        env = dict(base_env, DISPLAY=display, XDG_DATA_HOME=os.path.join(workdir, "window-data"))
        window = Window(plumo, env, workdir, "window")
        if window.id is None:
            print("FAILED: plumo showed no window")
            return 1
        # Its title is the application's name (the built-in descriptor's CFBundleName, or the movie's).
        title = subprocess.run([XDOTOOL, "getwindowname", window.id], env=env, capture_output=True,
                               text=True).stdout.strip()
        if title != "Tidewell":
            failures.append("the window's title is \"%s\", not \"Tidewell\"" % title)
        # The screen each tap leads to: the headless frame just before the
        # next tap, and the last frame for the last tap.
        expected = [int(t / FRAME_MS) for t, _, _ in taps[1:]] + [frames]
        screens = [("menu", int(taps[0][0] / FRAME_MS))]
        for i, (t, x, y) in enumerate(taps):
            screens.append(("tap %d at %d ms (%d, %d)" % (i + 1, t, x, y), expected[i]))
        for i, (what, n) in enumerate(screens):
            if i > 0:
                window.tap(taps[i - 1][1], taps[i - 1][2])
            shown = os.path.join(workdir, "window-%02d.png" % i)
            if not window.shows(frame(n), shown):
                failures.append("after %s the window does not show frame-%04d.png (%s)" % (what, n, shown))
                break
            os.remove(shown)
        if not failures:
            window.xdotool("windowunmap", "--sync")
            window.xdotool("windowmap", "--sync")
            shown = os.path.join(workdir, "window-remapped.png")
            if window.shows(frame(frames), shown):
                os.remove(shown)
            else:
                failures.append("mapped again, the window does not show its last frame (%s)" % shown)
        window.ask_to_close()
        failure = window.end("a window close")
        if failure:
            failures.append(failure)

        # The pointer held on a month, a day and the back buttons, dragged
        # off and on, released outside: each screen against the headless
        # run of the same records (app_journey.py's HELD).
        if not failures:
            failures += held_in_window(plumo, base_env, display, workdir)

        # This run leaves SDL its own audio driver: on a machine without a
        # sound card only plumo's one notice may reach standard error, never
        # the sound library's own lines.
        env = dict(base_env, DISPLAY=display, XDG_DATA_HOME=os.path.join(workdir, "sigterm-data"))
        env.pop("SDL_AUDIODRIVER", None)
        window = Window(plumo, env, workdir, "sigterm")
        shown = os.path.join(workdir, "sigterm-menu.png")
        if window.id is None or not window.shows(frame(screens[0][1]), shown):
            failures.append("the second run did not show the menu (%s)" % shown)
        window.process.send_signal(signal.SIGTERM)
        failure = window.end("SIGTERM")
        if failure:
            failures.append(failure)
    finally:
        server.terminate()
        server.wait()
    for failure in failures:
        print("FAILED:", failure)
    print("%d taps through the window, %d failures" % (len(taps), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
