#!/usr/bin/env python3
"""Prints, for each zone named, the instants on both sides of every offset
change from 1980 to 2030, as the zoneinfo module sees them:

    zone seconds-since-1970 total-offset-seconds in-daylight-saving(0/1)

Changes are found by stepping a day at a time and bisecting to the second
where the UTC offset or the daylight-saving state differs.
"""
import sys
from datetime import datetime, timezone
from zoneinfo import ZoneInfo

START = int(datetime(1980, 1, 1, tzinfo=timezone.utc).timestamp())
END = int(datetime(2030, 1, 1, tzinfo=timezone.utc).timestamp())
DAY = 86400


def facts(zone, seconds):
    local = datetime.fromtimestamp(seconds, zone)
    return int(local.utcoffset().total_seconds()), 1 if local.dst() else 0


def changes(zone, start, end):
    """The pairs of seconds (last of the old facts, first of the new) of
    every change between start and end."""
    previous = facts(zone, start)
    t = start
    while t < end:
        step = min(DAY, end - t)
        now = facts(zone, t + step)
        if now != previous:
            low, high = t, t + step  # facts(low) == previous, facts(high) != previous
            while high - low > 1:
                middle = (low + high) // 2
                if facts(zone, middle) == previous:
                    low = middle
                else:
                    high = middle
            yield low, high
            previous = facts(zone, high)
            t = high
            continue
        t += step


def main(names):
    for name in names:
        zone = ZoneInfo(name)
        for pair in changes(zone, START, END):
            for instant in pair:
                total, dst = facts(zone, instant)
                print(name, instant, total, dst)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
