"""The catalogue diagrams of result tables written again by astropy and STILTS.

A Strömgren run with all five calibration groups is written as CSV and as FITS, VOTable and
ECSV tables; astropy and STILTS (when installed) write the tables again in other layouts
(columns in reverse order, BINARY2 and BINARY VOTables, blank-delimited ECSV, tab-separated
and Starbase text). `quorvel-kest plot` must give each of them the captions of the CSV
result: the same stars drawn and the same stars left out for each reason.
"""
import shutil
import subprocess
import warnings

import numpy as np
import pytest
from astropy.table import Table

PLOTS = ("kiel", "cmd", "ebv", "feh")


def caption(qk, plot, result, picture):
    p = qk("plot", plot, result, picture, check=False)
    if "built without Qt" in p.stderr:
        pytest.skip("quorvel-kest was built without Qt: plot cannot draw")
    assert p.returncode == 0, p.stderr
    # "<file>: <caption>"
    return p.stderr.strip().split(": ", 1)[1]


@pytest.fixture(scope="module")
def results(qk, fixtures, tmp_path_factory):
    folder = tmp_path_factory.mktemp("plottables")
    for suffix in ("csv", "fits", "vot", "ecsv"):
        qk("stromgren", fixtures / "stars.csv", folder / f"out.{suffix}",
           "--calibrations", "castelli,moon,balona,ribas,uvbybeta", "--threads", "1")
    return folder


def rewritten(folder):
    """The tables written again, by name."""
    made = []
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        for source in ("out.fits", "out.vot", "out.ecsv"):
            t = Table.read(folder / source)
            # Only the columns matter here; the settings stay behind.
            t.meta.clear()
            # A VOTable's texts of any length come as objects, which FITS cannot hold.
            for c in t.colnames:
                if t[c].dtype.kind == "O":
                    t[c] = ["" if v is np.ma.masked else str(v) for v in t[c]]
            reverse = t[list(reversed(t.colnames))]
            stem = source.replace(".", "_")
            for name, table, kwargs in (
                    (f"{stem}_reversed.fits", reverse, {}),
                    (f"{stem}_binary2.vot", t, dict(format="votable", tabledata_format="binary2")),
                    (f"{stem}_binary.vot", reverse, dict(format="votable",
                                                         tabledata_format="binary")),
                    (f"{stem}_blanks.ecsv", reverse, dict(format="ascii.ecsv")),
                    (f"{stem}_commas.ecsv", t, dict(format="ascii.ecsv", delimiter=",")),
                    (f"{stem}_tab.tsv", reverse, dict(format="ascii.tab"))):
                table.write(folder / name, overwrite=True, **kwargs)
                made.append(name)
    stilts = shutil.which("stilts")
    if stilts:
        for source in ("out.fits", "out.vot"):
            stem = source.replace(".", "_")
            for name, ofmt in ((f"{stem}_stilts.fits", "fits"),
                               (f"{stem}_stilts_binary.vot", "votable-binary"),
                               (f"{stem}_stilts_binary2.vot", "votable-binary2"),
                               (f"{stem}_stilts.tst", "tst")):
                subprocess.run([stilts, "tpipe", f"in={folder / source}",
                                f"out={folder / name}", f"ofmt={ofmt}"],
                               check=True, capture_output=True)
                made.append(name)
    return made


def test_tables_written_again_give_the_diagrams_of_the_csv_result(qk, results):
    expected = {p: caption(qk, p, results / "out.csv", results / f"csv_{p}.svg") for p in PLOTS}
    assert expected["kiel"].startswith("Kiel diagram: 7 stars (28 points)"), expected["kiel"]
    names = ["out.fits", "out.vot", "out.ecsv"] + rewritten(results)
    if not shutil.which("stilts"):
        print("stilts is not installed: the STILTS layouts are not checked")
    for name in names:
        for p in PLOTS:
            got = caption(qk, p, results / name, results / f"{name}_{p}.svg")
            assert got == expected[p], f"{name} {p}"
