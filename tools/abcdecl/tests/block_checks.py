"""The checks that the stored-block tests share: equal() counts one check
and records a failure with both values; report() prints the failures and
the tally and gives the exit status."""

failures = []
checks = 0


def equal(actual, expected, what):
    global checks
    checks += 1
    if actual != expected:
        failures.append("%s:\n    expected %r\n    actual   %r" % (what, expected, actual))


def report():
    for f in failures:
        print("FAIL " + f)
    print("%d passed, %d failed" % (checks - len(failures), len(failures)))
    return 1 if failures else 0
