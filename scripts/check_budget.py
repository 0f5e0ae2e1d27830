#!/usr/bin/env python3
"""Reads the phase lines of scripts/test.sh and says which phase outgrew its
share of the test command's budget.

The budget is a cold run (an empty compiler cache) on 2 cores within 60
minutes, with the build folder within 8 GB at its largest (the disk of a
continuous-integration machine; a phase line's last figure is the largest the
folder was while the phase ran). A phase's processor time over 2 estimates its wall time on 2 cores
whatever the machine it ran on, so the check holds on any core count; a warm
run (builds served from the compiler cache) spends less than its shares. A
phase over its share is named with both figures, and so is an estimated
total over the whole budget; the check only reports, it fails nothing.

usage: check_budget.py PHASES_FILE
"""
import re
import sys

CORES = 2
BUDGET_MINUTES = 60
# Each phase's share of a cold run on 2 cores, in minutes: what it measured
# when the shares were set, with room to grow.
SHARES = {
    "install": 3,
    "default-build": 14,
    "default-tests": 4,
    "thread-build": 6,
    "thread-tests": 2,
    "address-build": 14,
    "address-tests": 14,
    "fuzz-runs": 3,
}
DISK_BUDGET_MB = 8 * 1024
LINE = re.compile(r"^phase (\S+)\s+(\d+) s\s+([\d.]+) cpu-s(?:\s+(\d+) MB)?$")


def main(argv):
    if len(argv) < 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    estimated = {}
    disk_peak = None
    with open(argv[1], encoding="utf-8") as f:
        for line in f:
            m = LINE.match(line.strip())
            if m:
                estimated[m.group(1)] = float(m.group(3)) / CORES / 60
                if m.group(4):
                    disk_peak = max(disk_peak or 0, int(m.group(4)))
    total = sum(estimated.values())
    for name, minutes in estimated.items():
        share = SHARES.get(name)
        if share is None:
            print(f"budget: phase {name} has no share in scripts/check_budget.py")
        elif minutes > share:
            print(f"budget: phase {name} grew: {minutes:.1f} min on {CORES} cores, over its share of {share} min")
    print(f"budget: about {total:.0f} of {BUDGET_MINUTES} minutes on {CORES} cores")
    if total > BUDGET_MINUTES:
        print("budget: the test command is over its budget: mend the cause in the phase that grew")
    if disk_peak is not None:
        print(f"budget: the build folder's disk peak {disk_peak / 1024:.1f} of {DISK_BUDGET_MB / 1024:.0f} GB")
        if disk_peak > DISK_BUDGET_MB:
            print("budget: the build folder outgrew its disk: see which tree grew (du -sh build/*)")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
