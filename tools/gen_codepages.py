#!/usr/bin/env python3
"""Generates io/MCodePageTables.cpp: the 28 built-in 8-bit code pages (names, aliases and the
characters of the bytes 0x80-0xFF).

The base mappings come from Python's codec tables; where our code pages deliberately keep an
older or narrower form of a standard, the overrides below win. Bytes a page leaves undefined
hold U+FFFD. The checks at the end pin rows that stored files rely on.

Usage: python3 tools/gen_codepages.py > io/MCodePageTables.cpp
       python3 tools/gen_codepages.py --check [path]   (exit 1 when the committed table, or the
                                                        file at path, differs)
"""
import io
import os
import sys

UNDEFINED = 0xFFFD

# (registered name, aliases, Python codec, overrides {byte: character})
PAGES = [
    ("KOI8-R", [], "koi8_r", {}),
    # The alias shares the KOI8-U table: 0xAE and 0xBE stay box-drawing characters.
    ("KOI8-U", ["KOI8-RU"], "koi8_u", {}),
    ("ISO-8859-2", ["latin2", "iso-ir-101"], "iso8859_2", {}),
    ("ISO-8859-3", ["latin3", "iso-ir-109"], "iso8859_3", {}),
    ("ISO-8859-4", ["latin4", "iso-ir-110"], "iso8859_4", {}),
    ("ISO-8859-5", ["cyrillic", "iso-ir-144"], "iso8859_5", {}),
    ("ISO-8859-6", ["ISO-8859-6-I", "ECMA-114", "ASMO-708", "arabic", "iso-ir-127"], "iso8859_6", {}),
    # The 1987 edition: no euro, drachma or ypogegrammeni.
    ("ISO-8859-7", ["ECMA-118", "greek", "iso-ir-126"], "iso8859_7",
     {0xA4: UNDEFINED, 0xA5: UNDEFINED, 0xAA: UNDEFINED}),
    # The 1988 edition: overline at 0xAF, no direction marks.
    ("ISO-8859-8", ["ISO 8859-8-I", "iso-ir-138", "hebrew"], "iso8859_8",
     {0xAF: 0x203E, 0xFD: UNDEFINED, 0xFE: UNDEFINED}),
    ("ISO-8859-9", ["iso-ir-148", "latin5"], "iso8859_9", {}),
    ("ISO-8859-10", ["iso-ir-157", "latin6", "ISO-8859-10:1992"], "iso8859_10", {}),
    ("ISO-8859-13", [], "iso8859_13", {}),
    ("ISO-8859-14", ["iso-ir-199", "latin8", "iso-celtic"], "iso8859_14", {}),
    ("ISO-8859-16", ["iso-ir-226", "latin10"], "iso8859_16", {}),
    ("IBM850", ["CP850"], "cp850", {}),
    ("IBM874", ["CP874"], "cp874", {}),
    ("IBM866", ["CP866"], "cp866", {}),
    ("windows-1250", ["CP1250"], "cp1250", {}),
    ("windows-1251", ["CP1251"], "cp1251", {}),
    # "ISO-8859-1" is deliberately an alias of the Windows table.
    ("windows-1252", ["CP1252", "ISO-8859-1"], "cp1252", {}),
    ("windows-1253", ["CP1253"], "cp1253", {}),
    ("windows-1254", ["CP1254"], "cp1254", {}),
    ("windows-1255", ["CP1255"], "cp1255", {}),
    ("windows-1256", ["CP1256"], "cp1256", {}),
    ("windows-1257", ["CP1257"], "cp1257", {}),
    ("windows-1258", ["CP1258"], "cp1258", {}),
    ("Apple Roman", [], "mac_roman", {}),
    # HP Roman-8 proper covers 0xA0-0xFE only.
    ("roman8", ["hp-roman8"], "hp_roman8",
     dict([(b, UNDEFINED) for b in range(0x80, 0xA0)] + [(0xFF, UNDEFINED)])),
]

# Rows that must hold whatever the codec library says.
CHECKS = [
    ("KOI8-R", 0x80, 0x2500), ("KOI8-R", 0xC1, 0x0430), ("KOI8-R", 0xFF, 0x042A),
    ("KOI8-U", 0xAE, 0x255D), ("KOI8-U", 0xBE, 0x256C), ("KOI8-U", 0xA4, 0x0454),
    ("KOI8-U", 0xAD, 0x0491),
    ("ISO-8859-2", 0x80, 0x0080), ("ISO-8859-2", 0xA1, 0x0104),
    ("ISO-8859-3", 0xA5, UNDEFINED),
    ("ISO-8859-6", 0xA1, UNDEFINED), ("ISO-8859-6", 0xAC, 0x060C),
    ("ISO-8859-7", 0xA1, 0x2018), ("ISO-8859-7", 0xA4, UNDEFINED), ("ISO-8859-7", 0xA5, UNDEFINED),
    ("ISO-8859-7", 0xAA, UNDEFINED), ("ISO-8859-7", 0xC1, 0x0391),
    ("ISO-8859-8", 0xAF, 0x203E), ("ISO-8859-8", 0xFD, UNDEFINED), ("ISO-8859-8", 0xFE, UNDEFINED),
    ("ISO-8859-8", 0xDF, 0x2017), ("ISO-8859-8", 0xE0, 0x05D0),
    ("ISO-8859-16", 0xA4, 0x20AC),
    ("IBM850", 0x80, 0x00C7), ("IBM866", 0x80, 0x0410),
    ("IBM874", 0x80, 0x20AC), ("IBM874", 0x85, 0x2026), ("IBM874", 0x81, UNDEFINED),
    ("windows-1252", 0x80, 0x20AC), ("windows-1252", 0x81, UNDEFINED),
    ("windows-1252", 0x8D, UNDEFINED), ("windows-1252", 0x8F, UNDEFINED),
    ("windows-1252", 0x90, UNDEFINED), ("windows-1252", 0x9D, UNDEFINED),
    ("windows-1252", 0xE9, 0x00E9),
    ("Apple Roman", 0xDB, 0x20AC), ("Apple Roman", 0xF0, 0xF8FF), ("Apple Roman", 0x80, 0x00C4),
    ("Apple Roman", 0xC6, 0x2206),
    ("roman8", 0x80, UNDEFINED), ("roman8", 0x9F, UNDEFINED), ("roman8", 0xFF, UNDEFINED),
    ("roman8", 0xA1, 0x00C0),
]


def build(codec, overrides):
    table = []
    for b in range(0x80, 0x100):
        if b in overrides:
            table.append(overrides[b])
            continue
        try:
            s = bytes([b]).decode(codec)
        except UnicodeDecodeError:
            table.append(UNDEFINED)
            continue
        if len(s) != 1 or ord(s) > 0xFFFF:
            sys.exit("%s: byte 0x%02X does not map to one BMP character" % (codec, b))
        table.append(ord(s))
    return table


def main():
    tables = {}
    for name, aliases, codec, overrides in PAGES:
        if len(aliases) > 5:
            sys.exit("%s: at most 5 aliases fit" % name)
        tables[name] = build(codec, overrides)
    if len(PAGES) != 28:
        sys.exit("expected 28 code pages")
    for name, byte, char in CHECKS:
        got = tables[name][byte - 0x80]
        if got != char:
            sys.exit("%s: byte 0x%02X gives U+%04X, expected U+%04X" % (name, byte, got, char))

    out = io.StringIO()
    out.write("// Generated by tools/gen_codepages.py; do not edit.\n")
    out.write("// clang-format off\n")
    out.write("#include \"io/MEncoding.h\"\n\n")
    out.write("constinit MEncoding::EncodingTable MEncoding::EncodingTables[MEncoding::TableCount] = {\n")
    for name, aliases, codec, overrides in PAGES:
        names = [name] + aliases
        names_text = ", ".join('"%s"' % n for n in names)
        names_text += ", nullptr" * (7 - len(names))
        out.write("    {{%s},\n     {" % names_text)
        table = tables[name]
        rows = []
        for i in range(0, 128, 8):
            rows.append(", ".join("0x%04X" % c for c in table[i:i + 8]))
        out.write(",\n      ".join(rows))
        out.write("}},\n")
    out.write("};\n\n")
    out.write("constinit MEncoding::TableCodec MEncoding::TableCodecs[MEncoding::TableCount] = {\n")
    for i in range(len(PAGES)):
        out.write("    TableCodec(&EncodingTables[%d]),\n" % i)
    out.write("};\n")

    text = out.getvalue()
    if "--check" in sys.argv[1:]:
        args = [a for a in sys.argv[1:] if a != "--check"]
        root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
        path = args[0] if args else os.path.join(root, "io", "MCodePageTables.cpp")
        with open(path) as f:
            if f.read() != text:
                sys.exit("%s is out of date; run tools/gen_codepages.py" % path)
        return
    sys.stdout.write(text)


if __name__ == "__main__":
    main()
