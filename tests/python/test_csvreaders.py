"""The comma-separated result files as common CSV readers read them.

Every line of a result file has as many fields as its header line (each name followed by
a comma; the Strömgren lines end in one empty field more, which the header has too), so
pandas, astropy and STILTS put every value under its own name: V holds V, not e(V), and
a star that was not reduced (out of the input limits, an unreadable field, no [M/H]) or a
calibration group that does not apply to a region has empty columns, not shorter lines.
The fixtures hold comment lines, blank lines and quoted names with commas.
"""
import csv
import shutil
import subprocess

import numpy as np
import pytest
from astropy.table import Table

from tables import csvnumber, readresult, same, splitline

ALLGROUPS = ["--calibrations", "uvbybeta,ribas,balona,moon,castelli", "--errors"]
RUNS = [  # command, fixture, settings, columns whose values a default pandas read compares
    ("stromgren", "stars.csv", ALLGROUPS,
     ["V", "e(V)", "E(b-y)", "e(E(b-y))", "Napiwotzki1997 Teff", "Ribas 1997 Teff", "Castelli 1997 logg"]),
    ("stromgren", "stars.csv", [], ["V", "e(V)", "Mv", "Napiwotzki1997 Teff", "Napiwotzki1997 logg"]),
    ("johnson", "johnson_stars.csv", ["--calibration", "ramirez"],
     ["B", "V", "Ramirez 2005 Teff(B-V)", "Teff (combined)", "e(Teff combined)"]),
    ("johnson", "johnson_reddened.csv", ["--calibration", "bessell", "--ebv", "0.2"],
     ["B", "V", "Bessel 1998 Teff(B-V)", "logg", "Teff (combined)"]),
    ("geneva", "geneva_stars.csv", [], ["U", "V", "Teff", "e(Teff)", "Fe/H", "e(Fe/H)"]),
]
IDS = ["stromgren-all-groups", "stromgren-uvbybeta", "johnson-ramirez", "johnson-bessell-reddened",
       "geneva"]


@pytest.fixture(params=RUNS, ids=IDS)
def result(request, qk, fixtures, tmp_path):
    """A result file of the command line, its header names and rows (our own reading), and
    the columns to compare after a default pandas read."""
    command, fixture, settings, columns = request.param
    path = tmp_path / "result.csv"
    qk(command, fixtures / fixture, path, *settings)
    header, rows = readresult(path)
    return path, header, rows, columns


def number(text):
    """The value of a numeric field, or None for a text, an empty field or "NA"."""
    try:
        return float(text)
    except ValueError:
        return None


def samename(read, name, separator):
    """A reader's name of a column: the name, or a repeated name with its number."""
    return read == name or read.startswith(name + separator)


def test_every_line_has_the_fields_of_the_header(result):
    path, header, rows, _ = result
    with open(path, newline="") as f:
        text = f.read()
    assert text.endswith("\r\n") and "\n" not in text.replace("\r\n", "")
    lines = text.split("\r\n")[:-1]
    width = len(splitline(lines[0]))
    assert width > len(header), "each name is followed by a comma"
    assert len(rows) == len(lines) - 1
    for line in lines[1:]:
        fields = splitline(line)
        assert len(fields) == width, line
        # After the named columns only empty fields.
        assert all(f == "" for f in fields[len(header):]), line


def test_pandas_puts_every_value_under_its_name(result):
    pd = pytest.importorskip("pandas")
    path, header, rows, columns = result
    # As texts: every named column holds the field of its position, row by row.
    df = pd.read_csv(path, dtype=str, keep_default_na=False)
    assert isinstance(df.index, pd.RangeIndex), "no column became the index"
    assert len(df) == len(rows)
    for k, name in enumerate(header):
        assert samename(df.columns[k], name, "."), (k, df.columns[k], name)
        assert list(df.iloc[:, k]) == [r[k] for r in rows], name
    # The fields after the names are empty columns.
    for extra in df.columns[len(header):]:
        assert extra.startswith("Unnamed") and set(df[extra]) == {""}

    # As numbers, the way a user reads it: "NA" is NaN, V is V.
    df = pd.read_csv(path)
    for name in columns:
        k = header.index(name)
        want = [csvnumber(r[k]) for r in rows]
        got = [float(v) for v in df[name]]
        assert all(same(g, w) for g, w in zip(got, want)), (name, got, want)
    assert list(df["Name"]) == [r[0] for r in rows]
    assert df[df.columns[len(header):]].isna().all().all()


def test_astropy_reads_every_column_under_its_name(result):
    path, header, rows, _ = result
    t = Table.read(path, format="ascii.csv")
    assert len(t) == len(rows)
    assert len(t.colnames) == len(splitline(open(path, newline="").readline().rstrip("\r\n")))
    for k, name in enumerate(header):
        col = t[t.colnames[k]]
        assert samename(t.colnames[k], name, "_"), (k, t.colnames[k], name)
        for i, r in enumerate(rows):
            v = col[i]
            if np.ma.is_masked(v):
                assert r[k].strip() == "", (name, i)
            elif col.dtype.kind in "fi":
                assert same(float(v), csvnumber(r[k])), (name, i, v, r[k])
            else:
                assert str(v) == r[k].strip(), (name, i, v, r[k])
    for extra in t.colnames[len(header):]:
        assert all(np.ma.is_masked(v) for v in t[extra]), extra


@pytest.mark.skipif(shutil.which("stilts") is None, reason="STILTS not installed (Debian: stilts)")
def test_stilts_reads_every_column_under_its_name(result, tmp_path):
    path, header, rows, _ = result
    copy = tmp_path / "stilts.csv"
    p = subprocess.run(["stilts", "tcopy", f"in={path}", "ifmt=csv", f"out={copy}", "ofmt=csv"],
                       capture_output=True, text=True)
    assert p.returncode == 0, p.stderr
    with open(copy, newline="") as f:
        got = list(csv.reader(f))
    names, values = got[0], got[1:]
    assert names[: len(header)] == header, "not col1, col2, ..."
    assert len(values) == len(rows)
    for i, r in enumerate(rows):
        assert len(values[i]) == len(names)
        for k, name in enumerate(header):
            field, text = r[k].strip(), values[i][k]
            if number(field) is not None:
                # STILTS writes the number it read in its own notation.
                assert np.float32(text) == np.float32(field), (name, i, text, field)
            else:
                assert text == field, (name, i, text, field)
        assert all(v == "" for v in values[i][len(header):])
