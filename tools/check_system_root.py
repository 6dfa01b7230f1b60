#!/usr/bin/env python3
"""Fails when a program of a test build can reach the machine's own system folders.

Usage: tools/check_system_root.py BUILD_FOLDER [--except=NAME...]  (exit 1 when a program has one)
       tools/check_system_root.py --must-flag PROGRAM   (exit 1 unless the program is flagged: run
                                                         on the shipped program, it shows that the
                                                         check sees one)

A program has the fixed system folders ("/Library/...", "/Applications", ...) when nm lists
MFile::SystemPath::Get. In a test build each such program must carry the file layer's test seam
(MSetSystemPathRootForTests): there a fixed folder asked for before the root is moved ends the
program (io/MSystemPath.cpp), and the tools set it before main (tools/sandbox). The programs named
by --except (the installer, which runs only inside the end-to-end harness's private root) and
nested build folders are left out.
"""
import os
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

GET = "MFile::SystemPath::Get("
MOVED = "MSetSystemPathRootForTests("


def is_program(path):
    if not os.path.isfile(path) or os.path.islink(path) or not os.access(path, os.X_OK):
        return False
    if path.endswith(".so") or ".so." in os.path.basename(path):
        return False
    with open(path, "rb") as f:
        return f.read(4) == b"\x7fELF"


def unmoved(program):
    """True when the program has the system folders and no moved root."""
    listing = subprocess.run(["nm", "-C", "--defined-only", program], check=True, capture_output=True,
                             text=True).stdout
    return GET in listing and MOVED not in listing


def main():
    args = sys.argv[1:]
    if args[:1] == ["--must-flag"] and len(args) == 2:
        if not unmoved(args[1]):
            print("%s: not flagged; the check would miss a program that reaches the machine's folders" % args[1])
            sys.exit(1)
        print("%s: flagged, as a program without the moved root should be" % args[1])
        return
    excepted = {a[len("--except="):] for a in args if a.startswith("--except=")}
    rest = [a for a in args if not a.startswith("--except=")]
    if len(rest) != 1:
        sys.exit(__doc__)
    programs = []
    for folder, dirs, files in os.walk(rest[0]):
        # A nested build folder (the fuzz build the tests make) is another build's, checked there.
        dirs[:] = [d for d in dirs if d != "CMakeFiles" and not os.path.exists(os.path.join(folder, d, "CMakeCache.txt"))]
        programs += [os.path.join(folder, f) for f in files if f not in excepted]
    programs = [p for p in programs if is_program(p)]
    with ThreadPoolExecutor(max_workers=4) as pool:
        flagged = [p for p, bad in zip(programs, pool.map(unmoved, programs)) if bad]
    for program in sorted(flagged):
        print("%s: has the system folders without the moved root of the test seams "
              "(link tools/sandbox, m_sandboxed)" % program)
    if flagged:
        sys.exit(1)
    print("%d programs checked" % len(programs))


if __name__ == "__main__":
    main()
