#!/usr/bin/env python3
"""Fails when a source makes an MString from the `c_str()` of another string.

Usage: tools/check_string_copies.py ROOT     (every source below ROOT, build and hidden folders left out)
       tools/check_string_copies.py --self-test

`MString(char const*)` keeps the pointer (a literal's text outlives the string), so
`MString(s.c_str())` points into s and dangles once s changes or goes. `MString(s)` copies. Reported
forms, outside comments and quoted texts: `MString(<expression>.c_str())`, the same with braces, a
declaration `MString [const] name(<expression>.c_str())` or `= <expression>.c_str();`, and `->c_str()`.
Each is printed with its file and line, and the exit status is 1.
"""
import os
import re
import sys
import tempfile

from source_check import report, write_file

SOURCE_SUFFIXES = (".h", ".hpp", ".inl", ".c", ".cc", ".cpp")
OPENING = re.compile(r'\bMString\b\s*(?:(?:const\s+)?[A-Za-z_]\w*\s*)?([({=])')
ENDS_WITH_C_STR = re.compile(r'(?:\.|->)\s*c_str\s*\(\s*\)\s*$', re.S)
CLOSING = {"(": ")", "{": "}"}


def blank_comments_and_quotes(text):
    """The text with comments and quoted texts turned to spaces; line breaks stay where they were."""
    out = []
    i, n = 0, len(text)

    def blank(piece):
        out.append("".join(c if c == "\n" else " " for c in piece))

    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            blank(text[i:j])
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            blank(text[i:j])
            i = j
        elif c == "R" and i + 1 < n and text[i + 1] == '"' and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            m = re.match(r'R"([^(\s]*)\(', text[i:])
            if not m:
                out.append(c)
                i += 1
                continue
            end = text.find(")" + m.group(1) + '"', i)
            j = n if end < 0 else end + len(m.group(1)) + 2
            blank(text[i:j])
            i = j
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            j = min(j + 1, n)
            blank(text[i:j])
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


def argument(code, start, opener):
    """The text from start up to the bracket that closes opener (or the ';' after '='), or None."""
    if opener == "=":
        end = code.find(";", start)
        return None if end < 0 else code[start:end]
    depth = 1
    for j in range(start, len(code)):
        if code[j] in "({[":
            depth += 1
        elif code[j] in ")}]":
            depth -= 1
            if depth == 0:
                return code[start:j] if code[j] == CLOSING[opener] else None
    return None


def findings_in(code):
    lines = []
    for m in OPENING.finditer(code):
        text = argument(code, m.end(), m.group(1))
        if text is not None and ENDS_WITH_C_STR.search(text):
            lines.append(code.count("\n", 0, m.start()) + 1)
    return lines


def violations(root):
    found = []
    for base, folders, names in os.walk(root):
        folders[:] = sorted(f for f in folders if not f.startswith(".") and not f.startswith("build"))
        for name in sorted(names):
            if not name.endswith(SOURCE_SUFFIXES):
                continue
            path = os.path.join(base, name)
            with open(path, encoding="utf-8", errors="replace") as f:
                code = blank_comments_and_quotes(f.read())
            relative = os.path.relpath(path, root).replace(os.sep, "/")
            for line in findings_in(code):
                found.append("%s:%d: MString made from c_str() keeps a pointer into the other string; "
                             "write MString(<string>)" % (relative, line))
    return found


def self_test():
    with tempfile.TemporaryDirectory() as root:
        def write(path, text):
            write_file(root, path, text)
        write("core/A.cpp", '// MString(s.c_str()) in a comment\n'
                            'MString a(std::string const& s) { return MString(s); }\n'
                            'char const* t = "MString(s.c_str())";\n'
                            'MString b = MString(const_cast<char*>(s.c_str()));\n'
                            'f(MString(s.c_str()).GetLength() > 0 ? s.c_str() : "");\n')
        write("build/B.cpp", 'MString(s.c_str());\n')
        write("core/C.cpp", 'auto x = MString(s.c_str()); /* MString(y.c_str()) */\n'
                            'MString const named{Path(1).c_str()};\n'
                            'MString other = p->c_str();\n'
                            'g(MString(("a" + s).c_str()),\n'
                            '  MString(\n    s . c_str ( )));\n')
        planted = violations(root)
        expected = ["core/A.cpp:5", "core/C.cpp:1", "core/C.cpp:2", "core/C.cpp:3", "core/C.cpp:4",
                    "core/C.cpp:5"]
        if [v.split(": ")[0] for v in planted] != expected:
            sys.exit("planted c_str() strings not reported as expected: %s" % planted)
    print("string copy check: copies pass, planted c_str() strings fail")


def main():
    if sys.argv[1:] == ["--self-test"]:
        self_test()
        return
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    found = violations(sys.argv[1])
    report(found)


if __name__ == "__main__":
    main()
