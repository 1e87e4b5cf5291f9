"""Star tables told by their content: ECSV as astropy writes it, gzip-compressed tables,
tables on standard input and misnamed files reduce to exactly the result of the
equivalent comma-separated star file; result names the program does not write are
refused before anything is written.
"""
import gzip
import os
import subprocess
import time

import numpy as np
import pytest
from astropy.io import fits

from test_tables import (GENEVA, GENEVA_NAMES, JOHNSON, STROMGREN, STROMGREN_NAMES,
                         STROMGREN_TYPES, table, writecsv, writetable)

SETTINGS = ["--calibrations", "uvbybeta,ribas,balona", "--errors"]


def piped(args, data=None, stdin=None):
    """quorvel-kest run with its standard input from bytes (a pipe) or an open file."""
    return subprocess.run([os.environ["QK_BINARY"], *map(str, args)], input=data, stdin=stdin,
                          capture_output=True)


def writeecsv(t, path, how):
    """ECSV as astropy writes it: blank-separated (its default), comma-separated, or with
    masked columns as data and a NAME.mask column."""
    if how == "comma":
        t.write(path, format="ascii.ecsv", delimiter=",", overwrite=True)
    elif how == "datamask":
        t.write(path, format="ascii.ecsv", serialize_method="data_mask", overwrite=True)
    else:
        t.write(path, format="ascii.ecsv", overwrite=True)


@pytest.fixture
def reference(qk, tmp_path):
    """The result of the Strömgren star file, and the table of its stars."""
    writecsv(tmp_path / "cat.csv", STROMGREN, 15)
    qk("stromgren", tmp_path / "cat.csv", tmp_path / "ref.csv", *SETTINGS)
    return (tmp_path / "ref.csv").read_bytes(), table(STROMGREN, STROMGREN_NAMES, STROMGREN_TYPES)


@pytest.mark.parametrize("how", ["blank", "comma", "datamask"])
def test_ecsv_from_astropy_reduces_as_the_star_file(qk, tmp_path, reference, how):
    ref, t = reference
    writeecsv(t, tmp_path / "cat.ecsv", how)
    p = qk("stromgren", tmp_path / "cat.ecsv", tmp_path / "out.csv", *SETTINGS)
    assert (tmp_path / "out.csv").read_bytes() == ref
    assert 'Hb <- column "beta"' in p.stderr


def test_ecsv_of_johnson_and_geneva_reduces_as_the_star_files(qk, tmp_path):
    jnames = ["Name", "Bmag", "Vmag", "Rmag", "Imag", "Jmag", "Hmag", "Kmag", "[Fe/H]"]
    writecsv(tmp_path / "j.csv", [r[:8] + ("0",) + r[8:] for r in JOHNSON], 10)
    writeecsv(table(JOHNSON, jnames, [str] + [np.float64] * 7 + [np.float32]),
              tmp_path / "j.ecsv", "blank")
    qk("johnson", tmp_path / "j.csv", tmp_path / "j1.csv", "--calibration", "ramirez")
    qk("johnson", tmp_path / "j.ecsv", tmp_path / "j2.csv", "--calibration", "ramirez")
    assert (tmp_path / "j2.csv").read_bytes() == (tmp_path / "j1.csv").read_bytes()
    writecsv(tmp_path / "g.csv", GENEVA, 15)
    writeecsv(table(GENEVA, GENEVA_NAMES, [str] + [np.float32] * 6 + [np.float64, np.float32]),
              tmp_path / "g.ecsv", "comma")
    qk("geneva", tmp_path / "g.csv", tmp_path / "g1.csv")
    qk("geneva", tmp_path / "g.ecsv", tmp_path / "g2.csv")
    assert (tmp_path / "g2.csv").read_bytes() == (tmp_path / "g1.csv").read_bytes()


def test_own_ecsv_result_reduces_as_its_fits_result(qk, tmp_path, fixtures):
    # The result tables hold the stars' input columns: read again, the ECSV and the FITS
    # result give the same result.
    for ext in ("ecsv", "fits"):
        qk("stromgren", fixtures / "stars.csv", tmp_path / ("r." + ext))
        qk("stromgren", tmp_path / ("r." + ext), tmp_path / ("again_" + ext + ".csv"))
    assert (tmp_path / "again_ecsv.csv").read_bytes() == (tmp_path / "again_fits.csv").read_bytes()


@pytest.mark.parametrize("kind,name", [("fits", "cat.fits"), ("tabledata", "cat.vot"),
                                       ("binary2", "cat.xml"), ("tsv", "cat.tsv"),
                                       ("ecsv", "cat.ecsv")])
def test_gzipped_and_standard_input_tables_reduce_as_the_star_file(qk, tmp_path, reference,
                                                                    kind, name):
    ref, t = reference
    if kind == "ecsv":
        writeecsv(t, tmp_path / name, "blank")
    else:
        writetable(t, tmp_path / name, kind)
    plain = (tmp_path / name).read_bytes()
    (tmp_path / (name + ".gz")).write_bytes(gzip.compress(plain))
    # A misnamed copy is read as what it holds.
    (tmp_path / "catalogue.csv").write_bytes(plain)
    for source in (name + ".gz", "catalogue.csv"):
        qk("stromgren", tmp_path / source, tmp_path / "out.csv", *SETTINGS)
        assert (tmp_path / "out.csv").read_bytes() == ref, source
    # On standard input, through a pipe (plain and compressed) and from a file.
    for data in (plain, gzip.compress(plain)):
        p = piped(["stromgren", "-", tmp_path / "out.csv", *SETTINGS], data=data)
        assert p.returncode == 0, p.stderr
        assert (tmp_path / "out.csv").read_bytes() == ref
        assert b'"standard input"' in p.stderr
    with open(tmp_path / name, "rb") as f:
        p = piped(["stromgren", "-", tmp_path / "out.csv", *SETTINGS], stdin=f)
    assert p.returncode == 0, p.stderr
    assert (tmp_path / "out.csv").read_bytes() == ref


def test_large_fits_tables_gzipped_or_on_standard_input_reduce_to_their_last_star(qk, tmp_path):
    # A FITS table as astropy writes it, of more rows than one buffer of the copy that a
    # gzip-compressed table or one on a pipe is read from, with its rows ending at several
    # places in their 2880-byte block (one on its end): every star is reduced, as from the
    # uncompressed file.
    def written(n):
        rows = [(("%s %05d" % (r[0], k),) + tuple(r[1:])) for k in range(n // len(STROMGREN) + 1)
                for r in STROMGREN][:n]
        writetable(table(rows, STROMGREN_NAMES, STROMGREN_TYPES), tmp_path / "cat.fits", "fits")
        return fits.getheader(tmp_path / "cat.fits", 1)["NAXIS1"]

    rowbytes = written(1001)  # as wide as for up to 9999 rows
    block = 2880 // int(np.gcd(rowbytes, 2880))  # rows whose bytes end on a block
    m = -(-(1 << 16) // (block * rowbytes)) + 1
    for n in (m * block - 1, m * block, m * block + 1, m * block + block // 2):
        assert written(n) == rowbytes, n
        plain = (tmp_path / "cat.fits").read_bytes()
        assert len(plain) > 1 << 16
        (tmp_path / "cat.fits.gz").write_bytes(gzip.compress(plain))
        qk("stromgren", tmp_path / "cat.fits", tmp_path / "ref.csv", *SETTINGS)
        ref = (tmp_path / "ref.csv").read_bytes()
        assert ref.count(b"\n") == n + 1, n
        qk("stromgren", tmp_path / "cat.fits.gz", tmp_path / "out.csv", *SETTINGS)
        assert (tmp_path / "out.csv").read_bytes() == ref, n
        for data in (plain, gzip.compress(plain)):
            p = piped(["stromgren", "-", tmp_path / "out.csv", *SETTINGS], data=data)
            assert p.returncode == 0, p.stderr
            assert (tmp_path / "out.csv").read_bytes() == ref, n


def test_star_file_on_standard_input_streams_as_before(qk, tmp_path, fixtures):
    qk("stromgren", fixtures / "stars.csv", tmp_path / "ref.csv", "--threads", "1")
    p = piped(["stromgren", "-", tmp_path / "out.csv", "--threads", "1"],
              data=(fixtures / "stars.csv").read_bytes())
    assert p.returncode == 0, p.stderr
    assert (tmp_path / "out.csv").read_bytes() == (tmp_path / "ref.csv").read_bytes()
    # Lines written one by one, with pauses, are all read: nothing looked at is lost.
    proc = subprocess.Popen([os.environ["QK_BINARY"], "stromgren", "-", str(tmp_path / "slow.csv"),
                             "--threads", "1"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE)
    for line in (fixtures / "stars.csv").read_bytes().splitlines(keepends=True):
        for k in range(0, len(line), 7):
            proc.stdin.write(line[k:k + 7])
            proc.stdin.flush()
            time.sleep(0.002)
    proc.stdin.close()
    assert proc.wait(timeout=60) == 0, proc.stderr.read()
    assert (tmp_path / "slow.csv").read_bytes() == (tmp_path / "ref.csv").read_bytes()


@pytest.mark.parametrize("system,name,options", [
    ("stromgren", "stars.csv", SETTINGS),
    ("johnson", "johnson_stars.csv", ["--calibration", "ramirez"]),
    ("geneva", "geneva_stars.csv", []),
])
def test_gzipped_star_file_reduces_as_the_star_file(qk, tmp_path, fixtures, system, name,
                                                    options):
    # Compressed, misnamed (gzip -c stars.csv > x.csv) and on standard input, from a file
    # and through a pipe: the result bytes and messages of the plain star file, the
    # messages naming the file given.
    plain = (fixtures / name).read_bytes()
    packed = gzip.compress(plain)
    ref = qk(system, fixtures / name, tmp_path / "ref.csv", *options)
    (tmp_path / (name + ".gz")).write_bytes(packed)
    (tmp_path / "misnamed.csv").write_bytes(packed)
    for source in (name + ".gz", "misnamed.csv"):
        p = qk(system, tmp_path / source, tmp_path / "out.csv", *options)
        assert (tmp_path / "out.csv").read_bytes() == (tmp_path / "ref.csv").read_bytes(), source
        assert p.stderr == ref.stderr.replace(str(fixtures / name), str(tmp_path / source))
    with open(tmp_path / (name + ".gz"), "rb") as f:
        p = piped([system, "-", tmp_path / "file.csv", *options], stdin=f)
    assert p.returncode == 0, p.stderr
    p = piped([system, "-", tmp_path / "pipe.csv", *options], data=packed)
    assert p.returncode == 0, p.stderr
    for out in ("file.csv", "pipe.csv"):
        assert (tmp_path / out).read_bytes() == (tmp_path / "ref.csv").read_bytes(), out


def test_gzipped_star_file_cut_short_or_as_its_output_writes_nothing(qk, tmp_path, fixtures):
    packed = gzip.compress((fixtures / "stars.csv").read_bytes())
    (tmp_path / "cut.csv.gz").write_bytes(packed[:len(packed) // 2])
    p = qk("stromgren", tmp_path / "cut.csv.gz", tmp_path / "out.csv", check=False)
    assert p.returncode == 1
    assert str(tmp_path / "cut.csv.gz") in p.stderr and "is cut short" in p.stderr
    assert not (tmp_path / "out.csv").exists()
    # The output is never the compressed input, by its own name or another.
    (tmp_path / "stars.csv").write_bytes(packed)
    (tmp_path / "link.csv").symlink_to(tmp_path / "stars.csv")
    for output in ("stars.csv", "link.csv"):
        p = qk("stromgren", tmp_path / "stars.csv", tmp_path / output, check=False)
        assert p.returncode != 0
        assert "is the input file" in p.stderr and "nothing was written" in p.stderr
        assert (tmp_path / "stars.csv").read_bytes() == packed


def test_gzipped_star_file_by_names_or_by_position_as_the_plain_file(qk, tmp_path, fixtures):
    # A compressed export read by its header's names, and a header read by position with
    # its notice naming the compressed file, give the plain file's result.
    (tmp_path / "pos.csv").write_bytes(b"a,b,c\n" + (fixtures / "stars.csv").read_bytes()
                                       .split(b"\n", 1)[1])
    for name in ("stars_export.csv", "pos.csv"):
        source = fixtures / name if name == "stars_export.csv" else tmp_path / name
        ref = qk("stromgren", source, tmp_path / "ref.csv")
        (tmp_path / (name + ".gz")).write_bytes(gzip.compress(source.read_bytes()))
        p = qk("stromgren", tmp_path / (name + ".gz"), tmp_path / "out.csv")
        assert (tmp_path / "out.csv").read_bytes() == (tmp_path / "ref.csv").read_bytes(), name
        assert p.stderr == ref.stderr.replace(str(source), str(tmp_path / (name + ".gz")))


@pytest.mark.parametrize("output", ["out.xlsx", "out.vot.gz", "out.fits.gz", "out.csv.gz",
                                    "out.ECSV.GZ", "out.parquet"])
def test_result_names_not_written_are_usage_errors(qk, tmp_path, fixtures, output):
    p = qk("stromgren", fixtures / "stars.csv", tmp_path / output, check=False)
    assert p.returncode == 2
    assert output in p.stderr and "which is not written" in p.stderr
    assert list(tmp_path.iterdir()) == []
    p = qk("stromgren", fixtures / "stars.csv", tmp_path / output, "--format", "fits", check=False)
    assert p.returncode == 2


def test_damaged_ecsv_headers_are_clear_errors(qk, tmp_path):
    cases = {
        "yaml.ecsv": "# %ECSV 1.0\n# ---\n# datatype: [\n# - {name: V\nV\n5\n",
        "names.ecsv": "# %ECSV 1.0\n# ---\n# datatype:\n# - {name: Vmag, datatype: float64}\n"
                      "V\n5\n",
        "delim.ecsv": "# %ECSV 1.0\n# ---\n# delimiter: ';'\n# datatype:\n"
                      "# - {name: Vmag, datatype: float64}\nVmag\n5\n",
        "none.ecsv": "# %ECSV 1.0\n# ---\n# datatype:\n# - {name: Vmag, datatype: float64}\n",
    }
    says = {"yaml.ecsv": "not valid YAML", "names.ecsv": "is not the columns its header declares",
            "delim.ecsv": "neither a comma nor a blank", "none.ecsv": "no line of column names"}
    for name, text in cases.items():
        (tmp_path / name).write_text(text)
        p = qk("stromgren", tmp_path / name, tmp_path / "out.csv", check=False)
        assert p.returncode == 1, name
        assert says[name] in p.stderr and str(tmp_path / name) in p.stderr, p.stderr
    assert not (tmp_path / "out.csv").exists()
