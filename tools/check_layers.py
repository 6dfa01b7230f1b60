#!/usr/bin/env python3
"""Fails when a source folder includes a folder above it in the layer order, or when its layer
names a platform back end from outside it.

Usage: tools/check_layers.py ROOT LAYER... [--backend=FOLDER...]
           (lowest layer first; "gui+draw+raster" is one layer whose folders may include each
           other; a back end such as gui/x11 may be included only by its own files and by layers
           above its own, so the core of its layer reaches it through an interface)
       tools/check_layers.py --self-test    (plants upward and back-end includes in a temporary tree)

Every `#include "folder/..."` of every file below the listed folders is read; an include of a
folder in a higher layer, or of a back end from elsewhere in its layer, is reported with its file
and line, and the exit status is 1.
"""
import os
import re
import sys
import tempfile

from source_check import report, write_file

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCE_SUFFIXES = (".h", ".hpp", ".inl", ".c", ".cc", ".cpp")


def backend_of(relative, backends):
    for backend in backends:
        if relative == backend or relative.startswith(backend + "/"):
            return backend
    return None


def violations(root, layers, backends=()):
    rank = {}
    for i, layer in enumerate(layers):
        for folder in layer.split("+"):
            rank[folder] = i
    found = []
    for folder, own in sorted(rank.items()):
        top = os.path.join(root, folder)
        for base, _, names in sorted(os.walk(top)):
            for name in sorted(names):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.join(base, name)
                relative = os.path.relpath(path, root).replace(os.sep, "/")
                home = backend_of(relative, backends)
                with open(path, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        target = m.group(1).split("/")[0]
                        if rank.get(target, -1) > own:
                            found.append("%s:%d: %s/ includes \"%s\" of a higher layer"
                                         % (relative, number, folder, m.group(1)))
                            continue
                        named = backend_of(m.group(1), backends)
                        if named and named != home and rank.get(target, -1) == own:
                            found.append("%s:%d: names the back end %s/ from outside it"
                                         % (relative, number, named))
    return found


def self_test():
    layers = ["core", "io", "gui+draw+raster", "installer"]
    with tempfile.TemporaryDirectory() as root:
        def write(path, text):
            write_file(root, path, text)
        write("core/A.h", '#include "core/B.h"\n#include <vector>\n')
        write("io/C.h", '#include "core/A.h"\n')
        write("gui/D.h", '#include "draw/E.h"\n#include "raster/F.h"\n')
        write("draw/E.h", '#include "gui/D.h"\n')
        write("raster/F.h", '#include "io/C.h"\n')
        write("installer/G.cpp", '#include "gui/D.h"\n')
        write("gui/x11/J.cpp", '#include "gui/D.h"\n#include "gui/x11/K.h"\n')
        write("installer/L.cpp", '#include "gui/x11/K.h"\n')
        backends = ["gui/x11", "gui/headless"]
        clean = violations(root, layers, backends)
        if clean:
            sys.exit("a clean tree was rejected: %s" % clean)
        write("io/sub/H.cpp", '// planted\n#include "installer/G.h"\n')
        write("core/I.h", '  #  include "raster/F.h"\n')
        write("draw/M.cpp", '#include "gui/x11/K.h"\n')
        write("gui/headless/N.cpp", '#include "gui/x11/K.h"\n')
        planted = violations(root, layers, backends)
        expected = ['core/I.h:1: core/ includes "raster/F.h" of a higher layer',
                    'draw/M.cpp:1: names the back end gui/x11/ from outside it',
                    'gui/headless/N.cpp:1: names the back end gui/x11/ from outside it',
                    'io/sub/H.cpp:2: io/ includes "installer/G.h" of a higher layer']
        if planted != expected:
            sys.exit("planted upward includes not reported as expected: %s" % planted)
    print("layer check: clean tree passes, planted upward and back-end includes fail")


def main():
    if sys.argv[1:] == ["--self-test"]:
        self_test()
        return
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    args = sys.argv[2:]
    backends = [a[len("--backend="):] for a in args if a.startswith("--backend=")]
    layers = [a for a in args if not a.startswith("--backend=")]
    found = violations(sys.argv[1], layers, backends)
    report(found)


if __name__ == "__main__":
    main()
