#!/usr/bin/env python3
"""The program sandbox goes when its program ends: normally, or by SIGINT, SIGTERM or SIGHUP.

Usage: check_cleanup.py <sandboxfixture> [seconds]: seconds from the ending to the program's end at
most (default 12; a sanitizer's build allows more, as its sandbox gives its removal more time). The fixture fills its HOME, which lies in the sandbox
folder, as its arguments ask (tools/sandbox/sandboxfixture.cpp), prints HOME and waits for its
standard input to end. Each case runs it with a temporary folder of its own as TMPDIR, ends it and
checks that it ended within a few seconds as asked and that nothing is left in that folder but
what its standard error names. Run as root, the cases whose folders their owner may not write run
again as an unprivileged user, for whom those permissions hold.
"""
import concurrent.futures
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SIGNALS = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP)
# From the ending to the program's end, whatever its threads do: the sandbox gives them half a
# second to stop, a thread that goes on half a second to show it makes nothing more, and its
# removal 6 seconds (12 in a sanitizer's build); the rest is room for a busy machine.
ENDED_WITHIN = int(sys.argv[2]) if len(sys.argv) > 2 else 12
NOBODY = 65534

# Arguments of the fixture, how the case ends it (None: its standard input ends; ("removing", S):
# its standard input ends, and S comes once the removal at that normal end has started), whether
# it may leave behind what its other threads kept writing: a thread that blocks every signal goes
# on writing while the sandbox is removed.
CASES = [
    ([], None, False),
    ([], signal.SIGINT, False),
    ([], signal.SIGTERM, False),
    ([], signal.SIGHUP, False),
    (["writers=2"], signal.SIGTERM, False),
    (["writers=4"], signal.SIGINT, False),
    (["writers=8"], signal.SIGHUP, False),
    (["deep=200"], signal.SIGTERM, False),
    (["deep=200"], None, False),
    (["readonly"], signal.SIGINT, False),
    (["readonly"], None, False),
    (["blocked-writers=1", "writers=2"], signal.SIGTERM, True),
    # What the removal reports holds until the end: a thread that blocks every signal makes no
    # folder again while the program lingers after the removal.
    (["blocked-writers=1", "linger-after-removal"], signal.SIGTERM, True),
    # A signal during the normal end's removal lets it finish, then ends the program.
    (["pause-in-removal"], ("removing", signal.SIGTERM), False),
    (["pause-in-removal"], ("removing", signal.SIGINT), False),
]
UNPRIVILEGED_CASES = [
    (["readonly"], signal.SIGTERM, False),
    (["readonly"], None, False),
    (["deep=200", "writers=4"], signal.SIGHUP, False),
]


def fill(home):
    deep = os.path.join(home, "a", "b", "c")
    os.makedirs(deep)
    for index in range(300):
        with open(os.path.join(home if index % 2 else deep, f"file{index:03d}"), "w") as out:
            out.write("x" * index)
    os.symlink("/", os.path.join(deep, "root"))


def run(fixture, arguments, ending, may_leave, user=None):
    if ending is None:
        how = "end of input"
    elif isinstance(ending, tuple):
        how = f"{ending[1].name} during the removal"
    else:
        how = ending.name
    name = f"{' '.join(arguments) or 'filled'}, {how}"
    tmp = tempfile.mkdtemp(prefix="sandbox-check-")
    command = [fixture] + arguments
    if user is not None:
        name += ", unprivileged"
        os.chown(tmp, user, user)
        command = ["setpriv", f"--reuid={user}", f"--regid={user}", "--clear-groups"] + command
    try:
        return check(name, tmp, command, arguments, ending, may_leave)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


def check(name, tmp, command, arguments, ending, may_leave):
    process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, env=dict(os.environ, TMPDIR=tmp))
    home = process.stdout.readline().decode().strip()
    folder = os.path.dirname(home)
    if not home or not os.path.isdir(home) or os.path.dirname(folder) != tmp \
            or not os.path.basename(folder).startswith("program-sandbox-"):
        process.kill()
        process.wait()
        return f"{name}: the fixture printed no sandbox HOME: {home!r}"
    if [argument for argument in arguments if not argument.endswith("-removal")]:
        # The fixture fills its folders itself, the writers meanwhile.
        time.sleep(0.2)
    else:
        fill(home)
    started = time.monotonic()
    if ending is None:
        process.stdin.close()
    elif isinstance(ending, tuple):
        process.stdin.close()
        said = process.stdout.readline().decode().strip()
        if said != ending[0]:
            process.kill()
            process.wait()
            return f"{name}: the fixture said {said!r}, not {ending[0]!r}"
        ending = ending[1]
        process.send_signal(ending)
    else:
        process.send_signal(ending)
    try:
        status = process.wait(timeout=ENDED_WITHIN)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
        return f"{name}: the fixture had not ended {ENDED_WITHIN} s after"
    took = time.monotonic() - started
    stderr = process.stderr.read().decode(errors="replace")
    expected = 0 if ending is None else -ending
    if status != expected:
        return f"{name}: the fixture ended with {status}, expected {expected}; its standard error: {stderr!r}"
    left = sorted(os.path.join(tmp, entry) for entry in os.listdir(tmp))
    unnamed = [path for path in left if not (may_leave and path in stderr)]
    if unnamed:
        return f"{name}: ended after {took:.1f} s, left {unnamed}; its standard error: {stderr!r}"
    if not may_leave and stderr:
        return f"{name}: the fixture wrote to its standard error: {stderr!r}"
    return ""


def main():
    fixture = os.path.abspath(sys.argv[1])
    # A shell without job control starts background commands with SIGINT ignored; the sandbox
    # keeps an ignored signal ignored, so the fixture gets the default actions: a handler is the
    # default again in a started program.
    signal.signal(signal.SIGINT, signal.default_int_handler)
    for number in (signal.SIGTERM, signal.SIGHUP):
        signal.signal(number, signal.SIG_DFL)
    cases = [(fixture, *case) for case in CASES]
    # The unprivileged user may not reach the build folder (a clone below root's home): it runs a
    # copy of the fixture from a folder it may enter.
    shared = tempfile.mkdtemp(prefix="sandbox-fixture-")
    if os.geteuid() == 0:
        if shutil.which("setpriv"):
            os.chmod(shared, 0o755)
            copy = shutil.copy2(fixture, os.path.join(shared, os.path.basename(fixture)))
            cases += [(copy, *case, NOBODY) for case in UNPRIVILEGED_CASES]
        else:
            print("setpriv is missing: the unprivileged cases did not run")
    try:
        with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
            failures = [text for text in pool.map(lambda case: run(*case), cases) if text]
    finally:
        shutil.rmtree(shared, ignore_errors=True)
    for text in failures:
        print(text)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
