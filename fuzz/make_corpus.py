#!/usr/bin/python3
"""Writes the seed corpora of the fuzz targets (fuzz/corpus/<target>/) from the test
fixtures: tests/cli/*.csv, data/*.cal and tests/data/tools. Run from anywhere; the
seeds are small enough to commit."""
import base64
import gzip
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


def fitscard(key, value):
    return (key.ljust(8) + "= " + value.rjust(20)).ljust(80).encode()


def fitstable(columns, rows):
    """A primary header and a binary table; columns: (name, form, values, tnull or None)
    with form one of E, D, B, I, J, K or nA, and optionally a TZERO text as a fifth item
    (the values are then the stored integers)."""
    def block(data, fill):
        return data + fill * (-len(data) % 2880)
    packs = {"E": ">f", "D": ">d", "B": ">B", "I": ">h", "J": ">i", "K": ">q"}
    width = sum(int(f[:-1]) if f.endswith("A") else struct.calcsize(packs[f])
                for _, f, *_ in columns)
    head = b"".join([fitscard("SIMPLE", "T"), fitscard("BITPIX", "8"), fitscard("NAXIS", "0"),
                     fitscard("EXTEND", "T"), b"END".ljust(80)])
    table = [fitscard("XTENSION", "'BINTABLE'"), fitscard("BITPIX", "8"),
             fitscard("NAXIS", "2"), fitscard("NAXIS1", str(width)),
             fitscard("NAXIS2", str(rows)), fitscard("PCOUNT", "0"), fitscard("GCOUNT", "1"),
             fitscard("TFIELDS", str(len(columns)))]
    for k, (name, form, _, tnull, *tzero) in enumerate(columns, 1):
        table += [fitscard("TTYPE%d" % k, "'%s'" % name.ljust(8)),
                  fitscard("TFORM%d" % k, "'%s'" % form.ljust(8))]
        if tnull is not None:
            table.append(fitscard("TNULL%d" % k, str(tnull)))
        if tzero:
            table.append(fitscard("TZERO%d" % k, tzero[0]))
    table.append(b"END".ljust(80))
    data = b""
    for r in range(rows):
        for _, form, values, *_ in columns:
            if form.endswith("A"):
                data += values[r].encode()[:int(form[:-1])].ljust(int(form[:-1]), b"\0")
            else:
                data += struct.pack(packs[form], values[r])
    return block(head, b" ") + block(b"".join(table), b" ") + block(data, b"\0")


def asciitable(columns, rows, image=None):
    """A primary header (with an image of `image` (BITPIX, axes) when given) and an ASCII
    table; columns: (name, form, texts) with form as TFORMn gives it (A10, F8.3, I5,
    E12.5) and texts the fields' characters."""
    def block(data, fill):
        return data + fill * (-len(data) % 2880)
    widths = [int(f[1:].split(".")[0]) for _, f, _ in columns]
    primary = [fitscard("SIMPLE", "T"), fitscard("BITPIX", str(image[0] if image else 8)),
               fitscard("NAXIS", str(len(image[1]) if image else 0))]
    for k, n in enumerate(image[1] if image else [], 1):
        primary.append(fitscard("NAXIS%d" % k, str(n)))
    primary += [fitscard("EXTEND", "T"), b"END".ljust(80)]
    pixels = b""
    if image:
        count = 1
        for n in image[1]:
            count *= n
        pixels = block(b"\0" * (count * abs(image[0]) // 8), b"\0")
    table = [fitscard("XTENSION", "'TABLE   '"), fitscard("BITPIX", "8"),
             fitscard("NAXIS", "2"), fitscard("NAXIS1", str(sum(widths) + len(widths) - 1)),
             fitscard("NAXIS2", str(rows)), fitscard("PCOUNT", "0"), fitscard("GCOUNT", "1"),
             fitscard("TFIELDS", str(len(columns)))]
    at = 1
    for k, (name, form, _) in enumerate(columns, 1):
        table += [fitscard("TTYPE%d" % k, "'%s'" % name.ljust(8)),
                  fitscard("TBCOL%d" % k, str(at)), fitscard("TFORM%d" % k, "'%s'" % form.ljust(8))]
        at += widths[k - 1] + 1
    table.append(b"END".ljust(80))
    data = b"".join(b" ".join(texts[r].encode().rjust(widths[k])[:widths[k]]
                              for k, (_, _, texts) in enumerate(columns)) for r in range(rows))
    return (block(b"".join(primary), b" ") + pixels + block(b"".join(table), b" ")
            + block(data, b" "))


nan = float("nan")
stromgrentable = fitstable(
    [("Star", "12A", ["HD 1", "alpha CMa, Sirius", "#3"], None),
     ("Vmag", "E", [5.65, 7.1, nan], None), ("b-y", "E", [0.123, 0.3, -0.05], None),
     ("m1", "D", [0.2, 0.15, 0.1], None), ("c1", "D", [0.9, 0.4, 1e-7], None),
     ("beta", "E", [2.72, nan, 2.9], None), ("SpType", "8A", ["A0V", "", "B9,5V"], None),
     ("vsini", "J", [120, -99, 15], -99), ("e_Vmag", "I", [1, -1, 3], -1),
     ("Plx", "K", [12, 0, -3], 0), ("e_b-y", "B", [4, 255, 0], 255)], 3)
genevatable = fitstable(
    [("Name", "8A", ["Vega", "K0III"], None), ("U", "E", [1.505, 1.9409], None),
     ("V", "E", [0.959, -0.4055], None), ("B1", "E", [0.9, 1.3883], None),
     ("B2", "D", [1.51, 1.0792], None), ("V1", "D", [1.662, 0.3631], None),
     ("G", "E", [2.168, 0.5786], None), ("E(B2-V1)", "E", [0.0, nan], None),
     ("[M/H]", "E", [0.0, -0.5], None)], 2)
johnsontable = fitstable(
    [("Name", "8A", ["HD 1", "HD 2"], None), ("Vmag", "E", [5.0, 6.5], None),
     ("B-V", "E", [0.65, 1.1], None), ("V-R", "E", [0.36, 0.6], None),
     ("V-I", "E", [0.7, nan], None), ("V-K", "D", [1.5, 2.6], None)], 2)
votable = (b'<?xml version="1.0"?>\n<VOTABLE version="1.4"><RESOURCE><TABLE>'
           b'<FIELD name="Name" datatype="char" arraysize="*"/>'
           b'<FIELD name="Vmag" datatype="float"/><FIELD name="b-y" datatype="double"/>'
           b'<FIELD name="m1" datatype="float"/><FIELD name="c1" datatype="float"/>'
           b'<FIELD name="beta" datatype="float"><VALUES null="-9"/></FIELD>'
           b'<DATA><TABLEDATA><TR><TD>HD 1</TD><TD>5.65</TD><TD>0.123</TD><TD>0.2</TD>'
           b'<TD>0.9</TD><TD>2.72</TD></TR><TR><TD>HD 2</TD><TD>7.1</TD><TD></TD>'
           b'<TD>0.15</TD><TD>0.4</TD><TD>-9</TD></TR></TABLEDATA></DATA>'
           b'</TABLE></RESOURCE></VOTABLE>\n')
tsv = b"Name\tVmag\tb-y\tm1\tc1\tHbeta\n\t\tmag\tmag\tmag\tmag\nHD 1\t5.65\t0.123\t0.2\t0.9\t2.72\n"
ecsv = (b"# %ECSV 1.0\n# ---\n# datatype:\n# - {name: Name, datatype: string}\n"
        b"# - {name: V, datatype: float64}\n# - {name: b-y, datatype: float64}\n"
        b"# - {name: m1, datatype: float64}\n# - {name: c1, datatype: float64}\n"
        b"Name V b-y m1 c1\n\"HD 1\" 5.65 0.123 0.2 0.9\n")
ecsvtabs = b"# %ECSV 1.0\n# ---\n# delimiter: \"\\t\"\nName\tV\tb-y\tm1\tc1\nHD 1\t5.65\t0.123\t0.2\t0.9\n"
# Unsigned 64-bit integers (TZERO 2^63) and names with quotes and commas.
unsignedtable = fitstable(
    [("Name", "16A", ['alpha "CMa", Sirius', '"Vega"'], None),
     ("Vmag", "E", [5.0, 0.03], None), ("b-y", "E", [0.25, 0.0], None),
     ("m1", "E", [0.2, 0.16], None), ("c1", "E", [0.9, 1.09], None),
     ("vsini", "K", [-2**63, 2**63 - 1], -2**63 + 1, "9223372036854775808"),
     ("Plx", "K", [2**62, -5], None, "1000")], 2)


def binaryvot(fields, records, tag=b"BINARY"):
    """A VOTable of the given FIELD elements whose data is the base64 stream of records."""
    return (b'<?xml version="1.0"?>\n<VOTABLE version="1.4"><RESOURCE><TABLE>' + fields
            + b"<DATA><" + tag + b'><STREAM encoding="base64">' + base64.b64encode(records)
            + b"</STREAM></" + tag + b"></DATA></TABLE></RESOURCE></VOTABLE>\n")


vfields = (b'<FIELD name="V" datatype="float"/><FIELD name="b-y" datatype="float"/>'
           b'<FIELD name="m1" datatype="float"/><FIELD name="c1" datatype="float"/>')
floats = struct.pack(">4f", 5.5, 0.25, 0.2, 0.9)
# A unicodeChar name of 2^63 + 1 elements, whose 2 bytes a count once wrapped to.
wrapped = binaryvot(b'<FIELD name="Name" datatype="unicodeChar" arraysize="9223372036854775809"/>'
                    + vfields, "HD".encode("utf-16-be") + floats)
binary2 = binaryvot(b'<FIELD name="Name" datatype="char" arraysize="*"/>'
                    b'<FIELD name="Sp" datatype="unicodeChar" arraysize="4"/>' + vfields
                    + b'<FIELD name="vsini" datatype="long"/>',
                    b"\x00" + struct.pack(">I", 6) + b"HD, 1\"" + "A0V\u00e9".encode("utf-16-be")
                    + floats + struct.pack(">q", 2**53 + 1)
                    + b"\x40" + struct.pack(">I", 2) + b"#2" + "B9".encode("utf-16-be") * 2
                    + floats + struct.pack(">q", -7), b"BINARY2")
asciicolumns = [("Name", "A10", ["HD 1", "alpha, CMa"]), ("Vmag", "F8.3", ["5.650", "-1.460"]),
                ("b-y", "E12.5", ["1.23000E-01", "4.00000E-03"]), ("m1", "F6.3", ["0.200", "0.157"]),
                ("c1", "D12.4", ["0.9000D+00", "1.0880D+00"]), ("vsini", "I5", ["120", "99999"])]
ascii = asciitable(asciicolumns, 2)
asciiafterimage = asciitable(asciicolumns, 2, image=(16, [10, 3]))
# Byte 0: system (bits 0-1: Strömgren, Johnson, Geneva), file name (bits 2-5, the names
# of fuzz/fuzz_tables.cpp: 0 table.fits, 1 table.vot, 2 table.tsv, 3 table.xml, 4
# table.ecsv, 5 table.fits.gz, 6 t.fits+1, 7 t(!x).fits, 8 stdin.fits, 9 " t.fits",
# 10 run[1]/t.vot, 11 ~/t.tsv, 12 t.fits[1][@x], 13 file:t.fits, 14 STDIN_t, 15 http:/h/t.fits).


def named(index, system=0):
    return bytes([system | index << 2])


seeds("tables", [("stromgren.fits", named(0) + stromgrentable),
                 ("johnson.fits", named(0, 1) + johnsontable),
                 ("geneva.fits", named(0, 2) + genevatable),
                 ("stromgren.vot", named(1) + votable),
                 ("stromgren.tsv", named(2) + tsv),
                 ("stromgren.ecsv", named(4) + ecsv),
                 ("stromgren-tabs.ecsv", named(4) + ecsvtabs),
                 ("stromgren.fits.gz", named(5) + gzip.compress(stromgrentable, mtime=0)),
                 ("unsigned.fits", named(0) + unsignedtable),
                 ("wrapped-unicodechar.vot", named(1) + wrapped),
                 ("binary2.vot", named(3) + binary2),
                 ("plus1.fits", named(6) + stromgrentable),
                 ("bang.fits", named(7) + stromgrentable),
                 ("stdin.fits", named(8) + johnsontable),
                 ("blank.fits", named(9) + genevatable),
                 ("brackets.vot", named(10) + votable),
                 ("home.tsv", named(11) + tsv),
                 ("filter.fits", named(12) + stromgrentable),
                 ("file.fits", named(13) + unsignedtable),
                 ("stdin-nameonly", named(14) + stromgrentable),
                 ("url.fits", named(15) + gzip.compress(genevatable, mtime=0)),
                 ("ascii.fits", named(0) + ascii),
                 ("image-then-ascii.fits", named(0) + asciiafterimage)])
print("seeds written to", OUT, file=sys.stderr)
