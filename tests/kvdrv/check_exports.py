#!/usr/bin/env python3
"""Reads back the worlds and pages that the kvdrv test left in its output folder: every world
through an outside VRML reader (tovrmlx3d, which must say nothing on its standard error), then
our own structural checks (balanced brackets, indices inside their lists, unique valid DEF
names); every page through Python's XML parser."""
import glob
import os
import re
import subprocess
import sys
import xml.etree.ElementTree as ET

IDENT = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*$")


def tokens(text):
    """Words and brackets outside strings and comments."""
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if c == "#":
            while i < n and text[i] != "\n":
                i += 1
        elif c == '"':
            i += 1
            while i < n and text[i] != '"':
                i += 2 if text[i] == "\\" else 1
            i += 1
            out.append('""')
        elif c in "[]{}":
            out.append(c)
            i += 1
        elif c.isspace() or c == ",":
            i += 1
        else:
            j = i
            while j < n and not text[j].isspace() and text[j] not in '[]{},"#':
                j += 1
            out.append(text[i:j])
            i = j
    return out


def check_world(path):
    problems = []
    run = subprocess.run(["tovrmlx3d", path], capture_output=True, text=True, timeout=120)
    if run.stderr.strip():
        problems.append("reader: " + run.stderr.strip()[:500])
    with open(path, "rb") as f:
        raw = f.read()
    head = raw.split(b"\n", 1)[0]
    if head == b"#VRML V1.0 ascii" and any(b > 127 for b in raw):
        problems.append("non-ASCII byte in a VRML 1.0 world")
    raw.decode("utf-8")
    toks = tokens(raw.decode("utf-8", "replace"))
    depth = []
    for t in toks:
        if t in "[{":
            depth.append(t)
        elif t in "]}":
            if not depth or depth.pop() != ("[" if t == "]" else "{"):
                problems.append("unbalanced " + t)
                break
    if depth:
        problems.append("unclosed brackets")
    defs = set()
    counts = {}      # DEF name of a point list -> its length
    last = {}        # node kind -> length of the last point list of that kind
    i = 0
    while i < len(toks):
        t = toks[i]
        if t == "DEF":
            name = toks[i + 1]
            if not IDENT.match(name):
                problems.append("bad DEF name " + name)
            if name in defs:
                problems.append("DEF name twice " + name)
            defs.add(name)
        if t in ("Coordinate3", "Coordinate", "TextureCoordinate2", "TextureCoordinate") and toks[i + 1] == "{":
            j = i + 2
            assert toks[j] == "point" and toks[j + 1] == "["
            k = j + 2
            while toks[k] != "]":
                k += 1
            size = (k - j - 2) // (3 if t.startswith("Coordinate") else 2)
            kind = "coord" if t.startswith("Coordinate") else "tex"
            last[kind] = size
            if toks[i - 2] == "DEF":
                counts[toks[i - 1]] = (kind, size)
        if t == "USE":
            kind, size = counts.get(toks[i + 1], (None, 0))
            if kind:
                last[kind] = size
        if t in ("coordIndex", "texCoordIndex", "textureCoordIndex") and toks[i + 1] == "[":
            kind = "coord" if t == "coordIndex" else "tex"
            k = i + 2
            while toks[k] != "]":
                v = int(toks[k])
                if v < -1 or v >= last.get(kind, 0):
                    problems.append("%s %d outside its list of %d" % (t, v, last.get(kind, 0)))
                k += 1
        i += 1
    return problems


def main(folder):
    worlds = sorted(glob.glob(os.path.join(folder, "*.wrl")))
    pages = sorted(glob.glob(os.path.join(folder, "*.htm")))
    if not worlds or not pages:
        print("no exports in " + folder)
        return 1
    failed = 0
    for w in worlds:
        for p in check_world(w):
            print("%s: %s" % (os.path.basename(w), p))
            failed += 1
    for p in pages:
        try:
            ET.parse(p)
        except ET.ParseError as e:
            print("%s: %s" % (os.path.basename(p), e))
            failed += 1
    print("%d worlds, %d pages, %d problems" % (len(worlds), len(pages), failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
