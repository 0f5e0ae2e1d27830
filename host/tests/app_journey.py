#!/usr/bin/env python3
"""The calendar's journey as the README runs it: plumo --headless with
app/journey.input, every PNG it writes held against the screen the journey
has reached at that point, drawn by app_screens.py (rsvg-convert over the
movie's frame table, plumo_frames.py's tolerances).

Usage: app_journey.py PLUMO JOURNEY.input FRAMES.json frames_to_svg.py RSVG_CONVERT CONVERT WORKDIR

The screens the taps lead to are typed here, tap for tap with the journey
file: each tap's time (its first word) decides from which frame on its
screen holds. A frame at most one frame period from a tap may still show
the screen before it (the virtual clock's ticks fall on whole
milliseconds); every other frame shows exactly the screen of the last tap
before it. On each day list's first frames the day buttons in their up
state are also held against ImageMagick's composition of the movie's
bitmaps (day_buttons.py), and each open page's frames against the page's
bitmaps decoded from the movie (day_pages.py); the movie file and its
manifest lie beside the frame table."""
import json
import os
import subprocess
import sys

from PIL import Image

FRAME_MS = 1000 / 24
MENU_BUTTON = (244, 62.65)  # each menu Button's size: 4880 x 1253 twips

# (main timeline frame, open day or 0), after each tap of the journey.
MENU, MONTH_LIST, ABOUT = (1, 0), (2, 0), (15, 0)
OPENED_DAY = [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 29]  # month N's page opened, Esfand its last


def journey_screens():
    screens = [MONTH_LIST]
    for month, day in enumerate(OPENED_DAY, 1):
        screens += [(month + 2, 0), (month + 2, day), (month + 2, 0), MONTH_LIST]
    return screens + [MENU, ABOUT, MENU]


def tap_times(path):
    times = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            words = line.split("#")[0].split()
            if words:
                assert words[1] == "tap", line
                times.append(int(words[0]))
    return times


def main(plumo, journey, frames_path, helper, rsvg, convert, workdir):
    here = os.path.dirname(os.path.abspath(__file__))
    sys.path.insert(0, here)
    import app_screens
    import day_buttons
    import day_pages
    import plumo_frames
    times, screens = tap_times(journey), journey_screens()
    if len(times) != len(screens):
        print("FAILED: %d taps in %s, %d screens typed" % (len(times), journey, len(screens)))
        return 1
    frames = int(times[-1] / FRAME_MS) + 3
    out = os.path.join(workdir, "frames")
    command = [plumo, "--headless", "--frames", str(frames), "--out", out, "--input", journey]
    if subprocess.run(command).returncode != 0:
        print("FAILED:", " ".join(command))
        return 1
    with open(frames_path, encoding="utf-8") as f:
        table = json.load(f)
    references = {}

    def drawing(screen):
        """The screen's reference with its bounds, drawn once."""
        if screen not in references:
            frame, day = screen
            image = app_screens.reference(frames_path, table, helper, rsvg, frame, workdir,
                                          MENU_BUTTON if frame == 1 else None, day or None)
            references[screen] = (image, plumo_frames.sample_bounds(image))
        return references[screen]

    def matches(actual, screen, name):
        before = len(plumo_frames.failures)
        image, bounds = drawing(screen)
        plumo_frames.compare_sample(actual, image, name, bounds)
        ok = len(plumo_frames.failures) == before
        del plumo_frames.failures[before:]
        return ok

    failures = []
    for n in range(1, frames + 1):
        ms = n * FRAME_MS
        reached = [i for i, t in enumerate(times) if t < ms]
        now = screens[reached[-1]] if reached else MENU
        name = "frame-%04d" % n
        actual = Image.open(os.path.join(out, name + ".png")).convert("RGB")
        if matches(actual, now, name):
            continue
        # Within a frame period of the tap, the screen before may still show.
        settling = reached and ms - times[reached[-1]] < FRAME_MS * 1.5
        previous = (screens[reached[-2]] if len(reached) > 1 else MENU) if reached else MENU
        if settling and matches(actual, previous, name):
            continue
        failures.append("%s.png does not show screen %s (page %s)" % (name, now[0], now[1]))
    swf = os.path.join(os.path.dirname(frames_path), "Tidewell.swf")
    roles = app_screens.manifest_roles(frames_path)
    for i, (t, (frame, day)) in enumerate(zip(times, screens)):
        settled = os.path.join(out, "frame-%04d.png" % (int(t / FRAME_MS) + 2))
        if day:
            failures += day_pages.check(swf, table, roles, frame, day, settled)
        elif 3 <= frame <= 14 and screens[i - 1] == MONTH_LIST:
            failures += day_buttons.check(swf, table, frame, settled, workdir, convert, helper)
    for failure in failures:
        print("FAILED:", failure)
    print("%d frames, %d screens drawn, %d failures" % (frames, len(references), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
