"""The metadata of the result tables as their readers take it.

FITS results pass fitsverify and VOTable results astropy's validator without a warning;
every UCD is a valid one; astropy reads units from FITS, VOTable and ECSV without a
warning; the run's settings read back whole (astropy and STILTS) for every set of
calibrations; texts are NUL-padded in FITS, so a selection on a text selects the same
rows in every format; a name that is not ASCII keeps its characters; and the program
reads its own FITS, VOTable and TSV results as star tables.
"""
import io
import itertools
import shutil
import subprocess
import warnings
from xml.etree import ElementTree

import numpy as np
import pytest
from astropy.io import fits, votable
from astropy.io.votable.ucd import check_ucd
from astropy.table import Table, join

from tables import readresult

CALIBRATIONS = ["uvbybeta", "ribas", "balona", "moon", "castelli"]
RUNS = [
    ("stromgren", "stars.csv", ["--calibrations", ",".join(CALIBRATIONS), "--errors"]),
    ("johnson", "johnson_stars.csv", ["--calibration", "ramirez"]),
    ("johnson", "johnson_stars.csv", ["--calibration", "bessel"]),
    ("geneva", "geneva_stars.csv", []),
]
RUN_IDS = ["stromgren", "johnson-ramirez", "johnson-bessel", "geneva"]


def needs(tool):
    if shutil.which(tool) is None:
        pytest.skip(f"{tool} is not installed")


def quietread(path, **kwargs):
    """The table astropy reads, with the warnings it gave."""
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        t = Table.read(path, **kwargs)
    return t, [str(w.message) for w in caught]


@pytest.fixture(scope="module", params=RUNS, ids=RUN_IDS)
def results(request, qk, fixtures, tmp_path_factory):
    """The results of one run in every format (path of each by extension)."""
    command, fixture, settings = request.param
    folder = tmp_path_factory.mktemp(command)
    out = {}
    for ext in ("csv", "fits", "vot", "ecsv", "tsv"):
        out[ext] = folder / f"r.{ext}"
        qk(command, fixtures / fixture, out[ext], *settings)
    return out


def test_fits_results_pass_fitsverify(results):
    needs("fitsverify")
    p = subprocess.run(["fitsverify", str(results["fits"])], capture_output=True, text=True)
    assert "0 warning(s) and 0 error(s)" in p.stdout, p.stdout


def test_votable_results_pass_the_validator_and_every_ucd_is_valid(results):
    # parse with verify="exception" turns every warning into an error; validate writes
    # what it finds.
    table = votable.parse(str(results["vot"]), verify="exception").get_first_table()
    report = io.StringIO()
    assert votable.validate(str(results["vot"]), output=report, xmllint=False), report.getvalue()
    with fits.open(results["fits"]) as h:
        header = h[1].header
        fitsucds = [header.get(f"TUCD{k}") for k in range(1, header["TFIELDS"] + 1)]
    ecsvucds = [c.meta.get("ucd") for c in Table.read(results["ecsv"]).itercols()]
    for field, fitsucd, ecsvucd in zip(table.fields, fitsucds, ecsvucds):
        assert field.ucd, field.name
        assert check_ucd(field.ucd, check_controlled_vocabulary=True), (field.name, field.ucd)
        assert field.description, field.name
        assert fitsucd == field.ucd == ecsvucd, field.name


def test_units_reach_astropy_without_a_warning(results):
    tables = {}
    for ext in ("fits", "vot", "ecsv"):
        t, said = quietread(results[ext])
        assert said == [], (ext, said)
        tables[ext] = t
    names = tables["vot"].colnames
    assert tables["fits"].colnames == names == tables["ecsv"].colnames
    logs = [n for n in names if n.startswith(("logg", "e_logg"))]
    assert logs
    for n in logs:
        # log g is a logarithm of cm/s2 where the syntax has logarithms (CDS, astropy's).
        assert str(tables["vot"][n].unit) == "dex(cm / s2)", n
        assert str(tables["ecsv"][n].unit) == "dex(cm / s2)", n
        assert tables["fits"][n].unit is None, n
        # (the description says it where the unit cannot)
        assert "cm/s2" in tables["vot"][n].description or n.startswith("e_"), n
    for t in tables.values():
        assert str(t[names[1]].unit) == "mag"


def test_the_columns_keep_what_they_hold(results):
    t = Table.read(results["vot"])
    system = Table.read(results["ecsv"]).meta["system"]
    if system == "Johnson":
        for n in ("Teff_combined", "e_Teff_combined"):
            assert str(t[n].unit) == "K"
        assert "combined" in t["Teff_combined"].description
    if system == "Geneva":
        assert "[V-B]" in t["V"].description
        assert "Assumed" in t["MH_assumed"].description
        assert "Fe_H" not in t.colnames


@pytest.mark.parametrize("k", range(1, len(CALIBRATIONS) + 1))
def test_calibrations_read_back_whole(qk, fixtures, tmp_path, k):
    """Every set of calibrations, k at a time, through astropy and STILTS."""
    for subset in itertools.combinations(CALIBRATIONS, k):
        out = tmp_path / "r.fits"
        qk("stromgren", fixtures / "stars.csv", out, "--calibrations", ",".join(subset))
        want = Table.read(out).meta  # astropy, FITS
        ecsv = tmp_path / "r.ecsv"
        qk("stromgren", fixtures / "stars.csv", ecsv, "--calibrations", ",".join(subset))
        expected = Table.read(ecsv).meta["calibrations"]
        assert expected.count(",") == k - 1
        assert want["CALIBRAT"] == expected, subset
        if shutil.which("stilts"):
            back = tmp_path / "stilts.vot"
            subprocess.run(["stilts", "tpipe", f"in={out}", "ifmt=fits", f"out={back}",
                            "ofmt=votable"], check=True, capture_output=True)
            # (its PARAMs as XML: astropy cannot parse the array STILTS makes of COMMENT)
            params = {e.get("name"): e.get("value") for e in ElementTree.parse(back).iter()
                      if e.tag.endswith("PARAM")}
            assert params["CALIBRAT"] == expected, subset
            assert "CONTINUE" not in params


def test_a_text_selects_the_same_rows_in_every_format(qk, fixtures, tmp_path):
    header, rows = readresult(fixtures / "stars_all_errors.expected.csv")
    region = header.index("Region")
    args = ["--calibrations", ",".join(CALIBRATIONS), "--errors"]
    for ext in ("fits", "vot", "ecsv"):
        qk("stromgren", fixtures / "stars.csv", tmp_path / f"r.{ext}", *args)
    for want in sorted({r[region].strip() for r in rows} - {"NA"}):
        expected = [r[0].strip() for r in rows if r[region].strip() == want]
        for ext in ("fits", "vot", "ecsv"):
            t = Table.read(tmp_path / f"r.{ext}")
            assert list(t["Name"][t["Region"] == want]) == expected, (ext, want)
    # A join on the names matches every row.
    f, e = Table.read(tmp_path / "r.fits"), Table.read(tmp_path / "r.ecsv")
    assert len(join(f["Name", "V"], e["Name", "Mv"], keys="Name")) == len(rows)
    with fits.open(tmp_path / "r.fits") as h:
        names = h[1].data.field("Name")  # as stored: no blanks after the text
        raw = h[1].data.tobytes()
    assert not any(n.endswith(" ") for n in names)
    assert b"Vega\x00" in raw and b"Vega " not in raw
    if shutil.which("stilts"):
        # STILTS reads the texts up to their NUL padding.
        p = subprocess.run(["stilts", "tpipe", f"in={tmp_path / 'r.fits'}", "ofmt=csv",
                            "cmd=keepcols 'Name Region'"], check=True, capture_output=True,
                           text=True)
        got = [l.rsplit(",", 1) for l in p.stdout.splitlines()[1:]]
        assert [g[1] for g in got] == [r[region].strip() if r[region].strip() != "NA" else ""
                                       for r in rows]


def test_a_name_that_is_not_ascii_keeps_its_characters(qk, tmp_path):
    star = "9.100,0.010,0.520,0.005,0.420,0.005,0.300,0.007,2.540,0.005,K2V,0,0,2\n"
    names = ["\u03b1 Lyr", "Barnard's \u00e9toile", "plain"]
    path = tmp_path / "utf8.csv"
    path.write_text("Name,V,e(V),b-y,e(b-y),m1,e(m1),c1,e(c1),Hb,e(Hb),Spec. Type,"
                    "parallax,e(parallax),vsini\n" + "".join(f"{n},{star}" for n in names),
                    encoding="utf-8")
    for ext in ("fits", "vot", "ecsv", "tsv"):
        qk("stromgren", path, tmp_path / f"r.{ext}")
    vot = votable.parse(str(tmp_path / "r.vot"), verify="exception").get_first_table()
    field = {f.name: f for f in vot.fields}
    assert field["Name"].datatype == "unicodeChar"
    assert field["Region"].datatype == "char"
    for ext in ("fits", "vot", "ecsv"):
        assert list(Table.read(tmp_path / f"r.{ext}")["Name"]) == names, ext
    assert list(Table.read(tmp_path / "r.tsv", format="ascii.tab")["Name"]) == names
    with fits.open(tmp_path / "r.fits") as h:
        assert "Texts are UTF-8" in str(h[1].header["COMMENT"])
        assert "\u03b1 Lyr".encode() in h[1].data.tobytes()


@pytest.mark.parametrize("ext", ["fits", "vot", "tsv"])
def test_the_program_reads_its_own_results_as_star_tables(qk, fixtures, tmp_path, ext):
    # The result holds the input's photometry under names the star tables are read by; NUL
    # padding in FITS must read as the end of a text.
    qk("stromgren", fixtures / "stars.csv", tmp_path / f"r.{ext}", "--calibrations", "ribas")
    qk("stromgren", tmp_path / f"r.{ext}", tmp_path / "again.csv", "--calibrations", "ribas")
    qk("stromgren", fixtures / "stars.csv", tmp_path / "first.csv", "--calibrations", "ribas")
    header, again = readresult(tmp_path / "again.csv")
    _, first = readresult(tmp_path / "first.csv")
    assert [r[0] for r in again] == [r[0] for r in first]
    spectral = header.index("Spec. Type")
    assert [r[spectral] for r in again] == [r[spectral] for r in first]
    # Without the input's parallaxes the distances may differ; the photometry is the same.
    for k in range(1, 11):
        assert [r[k] for r in again] == [r[k] for r in first], header[k]
