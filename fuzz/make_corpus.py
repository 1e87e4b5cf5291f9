#!/usr/bin/python3
"""Writes the seed corpora of the fuzz targets (fuzz/corpus/<target>/) from the test
fixtures: tests/cli/*.csv, data/*.cal and tests/data/tools. Run from anywhere; the
seeds are small enough to commit."""
import os
import struct
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "fuzz", "corpus")


def read(*path):
    with open(os.path.join(ROOT, *path), "rb") as f:
        return f.read()


def body(data):
    """The file after its header line."""
    return data.split(b"\n", 1)[1] if b"\n" in data else b""


def cr(data):
    """The same bytes with lone CR line ends (CR LF and LF both become CR)."""
    return data.replace(b"\r\n", b"\n").replace(b"\n", b"\r")


def seeds(target, items):
    folder = os.path.join(OUT, target)
    os.makedirs(folder, exist_ok=True)
    for name in os.listdir(folder):
        os.remove(os.path.join(folder, name))
    for name, data in items:
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


stars = read("tests", "cli", "stars.csv")
johnson = read("tests", "cli", "johnson_stars.csv")
geneva = read("tests", "cli", "geneva_stars.csv")
tools = ("tests", "data", "tools")
visat = tools + ("brite", "visat")
cals = sorted(n for n in os.listdir(os.path.join(ROOT, "data")) if n.endswith(".cal"))

seeds("linereader",
      [("stars.csv", stars), ("johnson.csv", johnson), ("geneva.csv", geneva),
       ("killdouble.csv", read(*tools, "killdouble_in.csv")),
       ("killdouble-cr.csv", cr(read(*tools, "killdouble_in.csv")))]
      + [(n, b"\n".join(read("data", n).split(b"\n")[:12])) for n in cals[:3]])

cal = []
for n in cals:
    lines = read("data", n).split(b"\n")[:24]
    rows = [l for l in lines if l and not l.startswith(b"#")]
    x = float(rows[len(rows) // 2].split(b",")[1]) if rows else 0.0
    cal.append((n, bytes([2, 3]) + struct.pack("<f", x) + b"\n".join(lines)))
cal.append(("cr-" + cal[0][0], cal[0][1][:6] + cr(cal[0][1][6:])))
seeds("caltable", cal)

starlines = [l for l in body(stars).split(b"\n") if l.strip()]
# Settings byte 1: groups (bits 0-4), errors (5), input SPTyp (6), Teff recheck (7).
settings = [(0x3F, 0), (0x01, 0), (0xDF, 3), (0x7F, 4), (0x22, 1), (0x1E, 2)]
strom = [("all-%02x-%02x" % s, bytes(s) + body(stars)) for s in settings[:2]]
for i, line in enumerate(starlines):
    s = settings[i % len(settings)]
    strom.append(("star%02d" % i, bytes(s) + line + b"\n"))
seeds("stromgren", strom)

seeds("johnson", [("bessel", bytes([0]) + body(johnson)), ("ramirez", bytes([1]) + body(johnson)),
                  ("ramirez-giant", bytes([3]) + body(johnson))])
seeds("geneva", [("stars", body(geneva))]
      + [("star%02d" % i, l + b"\n") for i, l in enumerate(body(geneva).split(b"\n")) if l.strip()])
# Each tool also gets its seed with lone CR line ends.
killdoublein = read(*tools, "killdouble_in.csv")
seeds("killdouble", [("killdouble_in.csv", killdoublein), ("killdouble_in-cr.csv", cr(killdoublein))])
lists = read(*tools, "koordinaten.csv") + b"\0" + read(*tools, "farben.csv")
seeds("zusammen", [("lists", lists), ("lists-cr", cr(lists))])
hd = (read(*visat, "BRITE_HD.csv") + b"\0a\nb\n\0" + read(*visat, "hipparcos.csv") + b"\0"
      + read(*visat, "tycho.csv") + b"\0")
seeds("britehd", [("lists", bytes([1]) + hd), ("lists-cr", bytes([1]) + cr(hd))])
simbadtemp = read(*tools, "simbad_temp.csv")
seeds("britesimbad", [("temp.csv", simbadtemp), ("temp-cr.csv", cr(simbadtemp))])
print("seeds written to", OUT, file=sys.stderr)
