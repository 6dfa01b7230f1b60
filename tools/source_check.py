"""Steps shared by the checks of the source tree (check_layers.py, check_string_copies.py)."""
import os
import sys


def write_file(root, path, text):
    """Writes a planted file of a self-test below root, making its folders."""
    full = os.path.join(root, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w") as f:
        f.write(text)


def report(found):
    """Prints each finding; exit status 1 when there is any."""
    for line in found:
        print(line)
    if found:
        sys.exit(1)
