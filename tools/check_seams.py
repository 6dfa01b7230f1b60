#!/usr/bin/env python3
"""Fails when a shipped program carries a test seam.

Usage: tools/check_seams.py PROGRAM              (exit 1 when nm lists a seam symbol)
       tools/check_seams.py --must-find PROGRAM  (exit 1 unless it lists one: run on a test
                                                  suite, it shows that the check sees seams)

Seams are the setters named M...ForTests, the values of MTestSeam (core/MTestSeam.h) and the
kernels' replaceable CPUID source and cache lookup.
"""
import re
import subprocess
import sys

SEAM = re.compile(r"\bM\w*ForTests\b|\bMTestSeam<|\bmkSetCpuIdSource\b|\bmkSetKernelCacheSizeLookup\b")


def seams(program):
    listing = subprocess.run(["nm", "-C", program], check=True, capture_output=True, text=True).stdout
    return sorted({line.split(" ", 2)[-1] for line in listing.splitlines() if SEAM.search(line)})


def main():
    args = sys.argv[1:]
    must_find = args[:1] == ["--must-find"]
    if must_find:
        args = args[1:]
    if len(args) != 1:
        sys.exit(__doc__)
    found = seams(args[0])
    if must_find:
        if not found:
            sys.exit("%s: no test seam found; the check would miss one" % args[0])
        print("%s: %d seam symbols found, as a test build should have" % (args[0], len(found)))
        return
    for name in found:
        print("%s: test seam in a shipped program: %s" % (args[0], name))
    if found:
        sys.exit(1)


if __name__ == "__main__":
    main()
