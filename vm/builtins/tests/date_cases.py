#!/usr/bin/env python3
"""Prints Date's calendar fields as python's datetime and zoneinfo see them,
for the zones named after the seed, one case a line:

    F zone t year month day weekday hours minutes seconds ms offset
        the local fields of time value t (milliseconds since 1970), month
        0-11, weekday 0 for Sunday, offset = (UTC - local) in minutes;
    L zone year month day hours minutes seconds t
        the time value t of a local wall-clock reading (month 0-11); a
        reading that occurs twice is the earlier instant and one that never
        occurs is read with the offset before the change (fold=0).

The instants are random ones from 1900 to 2100 and those around every
offset change from 1970 to 2040; the readings are taken every quarter hour
across each change.
"""
import os
import random
import sys
from datetime import datetime, timedelta, timezone
from zoneinfo import ZoneInfo

# The change search of the platform's zone tests, shared (imported without
# leaving compiled files in the source tree).
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "platform",
                                "threads", "tests"))
from zone_transitions import changes  # noqa: E402

EPOCH = datetime(1970, 1, 1, tzinfo=timezone.utc)


def seconds(year):
    return int((datetime(year, 1, 1, tzinfo=timezone.utc) - EPOCH).total_seconds())


def fields_line(name, zone, ms):
    local = (EPOCH + timedelta(milliseconds=ms)).astimezone(zone)
    offset = -local.utcoffset().total_seconds() / 60
    weekday = (local.weekday() + 1) % 7
    print("F", name, ms, local.year, local.month - 1, local.day, weekday, local.hour, local.minute,
          local.second, local.microsecond // 1000, repr(offset))


def reading_line(name, zone, naive):
    aware = naive.replace(tzinfo=zone, fold=0)
    ms = int((aware - EPOCH) // timedelta(milliseconds=1))
    print("L", name, naive.year, naive.month - 1, naive.day, naive.hour, naive.minute, naive.second, ms)


def main(seed, names):
    rng = random.Random(seed)
    low, high = seconds(1900) * 1000, seconds(2100) * 1000
    for name in names:
        zone = ZoneInfo(name)
        for _ in range(400):
            fields_line(name, zone, rng.randrange(low, high))
        for _, change in changes(zone, seconds(1970), seconds(2040)):
            for delta in (-3600001, -1, 0, 1, 1799999, 3600000):
                fields_line(name, zone, change * 1000 + delta)
            before = (EPOCH + timedelta(seconds=change - 1)).astimezone(zone).replace(tzinfo=None)
            for quarter in range(-6, 7):
                reading_line(name, zone, before.replace(second=0) + timedelta(minutes=15 * quarter))
    return 0


if __name__ == "__main__":
    sys.exit(main(int(sys.argv[1]), sys.argv[2:]))
