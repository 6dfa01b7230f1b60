#!/usr/bin/env python3
"""Writes the seed inputs of the LargeResourceLibrary and MultiFileIndex fuzz targets into
tools/fuzz/seeds/<target>/. Run from the repository top; the seeds are committed.

No drift check runs this in CI: the seeds are only where the fuzzer starts, not a table the code
reads, and the compressed seeds may differ byte for byte between zlib and bzip2 versions."""
import bz2
import hashlib
import os
import struct
import zlib

TOP = os.path.join(os.path.dirname(os.path.abspath(__file__)), "seeds")


def put(target, name, data):
    folder = os.path.join(TOP, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def compress(data, flags):
    return bz2.compress(data, 9) if flags & 4 else zlib.compress(data, 9)


def archive(flags, files):
    data = b""
    entries = []
    for i, content in enumerate(files):
        stored = compress(content, flags) if flags & 1 else content
        entries.append('<file name="%d" filestart="%d" filesize="%d"/>' % (i, len(data), len(content)))
        data += stored
    text = ('<?xml version="1.0" encoding="utf-8"?>\n<payload><dir>%s</dir></payload>\n' % "".join(entries)).encode()
    header = compress(text, flags) if flags & 2 else text
    return data + header + hashlib.md5(text).digest() + struct.pack("<QI", len(header), flags), data, text


files = [b"", b"x", b"hello payload\n" * 20, bytes(range(256))]
for flags in (0, 1, 2, 3, 5, 7):
    whole, data, text = archive(flags, files)
    put("LargeResourceLibrary", "raw-%d" % flags, b"\x00" + whole)
    # The harness builds the trailer (and compresses the header) for odd first bytes.
    put("LargeResourceLibrary", "parts-%d" % flags, b"\x01" + bytes([flags]) + struct.pack("<H", len(data)) + data + text)

parts = [b"1" * 100, b"2" * 100, b"3" * 50]
names = ["setup1.cab", "../setup2.cab", "sub/setup3.cab"]
rows = "".join('<File Name="%s" Size="%d" MD5="%s"/>\n' % (n, len(p), hashlib.md5(p).hexdigest().upper())
               for n, p in zip(names, parts))
put("MultiFileIndex", "index.multi", ('<?xml version="1.0" encoding="utf-8"?>\n<MultiFile PartSize="100">\n%s</MultiFile>\n' % rows).encode())
rows = rows.replace("../setup2.cab", "setup2.cab")
put("MultiFileIndex", "found.multi", ('<MultiFile PartSize="100">%s<other/></MultiFile>' % rows).encode())
