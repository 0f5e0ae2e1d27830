#!/usr/bin/env python3
"""The calendar's window taking the keyboard and a new size: plumo without
--headless on an X server of its own (Xvfb), driven by the X server's own
key events and window resizes, each screen read back from the X server and
held against the headless run of the same input.

Usage: app_window_input.py PLUMO XVFB XDOTOOL IMPORT XPROP WORKDIR

Keys: Tab moves the focus to the menu's first button (its focus rectangle
shows) and Space, in a second window Return, presses it, so the month list
opens: after each key the window shows the headless frame of the same key
records (the input file's `key 9`, `key 32` and `key 13`), within 1 a
channel.
Size: the window asks the window manager for no fixed size (its normal
hints have no maximum). Resized to 480 x 480, the stage shows unscaled,
centred between bars 80 pixels wide, and its area is the headless frame
exactly; a tap at the window point the stage's (270, 284) shows there
opens the month list. Resized to 640 x 960, the stage fills the window at
twice its size, and the window halved (a box filter) is the headless frame
within a small mean difference; a tap at twice the stage point opens the
month list. Exit 77 (CTest's skip) when no X server can start."""
import os
import subprocess
import sys
import time

from PIL import Image, ImageChops, ImageStat

import app_window
from app_window import Window, play_headless
from virtual_display import start_x_server

FRAME_MS = 1000 / 24
# The menu's button of the month list, a point in it (stage pixels) that
# lies outside it, and outside the stage, when the window's points are
# taken as stage points unscaled.
TAP = (270, 284)
# The mean difference a channel (of 255) allowed between the doubled stage
# halved and the headless frame: the edges drawn at twice the size differ,
# a stage shown at the wrong scale or place differs by tens.
HALVED_MEAN = 3.0


def headless_frames(plumo, workdir, name, records, env):
    """The headless frames of the records (time, text) into WORKDIR/name: the frame before each
    record and the last, or a failure text."""
    path = os.path.join(workdir, name + ".input")
    with open(path, "w", encoding="utf-8") as f:
        f.writelines("%d %s\n" % record for record in records)
    frames = int(records[-1][0] / FRAME_MS) + 3
    out = os.path.join(workdir, name)
    subprocess.run(["rm", "-rf", out, os.path.join(workdir, name + "-data")], check=True)
    failure = play_headless(plumo, path, frames, out, dict(env, XDG_DATA_HOME=os.path.join(workdir, name + "-data")))
    if failure:
        return failure
    ends = [int(t / FRAME_MS) for t, _ in records] + [frames]
    return [Image.open(os.path.join(out, "frame-%04d.png" % n)).convert("RGB") for n in ends]


def open_window(plumo, env, workdir, name):
    return Window(plumo, dict(env, XDG_DATA_HOME=os.path.join(workdir, name + "-data")), workdir, name)


def keys_in_window(plumo, env, workdir, press):
    """Tab, then press (xdotool's key name: space or Return), against the headless key records."""
    code = {"space": 32, "Return": 13}[press]
    frames = headless_frames(plumo, workdir, "keys-" + press, [(1000, "key 9"), (1500, "key %d" % code)], env)
    if isinstance(frames, str):
        return [frames]
    subprocess.run(["rm", "-rf", os.path.join(workdir, "keys-window-" + press + "-data")], check=True)
    window = open_window(plumo, env, workdir, "keys-window-" + press)
    if window.id is None:
        return ["the keys' window did not show"]
    failures = []
    for what, key, expected in (("the menu", None, frames[0]), ("Tab", "Tab", frames[1]),
                                (press, press, frames[2])):
        if key:
            subprocess.run([app_window.XDOTOOL, "key", "--window", window.id, key], env=window.env, check=True)
        shown = os.path.join(workdir, "keys-window-%s-%s.png" % (press, key or "menu"))
        if not window.shows(expected, shown):
            failures.append("after %s the window does not show the headless frame (%s)" % (what, shown))
            break
        os.remove(shown)
    window.ask_to_close()
    failure = window.end("the keys' window close")
    return failures + ([failure] if failure else [])


def stage_shows(window, path, expected, area, halve):
    """Reads the window back until its stage area (x, y, width, height) shows expected, or the time is
    up: exactly (within 1 a channel), or halved within HALVED_MEAN; the last difference."""
    deadline = time.monotonic() + app_window.SETTLE_SECONDS
    x, y, w, h = area
    difference = None
    while True:
        if window.shot(path):
            shown = Image.open(path).convert("RGB")
            if shown.size[0] >= x + w and shown.size[1] >= y + h:
                stage = shown.crop((x, y, x + w, y + h))
                if halve:
                    stage = stage.resize(expected.size, Image.BOX)
                    difference = max(ImageStat.Stat(ImageChops.difference(stage, expected)).mean)
                    if difference <= HALVED_MEAN:
                        return True, difference
                elif stage.size == expected.size:
                    difference = max(high for _, high in ImageChops.difference(stage, expected).getextrema())
                    if difference <= 1:
                        return True, difference
        if time.monotonic() >= deadline:
            return False, difference
        time.sleep(0.05)


def sizes_in_window(plumo, xprop, env, workdir):
    """The window resized twice: its stage against the headless menu, a mapped tap against the
    headless month list."""
    frames = headless_frames(plumo, workdir, "sized", [(1000, "tap %d %d" % TAP)], env)
    if isinstance(frames, str):
        return [frames]
    menu, months = frames
    failures = []
    for width, height, scale, area in ((480, 480, 1, (80, 0, 320, 480)), (640, 960, 2, (0, 0, 640, 960))):
        name = "sized-window-%dx%d" % (width, height)
        subprocess.run(["rm", "-rf", os.path.join(workdir, name + "-data")], check=True)
        window = open_window(plumo, env, workdir, name)
        if window.id is None:
            failures.append("the %dx%d window did not show" % (width, height))
            continue
        hints = subprocess.run([xprop, "-id", window.id, "WM_NORMAL_HINTS"], env=window.env, capture_output=True,
                               text=True).stdout
        if "maximum size" in hints:
            failures.append("the window has a fixed size: %s" % " ".join(hints.split()))
        # The menu first, at the window's own size, then the new size.
        shown = os.path.join(workdir, name + "-menu.png")
        if not window.shows(menu, shown):
            failures.append("the %s did not show the menu (%s)" % (name, shown))
        else:
            os.remove(shown)
            # At the screen's corner, so that all of the grown window is on it.
            for move in (["windowmove", window.id, "0", "0"], ["windowsize", window.id, str(width), str(height)]):
                subprocess.run([app_window.XDOTOOL] + move, env=window.env, check=True)
            for what, expected in (("resized", menu), ("after the tap", months)):
                if what != "resized":
                    window.tap(area[0] + TAP[0] * scale, area[1] + TAP[1] * scale)
                shown = os.path.join(workdir, "%s-%s.png" % (name, what.split()[-1]))
                ok, difference = stage_shows(window, shown, expected, area, scale != 1)
                if not ok:
                    failures.append("%s, the %s's stage area %s does not show the headless frame (%s apart; %s)"
                                    % (what, name, area, difference, shown))
                    break
                os.remove(shown)
        window.ask_to_close()
        failure = window.end("the %s's close" % name)
        if failure:
            failures.append(failure)
    return failures


def main(plumo, xvfb, xdotool, importer, xprop, workdir):
    app_window.XDOTOOL, app_window.IMPORT = xdotool, importer
    os.makedirs(workdir, exist_ok=True)
    base_env = dict(os.environ, SDL_AUDIODRIVER="dummy")
    started = start_x_server(xvfb, "1024x1024x24")
    if not started:
        print("SKIPPED: no X server could start (%s)" % xvfb)
        return 77
    server, display = started
    env = dict(base_env, DISPLAY=display)
    failures = []
    try:
        for press in ("space", "Return"):
            failures += keys_in_window(plumo, env, workdir, press)
        failures += sizes_in_window(plumo, xprop, env, workdir)
    finally:
        server.terminate()
        server.wait()
    for failure in failures:
        print("FAILED:", failure)
    print("the keys and two sizes through the window, %d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
