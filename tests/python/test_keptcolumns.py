"""The input's other columns in the result tables: every table output of a FITS, VOTable,
ECSV or tab-separated input carries the columns no quantity is read from (positions,
catalogue identifiers, notes) after its own, with their units, types and values as the
input gives them; --keep-columns chooses them; a name a result column has is prefixed;
the result columns and the CSV result stay as they are.
"""
import io
import shutil
import subprocess

import numpy as np
import pytest
from astropy.io import votable
from astropy.table import MaskedColumn, Table

from test_tables import STROMGREN, STROMGREN_NAMES, STROMGREN_TYPES, table

# The other columns of the input, in its order: a position in double and single precision,
# an identifier beyond 2^53 with a null, a text with a null, and a column named as a
# result column.
KEPT = ["RAJ2000", "DEJ2000", "source_id", "Notes", "Mv"]
KEPT_NAMES = ["RAJ2000", "DEJ2000", "source_id", "Notes", "in_Mv"]
INPUTS = ["fits", "tabledata", "binary2", "ecsv"]
OUTPUTS = ["fits", "vot", "ecsv"]


def starstable(rows=STROMGREN):
    t = table(rows, STROMGREN_NAMES, STROMGREN_TYPES, extra=False)
    n = len(t)
    t.add_column(MaskedColumn(np.linspace(0.123456789012, 359.5, n), name="RAJ2000", unit="deg",
                              meta={"ucd": "pos.eq.ra;meta.main"}))
    t.add_column(MaskedColumn(np.linspace(-89.5, 89.25, n).astype(np.float32), name="DEJ2000",
                              unit="deg"))
    ids = np.arange(n, dtype=np.int64) + 2**62 + 1
    t.add_column(MaskedColumn(ids, name="source_id", mask=np.arange(n) == 1))
    notes = np.array(["note %d" % k for k in range(n)])
    t.add_column(MaskedColumn(notes, name="Notes", mask=np.arange(n) == 2))
    t.add_column(MaskedColumn(np.full(n, 1.5), name="Mv", unit="mag"))
    return t


def writeinput(t, path, kind):
    if kind == "fits":
        t.write(path, format="fits", overwrite=True)
    elif kind == "ecsv":
        t.write(path, format="ascii.ecsv", overwrite=True)
    else:
        vt = votable.from_table(t)
        for field in vt.get_first_table().fields:
            if field.datatype in ("short", "int", "long"):
                field.values.null = -99
            if field.name == "RAJ2000":
                field.ucd = "pos.eq.ra;meta.main"
        votable.writeto(vt, str(path), tabledata_format=kind)


def equal(a, b):
    """Whether two columns hold the same values and the same nulls (a text without a value
    is an empty text, as in the result columns)."""
    if a.dtype.kind in "SUO" or b.dtype.kind in "SUO":
        texts = lambda c: ["" if m else str(v) for v, m in zip(np.ma.getdata(c),
                                                               np.ma.getmaskarray(c))]
        return texts(a) == texts(b)
    ma = np.ma.getmaskarray(a)
    mb = np.ma.getmaskarray(b)
    if a.dtype.kind in "fc":
        ma = ma | np.isnan(np.ma.getdata(a))
    if b.dtype.kind in "fc":
        mb = mb | np.isnan(np.ma.getdata(b))
    if not np.array_equal(ma, mb):
        return False
    return np.array_equal(np.ma.getdata(a)[~ma], np.ma.getdata(b)[~mb])


@pytest.fixture(scope="module")
def inputs(tmp_path_factory):
    folder = tmp_path_factory.mktemp("kept")
    t = starstable()
    paths = {}
    for kind in INPUTS:
        paths[kind] = folder / ("cat." + ("fits" if kind == "fits" else
                                          "ecsv" if kind == "ecsv" else "vot"))
        if kind == "binary2":
            paths[kind] = folder / "cat2.vot"
        writeinput(t, paths[kind], kind)
    return t, paths, folder


@pytest.mark.parametrize("kind", INPUTS)
@pytest.mark.parametrize("ext", OUTPUTS)
def test_table_results_carry_the_other_columns_with_units_and_values(qk, inputs, kind, ext):
    t, paths, folder = inputs
    kept = folder / f"kept_{kind}.{ext}"
    bare = folder / f"bare_{kind}.{ext}"
    p = qk("stromgren", paths[kind], kept)
    assert "kept in the result table: " + ", ".join(KEPT) in p.stderr
    qk("stromgren", paths[kind], bare, "--keep-columns", "none")
    out, ref = Table.read(kept), Table.read(bare)
    # The result columns first, exactly as without the kept ones, then the kept columns.
    assert out.colnames == ref.colnames + KEPT_NAMES
    for name in ref.colnames:
        assert equal(out[name], ref[name]), name
    for given, name in zip(KEPT, KEPT_NAMES):
        assert equal(out[name], t[given]), (name, out[name], t[given])
        assert (out[name].unit or None) == (t[given].unit or None), name
    # Types as the input typed them: the identifier stays a 64-bit integer, the
    # single-precision column single.
    assert out["source_id"].dtype.kind == "i" and out["source_id"].dtype.itemsize == 8
    assert out["DEJ2000"].dtype.kind == "f" and out["DEJ2000"].dtype.itemsize == 4
    assert out["RAJ2000"].dtype.kind == "f" and out["RAJ2000"].dtype.itemsize == 8
    if kind in ("tabledata", "binary2") and ext == "vot":  # a FIELD's UCD goes with it
        field = votable.parse_single_table(str(kept)).get_field_by_id_or_name("RAJ2000")
        assert field.ucd == "pos.eq.ra;meta.main"


def test_kept_columns_pass_the_validators(qk, inputs):
    _, paths, folder = inputs
    vot, fit = folder / "valid.vot", folder / "valid.fits"
    qk("stromgren", paths["binary2"], vot)
    qk("stromgren", paths["fits"], fit)
    report = io.StringIO()
    assert votable.validate(str(vot), output=report, xmllint=False), report.getvalue()
    votable.parse(str(vot), verify="exception")
    if shutil.which("fitsverify"):
        p = subprocess.run(["fitsverify", str(fit)], capture_output=True, text=True)
        assert "0 warning(s) and 0 error(s)" in p.stdout, p.stdout


def test_tab_separated_results_and_inputs_keep_the_columns(qk, inputs, tmp_path):
    t, paths, _ = inputs
    qk("stromgren", paths["fits"], tmp_path / "r.tsv")
    out = Table.read(tmp_path / "r.tsv", format="ascii.tab")
    assert out.colnames[-len(KEPT_NAMES):] == KEPT_NAMES
    assert [str(v) for v in out["source_id"].filled(0)][0] == str(t["source_id"][0])
    # A tab-separated input keeps its columns as texts, its identifiers exactly.
    t.write(tmp_path / "cat.tsv", format="ascii.tab", overwrite=True)
    qk("stromgren", tmp_path / "cat.tsv", tmp_path / "t.vot")
    back = Table.read(tmp_path / "t.vot")
    assert back.colnames[-len(KEPT_NAMES):] == KEPT_NAMES
    assert [str(v) for v in back["source_id"]][0] == str(t["source_id"][0])
    assert str(back["Notes"][0]) == "note 0"


def test_vizier_tsv_numbers_with_a_unit_are_kept_as_numbers(qk, tmp_path):
    # VizieR's TSV: names, a units line and a line of dashes, values padded with blanks.
    lines = ["#RESOURCE=yCat",
             "RAJ2000\tStar\tVmag\tb-y\tm1\tc1\tbeta\tSpType\tHIP\tRem",
             "deg\t\tmag\tmag\tmag\tmag\tmag\t\t\t",
             "-------\t----\t----\t---\t--\t--\t----\t------\t---\t---",
             " 279.23473479\tVega\t 0.030\t0.004\t0.157\t1.089\t2.903\tA0V\t 91262\tstd ",
             "  10.5\tB5 dwarf\t 6.120\t-0.050\t0.090\t0.500\t2.720\tB5V\t\t"]
    (tmp_path / "cat.tsv").write_text("\n".join(lines) + "\n")
    qk("stromgren", tmp_path / "cat.tsv", tmp_path / "r.vot")
    out = Table.read(tmp_path / "r.vot")
    assert out.colnames[-3:] == ["RAJ2000", "HIP", "Rem"]
    assert out["RAJ2000"].dtype == np.float64 and str(out["RAJ2000"].unit) == "deg"
    assert list(out["RAJ2000"]) == [279.23473479, 10.5]
    assert [str(v) for v in out["HIP"]] == ["91262", ""]  # no unit: a text
    assert [str(v) for v in out["Rem"]] == ["std", ""]


@pytest.mark.parametrize("choice, names", [
    ("none", []),
    ("all", KEPT_NAMES),
    ("notes,SOURCE_ID", ["source_id", "Notes"]),  # any case, in the table's order
    ("Vmag, DEJ2000", ["Vmag", "DEJ2000"]),  # a column read too
])
def test_keep_columns_chooses_the_columns(qk, inputs, choice, names, tmp_path):
    t, paths, _ = inputs
    qk("stromgren", paths["fits"], tmp_path / "bare.vot", "--keep-columns", "none")
    qk("stromgren", paths["fits"], tmp_path / "r.vot", "--keep-columns", choice)
    bare, out = Table.read(tmp_path / "bare.vot"), Table.read(tmp_path / "r.vot")
    assert out.colnames == bare.colnames + names
    for name in names:
        given = KEPT[KEPT_NAMES.index(name)] if name in KEPT_NAMES else name
        assert equal(out[name], t[given]), name


def test_wrong_keep_columns_are_usage_errors(qk, inputs, tmp_path, fixtures):
    _, paths, _ = inputs
    p = qk("stromgren", paths["fits"], tmp_path / "r.vot", "--keep-columns", "RAJ2000,Nope",
           check=False)
    assert p.returncode == 2 and "Nope" in p.stderr and "RAJ2000" in p.stderr
    assert not (tmp_path / "r.vot").exists()
    p = qk("stromgren", paths["fits"], tmp_path / "r.csv", "--keep-columns", "all", check=False)
    assert p.returncode == 2 and "CSV" in p.stderr
    p = qk("stromgren", fixtures / "stars.csv", tmp_path / "r.vot", "--keep-columns", "Name",
           check=False)
    assert p.returncode == 2
    p = qk("stromgren", paths["fits"], tmp_path / "r.vot", "--keep-columns", "a,,b", check=False)
    assert p.returncode == 2


def test_csv_results_stay_as_they_were(qk, inputs, tmp_path):
    _, paths, _ = inputs
    for kind in INPUTS:
        qk("stromgren", paths[kind], tmp_path / "a.csv")
        qk("stromgren", paths[kind], tmp_path / "b.csv", "--keep-columns", "none")
        assert (tmp_path / "a.csv").read_bytes() == (tmp_path / "b.csv").read_bytes(), kind


def test_a_long_text_after_many_rows_widens_the_fits_column(qk, tmp_path):
    # A VOTable text of no fixed size: the FITS column starts narrow and is widened when a
    # longer text comes, rewriting the rows of the blocks already written.
    rows = STROMGREN * 700
    t = starstable(rows)
    long = " ".join(["a note much longer than the sixteen bytes a column starts with"] * 3)
    t["Notes"] = MaskedColumn(["n%d" % k for k in range(len(t) - 1)] + [long], name="Notes")
    vt = votable.from_table(t)
    for field in vt.get_first_table().fields:
        if field.name == "Notes":
            field.arraysize = "*"
        if field.datatype in ("short", "int", "long"):
            field.values.null = -99
    votable.writeto(vt, str(tmp_path / "cat.vot"))
    qk("stromgren", tmp_path / "cat.vot", tmp_path / "r.fits", "--threads", "2")
    out = Table.read(tmp_path / "r.fits")
    assert len(out) == len(t)
    assert [str(v) for v in out["Notes"]] == [str(v) for v in t["Notes"]]
    assert equal(out["source_id"], t["source_id"])
    assert equal(out["RAJ2000"], t["RAJ2000"])
