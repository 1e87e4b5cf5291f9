"""Star tables and result tables as astropy makes and reads them.

Inputs: FITS, VOTable (TABLEDATA, BINARY, BINARY2) and tab-separated tables written by
astropy, with their own column names and order, extra columns and nulls, reduce to
exactly the result of the equivalent comma-separated star file. Outputs: FITS, VOTable,
ECSV and tab-separated results read by astropy give the numbers of the CSV result, with
units, UCDs, nulls and the run's settings. Damaged tables give a clear error.
"""
import decimal
import math
import random

import numpy as np
import pytest
from astropy import units as u
from astropy.io import fits, votable
from astropy.table import MaskedColumn, Table

from tables import csvnumber, readresult, same

# --------------------------------------------------------------------------------------
# Input tables.

# Strömgren stars: name, V, e(V), (b-y), e(b-y), m1, e(m1), c1, e(c1), Hb, e(Hb), type,
# parallax, e(parallax), v sin i; None is a null.
STROMGREN = [
    ("Vega", 0.030, 0.010, 0.004, 0.005, 0.157, 0.005, 1.089, 0.007, 2.903, 0.005, "A0V", 130.23, 0.36, 22),
    ("B5 dwarf", 6.120, 0.010, -0.050, 0.005, 0.090, 0.005, 0.500, 0.007, 2.720, 0.005, "B5V", 0, 0, 150),
    ("A5 dwarf", 5.800, 0.010, 0.080, 0.005, 0.200, 0.005, 0.950, 0.007, 2.840, 0.005, "A5V", 0, 0, None),
    ("F5 dwarf", 7.400, None, 0.290, 0.005, 0.160, 0.005, 0.450, 0.007, 2.660, 0.005, "", 0, 0, 15),
    ("solar analogue", 8.200, 0.010, 0.410, 0.005, 0.220, 0.005, 0.350, 0.007, None, 0.005, "G2V", 0, 0, 2),
    ("K dwarf, cool", 9.100, 0.010, 0.520, 0.005, 0.420, 0.005, 0.300, 0.007, 2.540, 0.005, "K2V", 0, 0, 2),
    ("F5 supergiant", 6.000, 0.010, 0.320, 0.005, 0.100, 0.005, 1.300, 0.007, 2.640, 0.005, "F5Ib", 0, 0, 20),
    ("no m1", 6.000, 0.010, 0.320, 0.005, None, 0.005, 1.300, 0.007, 2.640, 0.005, "F5Ib", 0, 0, 20),
]
# Catalogue names of the fifteen quantities, and the dtype each column gets.
STROMGREN_NAMES = ["Star", "Vmag", "e_Vmag", "b-y", "e_b-y", "m1", "e_m1", "c1", "e_c1",
                   "beta", "e_beta", "SpType", "Plx", "e_Plx", "vsini"]
STROMGREN_TYPES = [str, np.float32, np.float32, np.float64, np.float32, np.float64, np.float32,
                   np.float32, np.float64, np.float32, np.float32, str, np.float64, np.float64,
                   np.int16]

JOHNSON = [  # name, B, V, R, I, J, H, K, [Fe/H]
    ("G2 dwarf", 5.65, 5.00, 4.637, 4.287, 3.802, 3.509, 3.436, 0.0),
    ("K2 dwarf", 9.884, 9.00, 8.518, 8.08, 7.395, 6.968, 6.87, -0.5),
    ("no R", 10.65, 10.00, None, 9.287, 8.802, 8.509, 8.436, 0.2),
    ("Smith, 12", 8.15, 7.50, 7.137, 6.787, 6.302, 6.009, 5.936, None),
]
GENEVA = [  # name, U, V, B1, B2, V1, G, E(B2-V1), [M/H]
    ("alpha CMa, Sirius", 1.409, 0.949, 0.888, 1.498, 1.656, 2.157, None, 0),
    ("alpha Lyr", 1.505, 0.959, 0.900, 1.510, 1.662, 2.168, 0, -0.5),
    ("F5 dwarf E=0.10", 1.4064, 0.4022, 1.0727, 1.3678, 1.0351, 1.3662, 0.10, 0),
    ("B5 dwarf", 0.7124, 1.1586, 0.8162, 1.6044, 1.8567, 2.3871, 0, 0),
    ("K giant", 1.9409, -0.4055, 1.3883, 1.0792, 0.3631, 0.5786, 0, 0),
]
GENEVA_NAMES = ["Name", "U-B", "V-B", "B1-B", "B2-B", "V1-B", "G-B", "E(B2-V1)", "[M/H]"]


def text(value):
    if value is None:
        return ""
    if isinstance(value, str):
        return f'"{value}"' if "," in value else value
    return repr(value)


def writecsv(path, rows, width):
    """The equivalent comma-separated star file (nulls are empty fields)."""
    with open(path, "w", newline="") as f:
        f.write("header\n")
        for r in rows:
            fields = [text(v) for v in r] + [""] * (width - len(r))
            f.write(",".join(fields) + "\n")


def table(rows, names, types, extra=True, order_seed=1):
    """An astropy table of the rows: own names, shuffled order, masked nulls, and two
    columns the program does not use."""
    cols = []
    for k, (name, dtype) in enumerate(zip(names, types)):
        values = [r[k] for r in rows]
        mask = [v is None for v in values]
        fill = "" if dtype is str else 0
        data = np.array([fill if v is None else v for v in values], dtype=dtype)
        cols.append(MaskedColumn(data, name=name, mask=mask) if any(mask) else MaskedColumn(data, name=name))
    if extra:
        cols.append(MaskedColumn(np.linspace(0, 359, len(rows)), name="RAJ2000", unit="deg"))
        cols.append(MaskedColumn(np.array(["note %d" % k for k in range(len(rows))]), name="Notes"))
    random.Random(order_seed).shuffle(cols)
    return Table(cols)


def writetable(t, path, kind):
    if kind == "fits":
        t.write(path, format="fits", overwrite=True)
    elif kind == "tsv":
        t.write(path, format="ascii.tab", overwrite=True)
    else:  # tabledata, binary, binary2
        vt = votable.from_table(t)
        for field in vt.get_first_table().fields:
            if field.datatype in ("short", "int", "long"):
                field.values.null = -99  # the null of a BINARY integer
        votable.writeto(vt, str(path), tabledata_format=kind)


INPUT_KINDS = [("fits", "cat.fits"), ("tabledata", "cat.vot"), ("binary", "cat.xml"),
               ("binary2", "cat.vot"), ("tsv", "cat.tsv")]


@pytest.mark.parametrize("kind,name", INPUT_KINDS)
def test_stromgren_tables_reduce_as_the_equivalent_star_file(qk, tmp_path, kind, name):
    writecsv(tmp_path / "cat.csv", STROMGREN, 15)
    writetable(table(STROMGREN, STROMGREN_NAMES, STROMGREN_TYPES), tmp_path / name, kind)
    settings = ["--calibrations", "uvbybeta,ribas,balona", "--errors"]
    qk("stromgren", tmp_path / "cat.csv", tmp_path / "fromcsv.csv", *settings)
    p = qk("stromgren", tmp_path / name, tmp_path / "fromtable.csv", *settings)
    assert (tmp_path / "fromtable.csv").read_bytes() == (tmp_path / "fromcsv.csv").read_bytes()
    # The mapping is said before the run.
    assert 'Hb <- column "beta"' in p.stderr
    assert 'e_Plx <- column "e_Plx"' in p.stderr
    assert p.stderr.index("Hb <- column") < p.stderr.index("Working...")


@pytest.mark.parametrize("kind,name", INPUT_KINDS)
def test_johnson_and_geneva_tables_reduce_as_the_equivalent_star_files(qk, tmp_path, kind, name):
    jnames = ["Name", "Bmag", "Vmag", "Rmag", "Imag", "Jmag", "Hmag", "Kmag", "[Fe/H]"]
    jtypes = [str] + [np.float64] * 7 + [np.float32]
    writecsv(tmp_path / "j.csv", [r[:8] + ("0",) + r[8:] for r in JOHNSON], 10)
    writetable(table(JOHNSON, jnames, jtypes), tmp_path / ("j" + name), kind)
    qk("johnson", tmp_path / "j.csv", tmp_path / "j1.csv", "--calibration", "ramirez")
    qk("johnson", tmp_path / ("j" + name), tmp_path / "j2.csv", "--calibration", "ramirez")
    assert (tmp_path / "j2.csv").read_bytes() == (tmp_path / "j1.csv").read_bytes()

    gtypes = [str] + [np.float32] * 6 + [np.float64, np.float32]
    writecsv(tmp_path / "g.csv", GENEVA, 15)
    writetable(table(GENEVA, GENEVA_NAMES, gtypes), tmp_path / ("g" + name), kind)
    qk("geneva", tmp_path / "g.csv", tmp_path / "g1.csv")
    qk("geneva", tmp_path / ("g" + name), tmp_path / "g2.csv")
    assert (tmp_path / "g2.csv").read_bytes() == (tmp_path / "g1.csv").read_bytes()


def test_johnson_magnitudes_from_v_and_colours(qk, tmp_path):
    # Hipparcos-like: V and B-V, V-I; the magnitudes are V plus or minus the colours.
    rows = [("HIP 1", 5.00, 0.65, 0.713), ("HIP 2", 9.00, 0.884, 0.92)]
    t = Table(rows=rows, names=["HIP", "Vmag", "B-V", "V-I"])
    t.write(tmp_path / "hip.fits")
    with open(tmp_path / "hip.csv", "w") as f:
        f.write("header\n")
        for name, v, bv, vi in rows:
            b = decimal.Decimal(repr(v)) + decimal.Decimal(repr(bv))
            i = decimal.Decimal(repr(v)) - decimal.Decimal(repr(vi))
            f.write(f"{name},{b},{v!r},,{i},,,,0,\n")
    qk("johnson", tmp_path / "hip.csv", tmp_path / "a.csv", "--calibration", "bessel")
    p = qk("johnson", tmp_path / "hip.fits", tmp_path / "b.csv", "--calibration", "bessel")
    assert (tmp_path / "b.csv").read_bytes() == (tmp_path / "a.csv").read_bytes()
    assert 'B <- "Vmag" + "B-V"' in p.stderr


def test_missing_quantity_is_named_and_columns_option_maps_it(qk, tmp_path):
    t = table(STROMGREN, STROMGREN_NAMES, STROMGREN_TYPES)
    t.rename_column("m1", "m1_strom")
    t.write(tmp_path / "cat.fits")
    p = qk("stromgren", tmp_path / "cat.fits", tmp_path / "out.csv", check=False)
    assert p.returncode == 1
    assert "no column for m1" in p.stderr and "m1_strom" in p.stderr
    assert str(tmp_path / "cat.fits") in p.stderr
    qk("stromgren", tmp_path / "cat.fits", tmp_path / "out.csv", "--columns", "m1=m1_strom")
    writecsv(tmp_path / "cat.csv", STROMGREN, 15)
    qk("stromgren", tmp_path / "cat.csv", tmp_path / "ref.csv")
    assert (tmp_path / "out.csv").read_bytes() == (tmp_path / "ref.csv").read_bytes()
    p = qk("stromgren", tmp_path / "cat.csv", tmp_path / "x.csv", "--columns", "m1=a", check=False)
    assert p.returncode == 2


def test_damaged_tables_are_clear_errors(qk, tmp_path):
    rows = STROMGREN * 300
    t = table(rows, STROMGREN_NAMES, STROMGREN_TYPES)
    t.write(tmp_path / "good.fits")
    writetable(t, tmp_path / "good.vot", "binary2")
    writetable(t, tmp_path / "good.xml", "tabledata")
    cases = []
    for good in ("good.fits", "good.vot", "good.xml"):
        data = (tmp_path / good).read_bytes()
        for fraction in (0.05, 0.5, 0.97):
            cut = tmp_path / f"cut{int(fraction * 100)}_{good}"
            cut.write_bytes(data[: int(len(data) * fraction)])
            cases.append(cut)
    notfits = tmp_path / "text.fits"
    notfits.write_text("SIMPLE  = this is not a FITS header\n" * 100)
    cases.append(notfits)
    for path in cases:
        p = qk("stromgren", path, tmp_path / "out.csv", check=False)
        assert p.returncode == 1, (path, p.stderr)
        assert str(path) in p.stderr, p.stderr


# --------------------------------------------------------------------------------------
# Result tables.

RUNS = [
    ("stromgren", "stars.csv", ["--calibrations", "uvbybeta,ribas,castelli", "--errors"]),
    ("johnson", "johnson_stars.csv", ["--calibration", "ramirez"]),
    ("geneva", "geneva_stars.csv", []),
]
TEXT_COLUMNS = {"Name", "Spec. Type", "Region", "Warnings"}


def cellvalue(column, i):
    v = column[i]
    if np.ma.is_masked(v):
        return None
    return v


@pytest.mark.parametrize("command,fixture,settings", RUNS)
@pytest.mark.parametrize("fmt,name", [("fits", "r.fits"), ("votable", "r.vot"), ("ecsv", "r.ecsv"),
                                      ("tsv", "r.tsv")])
def test_result_tables_hold_the_numbers_of_the_csv_result(qk, fixtures, tmp_path, command, fixture,
                                                          settings, fmt, name):
    qk(command, fixtures / fixture, tmp_path / "r.csv", *settings)
    qk(command, fixtures / fixture, tmp_path / name, *settings)  # chosen by the extension
    header, rows = readresult(tmp_path / "r.csv")
    t = Table.read(tmp_path / name, format="ascii.tab" if fmt == "tsv" else None)
    assert len(t) == len(rows)
    assert len(t.colnames) == len(header) + 1
    assert t.colnames[-1] == "WarningFlags"
    for k, csvname in enumerate(header):
        col = t[t.colnames[k]]
        for i, r in enumerate(rows):
            v = cellvalue(col, i)
            if csvname in TEXT_COLUMNS:
                got = "" if v is None else str(v).strip()
                want = r[k].strip()
                assert got == ("" if csvname == "Region" and want == "NA" else want), (csvname, i)
            else:
                got = math.nan if v is None else float(v)
                assert same(got, csvnumber(r[k])), (csvname, i, got, r[k])
    warnings = header.index("Warnings")
    for i, r in enumerate(rows):
        assert (int(t["WarningFlags"][i]) != 0) == (r[warnings].strip() != ""), i


def test_units_ucds_and_settings_reach_astropy(qk, fixtures, tmp_path):
    args = ["--calibrations", "ribas", "--errors"]
    qk("stromgren", fixtures / "stars.csv", tmp_path / "r.fits", *args)
    qk("stromgren", fixtures / "stars.csv", tmp_path / "r.xml", "--format", "votable", *args)
    qk("stromgren", fixtures / "stars.csv", tmp_path / "r.ecsv", *args)
    units = {"Teff_Ribas1997": "K", "Mass": "solMass", "Radius": "solRad", "r0": "pc",
             "Eby": "mag", "V": "mag"}
    for name in ("r.fits", "r.xml", "r.ecsv"):
        t = Table.read(tmp_path / name, format="votable" if name.endswith("xml") else None)
        for col, unit in units.items():
            # (a VOTable 1.3 unit is read in the CDS syntax: solMass is shown as Msun)
            assert t[col].unit == u.Unit(unit), (name, col)
    # VOTable: UCDs and PARAMs.
    vt = votable.parse(str(tmp_path / "r.xml")).get_first_table()
    ucds = {f.name: f.ucd for f in vt.fields}
    assert ucds["Teff_Ribas1997"] == "phys.temperature.effective"
    assert ucds["logg_Ribas1997"] == "phys.gravity"
    assert ucds["Fe_H"] == "phys.abund.Fe"
    assert ucds["Eby"] == "phot.color.excess"
    params = {p.name: p.value for p in vt.params}
    assert params["calibrations"] == "Ribas 1997"
    assert params["program"].startswith("Quorvel Kest")
    # FITS: NaN nulls in floating columns, settings and UCDs in the header.
    with fits.open(tmp_path / "r.fits") as h:
        hdr, data = h[1].header, h[1].data
        assert hdr["CALIBRAT"] == "Ribas 1997"
        assert hdr["ERRORS"] == "from five perturbed passes"
        assert hdr["EXTNAME"] == "RESULTS"
        k = data.columns.names.index("Teff_Ribas1997") + 1
        assert hdr[f"TUCD{k}"] == "phys.temperature.effective"
        assert hdr[f"TUNIT{k}"] == "K"
        assert np.isnan(data["e_Mv"]).any()  # "NA" is NaN
    # ECSV: settings in the meta.
    assert Table.read(tmp_path / "r.ecsv").meta["calibrations"] == "Ribas 1997"


def test_default_csv_is_unchanged_and_format_overrides_extension(qk, fixtures, tmp_path):
    expected = (fixtures / "stars_uvbybeta.expected.csv").read_bytes()
    qk("stromgren", fixtures / "stars.csv", tmp_path / "a.csv")
    assert (tmp_path / "a.csv").read_bytes() == expected
    qk("stromgren", fixtures / "stars.csv", tmp_path / "a.fits", "--format", "csv")
    assert (tmp_path / "a.fits").read_bytes() == expected
    p = qk("stromgren", fixtures / "stars.csv", tmp_path / "b.out", "--format", "xls", check=False)
    assert p.returncode == 2


@pytest.mark.parametrize("name", ["r.fits", "r.vot", "r.ecsv", "r.tsv"])
def test_quoted_star_names_keep_their_text_and_their_row(qk, tmp_path, name):
    # Names as a CSV writer quotes them: a doubled quote inside a quoted name is one quote.
    # Each row keeps its numbers in their columns (a doubled quote once shifted them).
    names = ['"a""b"', '"x ""y"", z"', 'p"q', '"Sirius, alpha CMa"']
    want = ['a"b', 'x "y", z', 'p"q', "Sirius, alpha CMa"]
    star = "{},9.100,0.010,0.520,0.005,0.420,0.005,0.300,0.007,2.540,0.005,K2V,0,0,2\n"
    path = tmp_path / "quoted.csv"
    path.write_text("Name,V,e(V),b-y,e(b-y),m1,e(m1),c1,e(c1),Hb,e(Hb),Spec. Type,"
                    "parallax,e(parallax),vsini\n" + "".join(star.format(n) for n in names))
    qk("stromgren", path, tmp_path / name, "--calibrations", "uvbybeta")
    t = Table.read(tmp_path / name, format="ascii.tab" if name.endswith(".tsv") else None)
    assert [str(v).strip() for v in t["Name"]] == want
    assert list(t["V"]) == [9.1] * 4
    assert list(t["e_V"]) == [0.01] * 4
