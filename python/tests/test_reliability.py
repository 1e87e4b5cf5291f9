"""Files the module writes are whole or not at all, one writer at a time, never over the
input; Ctrl-C stops a long call soon and leaves the module as it was."""

import json
import os
import signal
import subprocess
import sys
import time

import numpy as np
import pytest

from conftest import make_catalogue

import quorvelkest as qk
import quorvelkest.dask as qd
from quorvelkest import _core

ALL_OPTIONS = ["--calibrations", ",".join(qk.CALIBRATIONS), "--errors"]


@pytest.fixture(scope="module")
def big_catalogue(tmp_path_factory):
    """A star file of a million stars (a generated catalogue repeated): a block run of it
    with every calibration and the errors takes several seconds."""
    d = tmp_path_factory.mktemp("big")
    base = make_catalogue(d / "base.csv", 20000, seed=5).read_bytes()
    header, body = base.split(b"\n", 1)
    path = d / "big.csv"
    with open(path, "wb") as f:
        f.write(header + b"\n")
        for _ in range(50):
            f.write(body)
    return path


def block_run(stars, out, threads=1, options=ALL_OPTIONS, arrays=False):
    """The compiled block run of the command entry over the whole of a star file."""
    args = qd._parser().parse_args([str(stars), "o", "--scheduler", "-", "--threads",
                                    str(threads), *options])
    names, _ = qd._read_header(str(stars))
    found = qk._tables.find_columns(names, "stromgren", None)
    run = qd._reduce_arrays if arrays else qd._reduce_block
    extra = ("where",) if arrays else ()
    return run(str(stars), 0, os.path.getsize(stars), names, found, "stromgren",
               qd._settings_from(args), str(out), *extra)


# A long call in a process of its own: prints "started" just before the call, then, when
# the call is stopped by KeyboardInterrupt, a line of JSON: when it was caught
# (time.monotonic, the same clock in every process), the process's threads before the
# call and after it, and whether a small call afterwards gives the results of one before.
LONG_CALL = r"""
import json, os, sys, time
sys.path.insert(0, sys.argv[4])
import numpy as np
import quorvelkest as qk
from test_reliability import block_run

kind, stars, out = sys.argv[1:4]

def threads():
    return len(os.listdir("/proc/self/task"))

def small():
    return qk.stromgren([6.03, 5.584], [-0.052, 0.315], [0.110, 0.163], [0.719, 0.477],
                        [2.776, 2.656], calibrations=qk.CALIBRATIONS)["teff_castelli"].tolist()

expect = small()
if kind == "arrays":
    V = np.linspace(5.9, 6.1, 4_000_000)
    call = lambda: qk.stromgren(V, -0.052, 0.110, 0.719, 2.776,
                                errors=(0.005, 0.003, 0.017, 0.010, 0.016),
                                calibrations=qk.CALIBRATIONS, error_calculation=True, threads=2)
else:
    call = lambda: block_run(stars, out, threads=int(kind[-1]))
before = threads()
print("started", flush=True)
try:
    call()
    print(json.dumps({"returned": True}))
except KeyboardInterrupt:
    caught = time.monotonic()
    print(json.dumps({"caught": caught, "threads": [before, threads()], "small": small() == expect}))
"""


def start_long_call(kind, stars, out):
    proc = subprocess.Popen([sys.executable, "-c", LONG_CALL, kind, str(stars), str(out),
                             os.path.dirname(__file__)], stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True)
    line = proc.stdout.readline()
    if line.strip() != "started":
        proc.kill()
        pytest.fail(f"the long call did not start: {line!r} {proc.communicate()[1]}")
    return proc


@pytest.mark.parametrize("kind", ["arrays", "block-1", "block-2"])
def test_ctrl_c_stops_a_long_call_within_two_seconds(tmp_path, big_catalogue, kind):
    out = tmp_path / "result.csv"
    out.write_text("the earlier result\n")
    proc = start_long_call(kind, big_catalogue, out)
    try:
        time.sleep(1.0)
        sent = time.monotonic()
        proc.send_signal(signal.SIGINT)
        stdout, stderr = proc.communicate(timeout=60)
    finally:
        proc.kill()
    assert proc.returncode == 0, stderr
    report = json.loads(stdout.splitlines()[-1])
    assert "caught" in report, "the call ended before the signal"
    assert report["caught"] - sent < 2.0
    # The worker threads are gone and the module works as before.
    assert report["threads"][0] == report["threads"][1]
    assert report["small"]
    # Nothing half-written under the output's name, nor beside it.
    assert out.read_text() == "the earlier result\n"
    assert sorted(os.listdir(tmp_path)) == ["result.csv"]


def test_second_writer_stops_at_once_and_a_killed_writer_leaves_the_earlier_file(
        tmp_path, big_catalogue):
    out = tmp_path / "result.csv"
    out.write_text("the earlier result\n")
    unfinished = tmp_path / "result.csv.unfinished"
    proc = start_long_call("block-1", big_catalogue, out)
    try:
        deadline = time.monotonic() + 60
        while not (unfinished.exists() and unfinished.stat().st_size > 0):
            assert time.monotonic() < deadline and proc.poll() is None, "no result written"
            time.sleep(0.02)
        # Every writer of the module meets the running one's lock.
        small = tmp_path / "small.csv"
        small.write_text("V,b-y,m1,c1\n7.4,0.29,0.16,0.45\n")
        for write in (lambda: _core.write_csv(str(out), ["x"], [np.ones(3)], [False]),
                      lambda: _core.write_csv(str(out), ["x"], [np.ones(3)], [False], True),
                      lambda: block_run(small, out, options=[]),
                      lambda: block_run(small, out, options=[], arrays=True)):
            with pytest.raises(qk.OutputBusyError,
                               match=f'Another run is writing "{out}": nothing was written'):
                write()
        proc.kill()
        proc.wait(timeout=60)
    finally:
        proc.kill()
    assert out.read_text() == "the earlier result\n"
    # The next writer takes the killed one's temporary file for its own.
    _core.write_csv(str(out), ["x"], [np.arange(3.0)], [False])
    assert out.read_text() == "x\n0\n1\n2\n"
    assert not unfinished.exists()


@pytest.mark.parametrize("earlier, expect", [
    (None, "a,b\n3,x\n4,y\n"),                  # a new file gets the header
    ("", "a,b\n3,x\n4,y\n"),
    ("a,b\n1,u\n", "a,b\n1,u\n3,x\n4,y\n"),
    ("a,b\r\n1,u", "a,b\r\n1,u\n3,x\n4,y\n"),   # an unfinished last line is ended
])
def test_append_is_whole_and_keeps_the_file_permissions(tmp_path, earlier, expect):
    out = tmp_path / "table.csv"
    if earlier is not None:
        out.write_bytes(earlier.encode())
        out.chmod(0o640)
    _core.write_csv(str(out), ["a", "b"], [np.array([3.0, 4.0]), ["x", "y"]], [False, False],
                    append=True)
    assert out.read_bytes() == expect.encode()
    if earlier is not None:
        assert out.stat().st_mode & 0o777 == 0o640
    assert sorted(os.listdir(tmp_path)) == ["table.csv"]


def test_output_that_is_the_input_is_refused(tmp_path):
    stars = tmp_path / "stars.csv"
    text = "V,b-y,m1,c1\n7.4,0.29,0.16,0.45\n"
    stars.write_text(text)
    (tmp_path / "link.csv").symlink_to(stars)
    os.link(stars, tmp_path / "hard.csv")
    for name in ("stars.csv", "link.csv", "hard.csv"):
        for arrays in (False, True):
            with pytest.raises(qk.SameFileError, match="is the input file"):
                block_run(stars, tmp_path / name, options=[], arrays=arrays)
    assert stars.read_text() == text
    assert sorted(os.listdir(tmp_path)) == ["hard.csv", "link.csv", "stars.csv"]


def test_a_failed_write_leaves_the_earlier_file(tmp_path):
    """A block whose records fail to read stops the call after the output was opened:
    the earlier result stays, and no temporary file."""
    stars = tmp_path / "stars.csv"
    stars.write_text("V,b-y,m1,c1\n7.4,0.29,0.16,0.45\n1,2,3,4,5\n")
    out = tmp_path / "result.csv"
    out.write_text("the earlier result\n")
    with pytest.raises(ValueError, match="line 3 has 5 fields"):
        block_run(stars, out, options=[])
    assert out.read_text() == "the earlier result\n"
    assert sorted(os.listdir(tmp_path)) == ["result.csv", "stars.csv"]
    # The next call writes the output as usual.
    stars.write_text("V,b-y,m1,c1\n7.4,0.29,0.16,0.45\n")
    assert block_run(stars, out, options=[]) == 1
    assert out.read_text().startswith("V,b-y,m1,c1,hbeta,")
