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
manifest lie beside the frame table.

A second run holds the pointer (HELD, which app_window.py plays through
the window too): each frame while a button is held shows that button's
pressed shape in place of its up records, and while the pointer is over a
menu Button that Button's over skin."""
import json
import os
import subprocess
import sys

from PIL import Image

FRAME_MS = 1000 / 24
MENU_BUTTON = (244, 62.65)  # each menu Button's size: 4880 x 1253 twips

# (main timeline frame, open day or 0, the button held down as (depth, its
# pressed shape's role) or None, the depth of the menu Button under the
# pointer or None), after each tap of the journey.
MENU, MONTH_LIST, ABOUT = (1, 0, None, None), (2, 0, None, None), (15, 0, None, None)
OPENED_DAY = [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 29]  # month N's page opened, Esfand its last


def screen(frame, day=0, down=None, over=None):
    return (frame, day, down, over)


def journey_screens():
    screens = [MONTH_LIST]
    for month, day in enumerate(OPENED_DAY, 1):
        screens += [screen(month + 2), screen(month + 2, day), screen(month + 2), MONTH_LIST]
    return screens + [MENU, ABOUT, MENU]


# The pointer held on buttons, a run of its own: each record with the
# screen it leads to. The month list's buttons stand at depths 4 to 26 (the
# month's 2 + 2N) and its back button at 2; Ordibehesht's day list has day
# K's button at 2K + 1, its back button at 66 and the open page's back
# button at 71; the menu's Buttons at 2 and 36, their words above them at
# 71. A button dragged off shows its over look, which for these is their
# normal picture.
BACK = "back-pressed"
HELD = [
    (250, "move 60 380", screen(1, over=36)),  # the About_Us Button's over skin
    (380, "move 169 285", screen(1, over=2)),  # month_Lists's over skin, under its words
    (520, "tap 60 284", MONTH_LIST),
    (700, "down 155 40", screen(2, down=(6, "month-2-pressed"))),
    (1200, "up 155 40", screen(4)),
    (1400, "down 32 76", screen(4, down=(3, "day-1-pressed"))),
    (1900, "up 32 76", screen(4, 1)),
    (2100, "down 258 456", screen(4, 1, down=(71, BACK))),
    (2600, "up 258 456", screen(4)),
    (2800, "down 271 456", screen(4, down=(66, BACK))),
    (3100, "move 100 200", screen(4)),  # dragged off
    (3300, "move 271 456", screen(4, down=(66, BACK))),  # and back on
    (3500, "up 271 456", MONTH_LIST),
    (3700, "down 250 456", screen(2, down=(2, BACK))),
    (3900, "move 100 440", MONTH_LIST),
    (4100, "up 100 440", MONTH_LIST),  # released outside: nothing opens
]


def tap_times(path):
    times = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            words = line.split("#")[0].split()
            if words:
                assert words[1] == "tap", line
                times.append(int(words[0]))
    return times


def check_frames(out, frames, times, screens, matches):
    """Every frame of a run against the screen of the last record before it; the failures."""
    failures = []
    for n in range(1, frames + 1):
        ms = n * FRAME_MS
        reached = [i for i, t in enumerate(times) if t < ms]
        now = screens[reached[-1]] if reached else MENU
        name = os.path.basename(out) + "/frame-%04d" % n
        actual = Image.open(os.path.join(out, "frame-%04d.png" % n)).convert("RGB")
        if matches(actual, now, name):
            continue
        # Within a frame period of the record, the screen before may still show.
        settling = reached and ms - times[reached[-1]] < FRAME_MS * 1.5
        previous = (screens[reached[-2]] if len(reached) > 1 else MENU) if reached else MENU
        if settling and matches(actual, previous, name):
            continue
        failures.append("%s.png does not show %s" % (name, describe(now)))
    return failures


def describe(s):
    frame, day, down, over = s
    words = ["screen %d" % frame]
    if day:
        words.append("page %d" % day)
    if down:
        words.append("the button at depth %d held (%s)" % down)
    if over:
        words.append("the pointer over the Button at depth %d" % over)
    return ", ".join(words)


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

    def drawing(shown):
        """The screen's reference with its bounds, drawn once."""
        if shown not in references:
            frame, day, down, over = shown
            image = app_screens.reference(frames_path, table, helper, rsvg, frame, workdir,
                                          MENU_BUTTON if frame == 1 else None, day or None, down=down, over=over)
            references[shown] = (image, plumo_frames.sample_bounds(image))
        return references[shown]

    def matches(actual, screen, name):
        before = len(plumo_frames.failures)
        image, bounds = drawing(screen)
        plumo_frames.compare_sample(actual, image, name, bounds)
        ok = len(plumo_frames.failures) == before
        del plumo_frames.failures[before:]
        return ok

    failures = check_frames(out, frames, times, screens, matches)
    # The held run: its records written beside its frames.
    held_input = os.path.join(workdir, "held.input")
    with open(held_input, "w", encoding="utf-8") as f:
        f.writelines("%d %s\n" % (t, record) for t, record, _ in HELD)
    held_out = os.path.join(workdir, "held")
    held_frames = int(HELD[-1][0] / FRAME_MS) + 3
    command = [plumo, "--headless", "--frames", str(held_frames), "--out", held_out, "--input", held_input]
    if subprocess.run(command).returncode != 0:
        failures.append(" ".join(command))
    else:
        failures += check_frames(held_out, held_frames, [t for t, _, _ in HELD], [s for _, _, s in HELD],
                                 matches)
    swf = os.path.join(os.path.dirname(frames_path), "Tidewell.swf")
    roles = app_screens.manifest_roles(frames_path)
    for i, (t, (frame, day, _, _)) in enumerate(zip(times, screens)):
        settled = os.path.join(out, "frame-%04d.png" % (int(t / FRAME_MS) + 2))
        if day:
            failures += day_pages.check(swf, table, roles, frame, day, settled)
        elif 3 <= frame <= 14 and screens[i - 1] == MONTH_LIST:
            failures += day_buttons.check(swf, table, frame, settled, workdir, convert, helper)
    for failure in failures:
        print("FAILED:", failure)
    print("%d frames and %d held, %d screens drawn, %d failures" % (frames, held_frames, len(references),
                                                                     len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
