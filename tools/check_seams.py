#!/usr/bin/env python3
"""Fails when a shipped program carries a test seam or other code of the tests.

Usage: tools/check_seams.py [--absent=REGEX...] PROGRAM              (exit 1 when nm lists one)
       tools/check_seams.py --must-find PROGRAM  (exit 1 unless it lists a seam: run on a test
                                                  suite, it shows that the check sees seams)
       tools/check_seams.py --must-find --absent=REGEX... PROGRAM  (exit 1 unless each pattern
                                                  matches: run on a test build of a program)

Seams are the setters named M...ForTests, the values of MTestSeam (core/MTestSeam.h) and the
kernels' replaceable CPUID source and cache lookup. Each --absent adds a pattern of symbols that
must be absent as well (test-only code such as the window script player).
"""
import re
import subprocess
import sys

SEAM = r"\bM\w*ForTests\b|\bMTestSeam<|\bmkSetCpuIdSource\b|\bmkSetKernelCacheSizeLookup\b"


def symbols(program):
    listing = subprocess.run(["nm", "-C", program], check=True, capture_output=True, text=True).stdout
    return sorted({line.split(" ", 2)[-1] for line in listing.splitlines()})


def main():
    args = sys.argv[1:]
    must_find = "--must-find" in args
    absent = [a[len("--absent="):] for a in args if a.startswith("--absent=")]
    patterns = [SEAM] + absent
    rest = [a for a in args if a != "--must-find" and not a.startswith("--absent=")]
    if len(rest) != 1:
        sys.exit(__doc__)
    program = rest[0]
    names = symbols(program)
    found = {p: [n for n in names if re.search(p, n)] for p in patterns}
    if must_find:
        missing = [p for p in (absent or [SEAM]) if not found[p]]
        for p in missing:
            print("%s: no symbol matches %s; the check would miss one" % (program, p))
        if missing:
            sys.exit(1)
        print("%s: every pattern matches symbols, as a test build should" % program)
        return
    hits = sorted({n for p in patterns for n in found[p]})
    for name in hits:
        print("%s: test code in a shipped program: %s" % (program, name))
    if hits:
        sys.exit(1)


if __name__ == "__main__":
    main()
