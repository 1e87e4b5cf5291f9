"""quorvelkest.dask on a LocalCluster of two worker processes: a generated catalogue split
into partitions gives exactly the values of one command-line run."""

import glob
import os
import subprocess
import sys
import time

import numpy as np
import pandas as pd
import pytest

dd = pytest.importorskip("dask.dataframe")
distributed = pytest.importorskip("distributed")

from conftest import compare_stromgren, make_catalogue, run_cli  # noqa: E402
from quorvelkest.dask import reduce_dataframe  # noqa: E402

CALIBRATIONS = ("uvbybeta", "balona")
# QK_DASK_STARS=200000 runs the full-size check (a few minutes).
STARS = int(os.environ.get("QK_DASK_STARS", "20000"))


@pytest.fixture(scope="module")
def cluster():
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  dashboard_address=None) as c:
        yield c


@pytest.fixture(scope="module")
def split_catalogue(tmp_path_factory, cli):
    """The catalogue in one file, reduced by the command line, and in four partition files."""
    d = tmp_path_factory.mktemp("dask")
    full = make_catalogue(d / "full.csv", STARS, seed=3)
    out = d / "full.out.csv"
    run_cli("stromgren", full, out, "--calibrations", ",".join(CALIBRATIONS))
    lines = full.read_text().splitlines(keepends=True)
    header, body = lines[0], lines[1:]
    parts = d / "parts"
    parts.mkdir()
    for k, chunk in enumerate(np.array_split(np.arange(len(body)), 4)):
        (parts / f"stars-{k}.csv").write_text(header + "".join(body[i] for i in chunk))
    return full, out, parts


def as_arrays(frame, single=False):
    """The columns as arrays; single: the numbers written as the shortest text of a
    single-precision value, read back through float32."""
    out = {c: frame[c].to_numpy() for c in frame.columns}
    if single:
        for c, v in out.items():
            if v.dtype.kind == "f":
                out[c] = v.astype(np.float32).astype(np.float64)
    for c in ("region_name", "sptype", "warning_text"):
        out[c] = np.array(["" if isinstance(v, float) else v for v in out[c]], dtype=object)
    return out


def test_reduce_dataframe_equals_one_command_line_run(cluster, split_catalogue):
    full, out, parts = split_catalogue
    ddf = dd.read_csv(str(parts / "*.csv"), blocksize=None, comment="#",
                      float_precision="round_trip", dtype={"Name": str, "Spec. Type": str})
    assert ddf.npartitions == 4
    result = reduce_dataframe(ddf, calibrations=CALIBRATIONS)
    assert result.dtypes["teff_uvbybeta"] == np.float64 and result.dtypes["region"] == np.int32
    with distributed.Client(cluster) as client:
        frame = client.compute(result).result()
    assert compare_stromgren(as_arrays(frame), out, CALIBRATIONS) == len(frame)


def test_command_line_entry_writes_one_file_per_partition(cluster, split_catalogue, tmp_path):
    full, out, parts = split_catalogue
    done = subprocess.run(
        [sys.executable, "-m", "quorvelkest.dask", str(parts / "*.csv"), str(tmp_path / "res"),
         "--scheduler", cluster.scheduler_address, "--calibrations", ",".join(CALIBRATIONS)],
        capture_output=True, text=True, timeout=300)
    assert done.returncode == 0, done.stderr
    files = sorted(glob.glob(str(tmp_path / "res" / "part-*.csv")))
    assert len(files) == 4
    frame = pd.concat([pd.read_csv(f, float_precision="round_trip", keep_default_na=False,
                                   na_values=[""]) for f in files], ignore_index=True)
    assert compare_stromgren(as_arrays(frame, single=True), out, CALIBRATIONS) == len(frame)


def test_unknown_column_fails_before_anything_runs():
    ddf = dd.from_pandas(pd.DataFrame({"V": [7.4], "by": [0.29], "m1": [0.16]}), npartitions=1)
    with pytest.raises(ValueError, match="no column for c1"):
        reduce_dataframe(ddf)


# The command entry reads each partition's bytes in the compiled module, split as
# pandas.read_csv(comment="#") splits them. A file with the awkward cases: a byte order
# mark, CR LF line ends, quoted fields with commas, doubled quotes and a line end, comment
# lines and a comment after a record, blank and blank-only lines, a short record, numbers
# with blanks, a sign, inf, NaN and "1.5e".
AWKWARD = (
    b"\xef\xbb\xbfName,V,e(V),b-y,e(b-y),m1,e(m1),c1,e(c1),Hb,e(Hb),Spec. Type,parallax,"
    b"e(parallax),vsini,Note\r\n"
    b"# a comment\r\n"
    b'"HD 1, the ""first""",6.030,0.005,-0.052,0.003,0.110,0.017,0.719,0.010,2.776,0.016,'
    b'B8V,23.38,1.47,241,"a\r\nb"\r\n'
    b"   \r\n"
    b"HD 2, 5.584 ,0.007,+0.315,0.010,0.163,0.003,0.477,0.007,inf,0.010,F5V,0,0,59 # note\r\n"
    b"HD 3,12.813,0.005,0.539,0.014,0.413,0.015,0.359,0.008\r\n"
    b'HD 4,9.246,0.011,0.421,0.019,0.215,0.010,0.333,0.018,2.616,0.011,G2V,1e1,-0,170,x"y\r\n'
    b"\r\n"
    b'HD 6,7.4,0.01,0.29,0.01,0.16,0.01,0.45,0.01,NaN,0.01,"F5 V",,,,\r\n'
    b"HD 7,1.5e,0.01,.29,0.01,0.16,0.01,0.45,0.01,2.66,0.01,F5V,,,\n"
    b"HD 8,7.4,0.01,0.29,0.01,0.16,0.01,0.45,0.01,2.66,0.01,F5V,,,,"
)


def pandas_texts(data):
    """The file as the pandas reader of the former command entry saw it: texts, "" for
    an empty field."""
    import io

    return pd.read_csv(io.BytesIO(data), dtype=str, keep_default_na=False, na_values=[""],
                       comment="#").fillna("")


def test_block_splits_records_as_pandas_does():
    from quorvelkest import _core

    expect = pandas_texts(AWKWARD)
    names, end = _core.csv_header(AWKWARD, True)
    assert list(expect.columns) == names
    block = _core.CsvBlock(AWKWARD, len(names), True, "awkward.csv")
    assert block.rows == len(expect) == 7
    for k, name in enumerate(names):
        assert block.texts(k) == expect[name].tolist(), name
        numbers = pd.to_numeric(expect[name], errors="coerce").to_numpy(dtype=float)
        np.testing.assert_array_equal(block.numbers(k), numbers, err_msg=name)


@pytest.mark.parametrize("data, complete, expect", [
    (b"a,b\nc", False, (["a", "b"], 4)),
    (b"# c\r\n\r\na,\"b\nc\"\r\n1,2", False, (["a", "b\nc"], 16)),
    (b"a,b", False, None),  # the header may go on
    (b"a,b", True, (["a", "b"], 3)),
    (b"a,\"b\n", False, None),  # inside quotes
    (b"# only a comment\n", True, None),
])
def test_header_of_the_first_bytes(data, complete, expect):
    from quorvelkest import _core

    assert _core.csv_header(data, complete) == (tuple(expect) if expect else None)


@pytest.mark.parametrize("data, message", [
    (b"a,b\n1,2\n1,2,3\n", "line 3 has 3 fields, the header 2"),
    (b"a,b\n1,2\n\n# c\n1,\"2\n", "line 5: the data end inside a quoted field"),
])
def test_block_refuses_what_pandas_refuses(data, message):
    from quorvelkest import _core

    with pytest.raises(ValueError, match=f"f.csv, {message}"):
        _core.CsvBlock(data, 2, True, "f.csv")


def test_command_entry_keeps_every_field_and_cuts_blocks_at_line_ends(cluster, tmp_path):
    from quorvelkest.dask import main

    (tmp_path / "awkward.csv").write_bytes(AWKWARD)
    assert main([str(tmp_path / "awkward.csv"), str(tmp_path / "one"), "--scheduler",
                 cluster.scheduler_address]) == 0
    result = pd.read_csv(tmp_path / "one" / "part-00000.csv", dtype=str, keep_default_na=False)
    expect = pandas_texts(AWKWARD)
    for name in expect.columns:
        if name in ("Name", "Spec. Type", "Note"):
            assert result[name].tolist() == expect[name].tolist(), name
        else:  # numbers as read, written as the shortest text of the double
            got = pd.to_numeric(result[name], errors="coerce").to_numpy(dtype=float)
            np.testing.assert_array_equal(
                got, pd.to_numeric(expect[name], errors="coerce").to_numpy(dtype=float),
                err_msg=name)
    assert result["region_name"][0] == "MS B0-A0" and result["teff_uvbybeta"][2] == ""

    # Without the line end inside quotes (a cut may fall there, as in dask's reader),
    # the star file cut into blocks of about 150 bytes gives the same result lines.
    (tmp_path / "awkward.csv").write_bytes(AWKWARD.replace(b'"a\r\nb"', b'"a, b"'))
    for out, cut in (("one", []), ("cut", ["--blocksize", "150"])):
        assert main([str(tmp_path / "awkward.csv"), str(tmp_path / out), "--scheduler",
                     cluster.scheduler_address] + cut) == 0
    parts = sorted((tmp_path / "cut").glob("part-*.csv"))
    assert len(parts) > 2
    whole = (tmp_path / "one" / "part-00000.csv").read_text().splitlines(keepends=True)
    cut = [p.read_text().splitlines(keepends=True) for p in parts]
    assert all(c[0] == whole[0] for c in cut)
    assert "".join("".join(c[1:]) for c in cut) == "".join(whole[1:])


@pytest.mark.parametrize("header, args, message", [
    ("Name,V,b-y,m1\n", [], "no column for c1"),
    ("V,b-y,m1,c1\n", ["--errors"], "--errors needs error columns"),
    ("V,b-y,m1,c1,teff_uvbybeta\n", [], "already has column"),
    ("", [], "no header line"),
])
def test_command_entry_checks_headers_before_anything_runs(tmp_path, header, args, message):
    from quorvelkest.dask import main

    (tmp_path / "good.csv").write_text("V,b-y,m1,c1\n7.4,0.29,0.16,0.45\n")
    (tmp_path / "z-bad.csv").write_text(header + ("7.4,0.29,0.16,0.45\n" if header else ""))
    # No scheduler at this address: the check fails before the client connects.
    with pytest.raises(ValueError, match=message):
        main([str(tmp_path / "*.csv"), str(tmp_path / "out"), "--scheduler",
              "tcp://127.0.0.1:9"] + args)
    assert not (tmp_path / "out").exists()


def test_numbers_written_from_their_digits_are_those_of_the_parsed_value(tmp_path):
    """The input numbers of a result file are written from the field's digits when the
    field is a plain decimal: the text must be the one formatting the parsed double gives
    (the shortest that reads back; fixed unless scientific is shorter)."""
    import random

    from quorvelkest import _core

    cases = ["-0.000", "0", "+.5", "-.5", "5.", "00012.500", " 7.4 ", "0.00001", "0.0001",
             "123000", "1230000000", "999999999999999", "9999999999999990",
             "73122582568348200", "9007199254740993", "123456789012345", "1234567890123456",
             "0.1234567890123456789", "1e16", "inf", "+-1", "- 5", ".", "-", "n/a", ""]
    rnd = random.Random(5)
    for _ in range(50000):
        d = "".join(rnd.choice("0123456789") for _ in range(rnd.randint(1, 17)))
        p = rnd.randint(0, len(d))
        z = rnd.choice(["", "0", "000000", "0" * 20])
        cases.append(rnd.choice(["", "-", "+", " "]) + rnd.choice(
            [z + d[:p] + "." + d[p:], d + z, z + d, "." + z + d, d[:p] + "." + d[p:] + z]))
    block = _core.CsvBlock(("x\n" + "\n".join(cases) + "\n").encode(), 1, True, "t")
    texts = []
    for fromdigits in (True, False):
        path = tmp_path / f"{fromdigits}.csv"
        _core.write_block_csv(str(path), block, ["x"], [0], [], [], fromdigits)
        texts.append(path.read_text().split("\n"))
    differ = [(c, a, b) for c, a, b in zip(cases, texts[0][1:], texts[1][1:]) if a != b]
    assert not differ, differ[:10]


# A star file whose spectral types and names are not all UTF-8: the array route decodes
# the spectral types with replacement characters before they are read.
NOT_UTF8 = b"Name,V,b-y,m1,c1,Hb,SpType\n" + b"".join(
    b"S\xfe%d,7.4,0.29,0.16,0.45,2.66,%s\n" % (i, t) for i, t in enumerate(
        [b"F5V", b"F5\xffV", b"\xc0\xafF5V", b"A0\xed\xa0\x80V", b"G2V\xe2\x82", b"F\xc3\xa9V",
         b"B8\xf4\x90\x80\x80V", b"K2\xf0\x9f\x98\x80III", b"\xe0\x80\xafA0V"]))


@pytest.mark.parametrize("case, options, blocksize", [
    ("catalogue", [], None),
    ("catalogue", ["--calibrations", "uvbybeta,ribas,balona,moon,castelli", "--errors",
                   "--threads", "3"], 1_000_000),
    ("catalogue", ["--calibrations", "castelli,moon", "--a3f0", "old", "--f0g2", "old",
                   "--no-deredden", "--teff-recheck", "--threads", "2"], None),
    ("awkward", ["--calibrations", "uvbybeta,ribas,balona,moon,castelli", "--errors"], None),
    ("awkward", ["--use-input-sptype"], 150),
    ("not-utf8", ["--calibrations", "uvbybeta,balona"], None),
    ("no-optional-columns", [], None),
])
def test_compiled_block_run_writes_the_bytes_of_the_array_route(tmp_path, case, options,
                                                                blocksize):
    """The command entry reduces Strömgren partitions in one compiled pass (bytes to
    result file); its files must be byte for byte those of the array route (CsvBlock,
    stromgren(), write_block_csv) that Johnson and Geneva partitions take."""
    import quorvelkest.dask as qd
    from quorvelkest import _tables

    path = tmp_path / f"{case}.csv"
    if case == "catalogue":
        make_catalogue(path, 30000, seed=7)
    elif case == "awkward":
        path.write_bytes(AWKWARD.replace(b'"a\r\nb"', b'"a, b"'))
    elif case == "not-utf8":
        path.write_bytes(NOT_UTF8)
    else:
        path.write_bytes(b"V,b-y,m1,c1\n7.4,0.29,0.16,0.45\n5.0,0.004,0.157,1.089\n"
                         b"1e400,0.1,0.1,0.1\n")
    args = qd._parser().parse_args([str(path), str(tmp_path), "--scheduler", "-", *options])
    settings = qd._settings_from(args)
    names, header_end = qd._read_header(str(path))
    found = _tables.find_columns(names, "stromgren", None)
    blocks = qd._blocks(str(path), path.stat().st_size, header_end, blocksize)
    assert len(blocks) > 1 or blocksize is None
    for k, (start, end) in enumerate(blocks):
        compiled, arrays = tmp_path / f"compiled-{k}.csv", tmp_path / f"arrays-{k}.csv"
        n = qd._reduce_block(str(path), start, end, names, found, "stromgren", settings,
                             str(compiled))
        assert n == qd._reduce_arrays(str(path), start, end, names, found, "stromgren",
                                      settings, str(arrays), "where")
        assert compiled.read_bytes() == arrays.read_bytes(), (case, k)



@pytest.mark.parametrize("missing", ["input", "output"])
def test_compiled_block_run_names_a_file_it_cannot_open(tmp_path, missing):
    import quorvelkest.dask as qd

    star = tmp_path / "stars.csv"
    star.write_text("V,b-y,m1,c1\n7.4,0.29,0.16,0.45\n")
    path = tmp_path / "gone.csv" if missing == "input" else star
    out = tmp_path / ("no-such-folder" if missing == "output" else "") / "part-00000.csv"
    settings = qd._settings_from(qd._parser().parse_args(["x", "y", "--scheduler", "-"]))
    found = {"V": "V", "by": "b-y", "m1": "m1", "c1": "c1"}
    with pytest.raises(OSError, match=str(path if missing == "input" else out)):
        qd._reduce_block(str(path), 0, 100, ["V", "b-y", "m1", "c1"], found, "stromgren",
                         settings, str(out))


def test_header_names_are_those_pandas_gives(tmp_path):
    """The command entry names the columns without pandas, as pandas.read_csv does:
    "Unnamed: i" for an empty name, ".1", ".2", ... for a repeated one (named columns
    first, names already in the header skipped); a name with a NUL goes to pandas."""
    import io
    import random

    from quorvelkest.dask import _read_header

    rnd = random.Random(11)
    pieces = ["a", "a.1", "a.2", "", "Unnamed: 0", "Unnamed: 1", "b", "a.1.1", "b.1",
              "Unnamed: 0.1", '"q,1"', "#c"]
    headers = [b"\xef\xbb\xbfa,a,,\"a\"\r\n", b"x\0y,x\0z,x\n"]
    for _ in range(3000):
        line = ",".join(rnd.choice(pieces) for _ in range(rnd.randint(1, 7)))
        if not line.startswith("#") and line.split("#")[0]:  # not a comment or blank line
            headers.append((line + "\n").encode())
    path = tmp_path / "h.csv"
    for header in headers:
        path.write_bytes(header + b"1\n")
        expect = pd.read_csv(io.BytesIO(header), nrows=0, comment="#", dtype=str,
                             keep_default_na=False, na_values=[""]).columns
        assert _read_header(str(path))[0] == [str(n) for n in expect], header


def test_preloaded_worker_has_read_the_tables_before_its_first_partition():
    def state():
        import quorvelkest.dask

        # The tables read, and the allocator asked to keep freed memory (glibc).
        return quorvelkest.dask._preloaded and quorvelkest.dask._memory_kept

    with distributed.LocalCluster(n_workers=1, threads_per_worker=1, processes=True,
                                  dashboard_address=None,
                                  preload=["quorvelkest.dask"]) as c, distributed.Client(c) as client:
        assert list(client.run(state).values()) == [True]


# ---------------------------------------------------------------------------------------
# The output folder of the command entry: whole or not at all, one run at a time.

NO_SCHEDULER = "tcp://127.0.0.1:9"  # nothing listens there: a run must stop before it


def folder_state(folder):
    """Every entry under a folder with its bytes (None for a folder) and permissions."""
    state = {}
    for root, dirs, files in os.walk(folder):
        for name in dirs + files:
            path = os.path.join(root, name)
            data = None if os.path.isdir(path) else open(path, "rb").read()
            state[os.path.relpath(path, folder)] = (data, os.stat(path).st_mode)
    return state


@pytest.mark.parametrize("entries, named", [
    (["part-00000.csv", "part-00001.csv", "part-00002.csv"], "part-00001.csv, part-00002.csv"),
    (["notes.txt"], "notes.txt"),
    (["part-00000.csv.unfinished"], "part-00000.csv.unfinished"),
    (["sub/"], "sub"),
])
def test_command_entry_refuses_a_folder_holding_files_it_would_not_write(tmp_path, entries,
                                                                         named):
    from quorvelkest.dask import main

    (tmp_path / "stars.csv").write_text("V,b-y,m1,c1\n7.4,0.29,0.16,0.45\n")
    out = tmp_path / "out"
    out.mkdir()
    for e in entries:
        if e.endswith("/"):
            (out / e).mkdir()
        else:
            (out / e).write_text("an earlier run\n")
    before = folder_state(out)
    with pytest.raises(FileExistsError, match=f"holds files this run would not write \\({named}\\)"):
        main([str(tmp_path / "stars.csv"), str(out), "--scheduler", NO_SCHEDULER])
    assert folder_state(out) == before


@pytest.mark.parametrize("place", ["out/stars.csv", "out/sub/stars.csv", "alias/stars.csv"])
def test_command_entry_refuses_an_input_in_its_output_folder(tmp_path, place):
    from quorvelkest.dask import main

    out = tmp_path / "out"
    (out / "sub").mkdir(parents=True)
    (tmp_path / "alias").symlink_to(out)  # the folder under another name
    stars = tmp_path / place
    stars.write_text("V,b-y,m1,c1\n7.4,0.29,0.16,0.45\n")
    before = folder_state(out)
    for name in (out, tmp_path / "alias"):
        with pytest.raises(ValueError, match=f'input file "{stars}" lies in the output folder'):
            main([str(stars), str(name), "--scheduler", NO_SCHEDULER])
    assert folder_state(out) == before


def test_rerun_replaces_the_part_files_and_a_running_run_locks_the_folder(cluster, tmp_path):
    from quorvelkest import OutputBusyError
    from quorvelkest.dask import _PartFolder, main

    (tmp_path / "stars.csv").write_text("V,b-y,m1,c1\n7.4,0.29,0.16,0.45\n")
    out = tmp_path / "out"
    run = [str(tmp_path / "stars.csv"), str(out), "--scheduler", cluster.scheduler_address]
    assert main(run) == 0
    part = out / "part-00000.csv"
    first = part.read_text()
    part.write_text("an earlier run\n")
    part.chmod(0o640)
    # What a killed client leaves: its part files' folder and the lock file.
    stale = out / ".run-0123456789abcdef.unfinished"
    stale.mkdir()
    (stale / "part-00000.csv.unfinished").write_text("cut li")
    (out / ".quorvel-kest.lock").write_text("")

    # While a run holds the folder a second one stops at once, touching nothing.
    with _PartFolder(str(out), ["part-00000.csv"]):
        before = folder_state(out)
        started = time.monotonic()
        with pytest.raises(OutputBusyError,
                           match=f'Another run is writing "{out}": nothing was written'):
            main(run)
        assert time.monotonic() - started < 5
        assert folder_state(out) == before
    assert main(run) == 0
    assert os.listdir(out) == ["part-00000.csv"]
    assert part.read_text() == first
    assert part.stat().st_mode & 0o777 == 0o640


# Kills the worker process that takes a partition of the command entry.
KILLER = """
import os
import quorvelkest.dask


def dask_setup(worker):
    quorvelkest.dask._reduce_block = lambda *args: os._exit(3)
"""


@pytest.mark.parametrize("workers", ["die-for-good", "keep-dying"])
def test_command_entry_stops_when_its_workers_die(tmp_path, workers):
    """Every worker dies at its first partition: without a nanny none comes back and the
    run stops once the scheduler has had no worker for --worker-timeout seconds; with
    nannies that start them again, distributed gives up on the partition (KilledWorker,
    allowed-failures 0 here). Either way a named error within a bounded time, and the
    output folder as it was: an earlier run's part file untouched, a folder the run made
    removed again."""
    import dask

    killer = tmp_path / "killer.py"
    killer.write_text(KILLER)
    (tmp_path / "stars.csv").write_text("V,b-y,m1,c1\n7.4,0.29,0.16,0.45\n")
    out = tmp_path / "out"
    if workers == "die-for-good":
        out.mkdir()
        (out / "part-00000.csv").write_text("an earlier run\n")
    before = folder_state(out) if out.exists() else None
    worker = None
    failures = 3 if workers == "die-for-good" else 0  # 3: distributed's default
    with dask.config.set({"distributed.scheduler.allowed-failures": failures}), \
            distributed.LocalCluster(n_workers=0 if workers == "die-for-good" else 2,
                                     threads_per_worker=1, processes=True,
                                     dashboard_address=None, preload=[str(killer)]) as c, \
            distributed.Client(c) as client:
        try:
            if workers == "die-for-good":
                worker = subprocess.Popen(
                    [sys.executable, "-m", "distributed.cli.dask_worker", c.scheduler_address,
                     "--no-nanny", "--nthreads", "1", "--no-dashboard", "--preload",
                     str(killer)], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            client.wait_for_workers(1, timeout=60)
            started = time.monotonic()
            done = subprocess.run(
                [sys.executable, "-m", "quorvelkest.dask", str(tmp_path / "stars.csv"),
                 str(out), "--scheduler", c.scheduler_address, "--worker-timeout", "3"],
                capture_output=True, text=True, timeout=120)
            elapsed = time.monotonic() - started
        finally:
            if worker is not None:
                worker.kill()
                worker.wait()
    assert done.returncode == 1, done.stderr
    assert "quorvelkest.dask: WorkersLostError: " in done.stderr
    assert ("has had no worker" if workers == "die-for-good" else
            f"Workers died while reducing {tmp_path / 'stars.csv'}") in done.stderr
    assert f"nothing was written to {out}" in done.stderr
    assert elapsed < 60
    assert (folder_state(out) if out.exists() else None) == before
