#!/usr/bin/env python3
"""The program sandbox goes when its program ends: normally, or by SIGINT, SIGTERM or SIGHUP.

Usage: check_cleanup.py <sandboxfixture>. The fixture prints its HOME, which lies in the sandbox
folder, and waits for its standard input to end. Each case fills HOME with nested folders and more
files than one directory read returns, ends the fixture and checks the whole folder is gone.
"""
import os
import signal
import subprocess
import sys

SIGNALS = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP)


def default_signals():
    # A shell without job control starts background commands with SIGINT ignored; the sandbox
    # keeps an ignored signal ignored, so the fixture gets the default actions here.
    for number in SIGNALS:
        signal.signal(number, signal.SIG_DFL)


def fill(home):
    deep = os.path.join(home, "a", "b", "c")
    os.makedirs(deep)
    for index in range(300):
        with open(os.path.join(home if index % 2 else deep, f"file{index:03d}"), "w") as out:
            out.write("x" * index)
    os.symlink("/", os.path.join(deep, "root"))


def run(fixture, ending):
    process = subprocess.Popen([fixture], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                               preexec_fn=default_signals)
    home = process.stdout.readline().decode().strip()
    folder = os.path.dirname(home)
    if not home or not os.path.isdir(home) or not os.path.basename(folder).startswith("program-sandbox-"):
        process.kill()
        return f"the fixture printed no sandbox HOME: {home!r}"
    fill(home)
    if ending is None:
        process.stdin.close()
    else:
        process.send_signal(ending)
    try:
        status = process.wait(timeout=30)
    except subprocess.TimeoutExpired:
        process.kill()
        return f"{ending!r}: the fixture did not end"
    expected = 0 if ending is None else -ending
    if status != expected:
        return f"{ending!r}: the fixture ended with {status}, expected {expected}"
    if os.path.lexists(folder):
        return f"{ending!r}: {folder} is still there"
    return ""


def main():
    failures = [text for text in (run(sys.argv[1], ending) for ending in (None,) + SIGNALS) if text]
    for text in failures:
        print(text)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
