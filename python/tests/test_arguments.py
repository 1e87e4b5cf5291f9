"""Bad arguments: a Python exception naming the argument, never a crash."""

import os
import subprocess
import sys

import numpy as np
import pandas as pd
import pytest

import quorvelkest

GOOD = dict(V=[7.4, 8.2], by=[0.29, 0.41], m1=[0.16, 0.22], c1=[0.45, 0.35], hbeta=[2.66, 2.59])


def call(**changes):
    args = {**GOOD, **changes}
    rest = {k: v for k, v in args.items() if k not in ("V", "by", "m1", "c1", "hbeta")}
    return quorvelkest.stromgren(args["V"], args["by"], args["m1"], args["c1"], args["hbeta"],
                                 **rest)


@pytest.mark.parametrize("changes,error,words", [
    ({"c1": [0.45, 0.35, 0.4]}, ValueError, "c1 has 3 values, but V has 2"),
    ({"sptype": ["F5V"]}, ValueError, "sptype has 1 values"),
    ({"errors": [[0.01] * 3] * 5}, ValueError, "errors['V'] has 3 values"),
    ({"errors": [0.01] * 4}, ValueError, "five entries"),
    ({"errors": {"V": 0.01, "b-y": 0.01}}, ValueError, "unknown key"),
    ({"m1": ["0.16", "0.22"]}, TypeError, "m1: expected numbers"),
    ({"m1": pd.Series(["0.16", "x"])}, TypeError, "m1: expected numbers"),
    ({"V": [[7.4], [8.2]]}, ValueError, "V: expected a 1-dimensional array"),
    ({"sptype": [1, 2]}, TypeError, "sptype: expected texts"),
    ({"calibrations": ("uvbybeta", "napiwotzki")}, ValueError, "unknown calibration 'napiwotzki'"),
    ({"calibrations": ()}, ValueError, "at least one calibration"),
    ({"a3f0": "crawford"}, ValueError, "a3f0 must be one of"),
    ({"f0g2": 1}, ValueError, "f0g2 must be one of"),
    ({"threads": 0}, ValueError, "threads must be"),
    ({"error_calculation": True}, ValueError, "error_calculation=True needs errors"),
])
def test_bad_arguments_are_named(changes, error, words):
    with pytest.raises(error) as info:
        call(**changes)
    assert words in str(info.value)


@pytest.mark.parametrize("by,types,words", [
    (np.zeros(2), None, "by has 2 values, expected 3"),
    (np.zeros(3), ["A0V", "B5V"], "sptype has 2 values, expected 3"),
])
def test_compiled_part_checks_lengths_itself(by, types, words):
    a = np.zeros(3)
    with pytest.raises(ValueError, match=words):
        quorvelkest._core.stromgren(3, a, by, *[a] * 11, types, ["uvbybeta"], False, 1, 1,
                                    True, False, False, False, 1)


@pytest.mark.parametrize("func,args,words", [
    (quorvelkest.johnson, dict(B=[1.0, 2.0], V=[0.5]), "V has 1 values, but B has 2"),
    (quorvelkest.johnson, dict(B=[1.0], V=[0.5], calibration="casagrande"),
     "calibration must be one of"),
    (quorvelkest.geneva, dict(U=[1.4], V=[0.9], B1=[0.9], B2=[1.5], V1=["1.6"], G=[2.1]),
     "V1: expected numbers"),
])
def test_johnson_and_geneva_arguments(func, args, words):
    with pytest.raises((ValueError, TypeError), match=words.replace("(", r"\(")):
        func(**args)


@pytest.mark.parametrize("table,columns,words", [
    (pd.DataFrame({"Vmag": [7.4], "b-y": [0.29], "m1": [0.16]}), None, "no column for c1"),
    (pd.DataFrame({"Vmag": [7.4], "by": [0.29], "m1": [0.16], "c1": [0.45]}), {"beta": "Hb"},
     "unknown quantity 'beta'"),
    (pd.DataFrame({"Vmag": [7.4], "by": [0.29], "m1": [0.16], "c1": [0.45]}), {"hbeta": "Hb"},
     "no column 'Hb'"),
])
def test_table_column_errors_are_named(table, columns, words):
    with pytest.raises(ValueError, match=words):
        quorvelkest.reduce_table(table, columns=columns)


def test_missing_data_folder_names_file_and_folders(tmp_path):
    empty = tmp_path / "nodata"
    empty.mkdir()
    code = ("import quorvelkest\n"
            "try:\n"
            "    quorvelkest.stromgren(7.4, 0.29, 0.16, 0.45, 2.66)\n"
            "except FileNotFoundError as e:\n"
            "    print('ERROR', e)\n")
    env = {**os.environ, "QUORVEL_KEST_DATA": str(empty)}
    done = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, env=env,
                          cwd=empty)
    assert done.returncode == 0, done.stderr
    assert 'ERROR Calibration table "crawford1975.cal" not found (searched: ' + str(empty) \
        in done.stdout


# What the command line refuses, the module refuses with the same words: the assumed
# [M/H] of the Geneva engine (-1, 0 or 1 only) and negative errors.
GENEVA = dict(U=[1.4], V=[0.9], B1=[0.9], B2=[1.5], V1=[1.6], G=[2.1])
GENEVA_CLI = ["geneva-star", "--U", "1.4", "--V", "0.9", "--B1", "0.9", "--B2", "1.5",
              "--V1", "1.6", "--G", "2.1"]
STAR_CLI = ["star", "--V", "7.4", "--by", "0.29", "--m1", "0.16", "--c1", "0.45",
            "--hbeta", "2.66"]
NEGATIVE = " is negative (an error is 0 or more)"


@pytest.mark.parametrize("call_python,python_message,cli_args,cli_message", [
    (lambda: quorvelkest.geneva(**GENEVA, mh=2), "mh takes -1, 0 or 1",
     GENEVA_CLI + ["--mh", "2"], "--mh takes -1, 0 or 1"),
    (lambda: quorvelkest.geneva(**GENEVA, mh=0.5), "mh takes -1, 0 or 1",
     GENEVA_CLI + ["--mh", "0.5"], "--mh takes -1, 0 or 1"),
    (lambda: quorvelkest.geneva(**GENEVA, mh=[1e300]), "mh takes -1, 0 or 1",
     GENEVA_CLI + ["--mh", "1e300"], "--mh takes -1, 0 or 1"),
    (lambda: call(errors=[[0.01, -0.01]] + [[0.005, 0.005]] * 4),
     "errors['V']: -0.01" + NEGATIVE,
     STAR_CLI + ["--errors", "-0.01,0.005,0.005,0.007,0.005"], '--errors: "-0.01"' + NEGATIVE),
    (lambda: call(errors={"hbeta": -0.5}), "errors['hbeta']: -0.5" + NEGATIVE,
     STAR_CLI + ["--errors", "0,0,0,0,-0.5"], '--errors: "-0.5"' + NEGATIVE),
    (lambda: call(parallax=15.6, eparallax=[0.1, -0.1]), "eparallax: -0.1" + NEGATIVE,
     STAR_CLI + ["--parallax", "15.6", "--eparallax", "-0.1"], '--eparallax: "-0.1"' + NEGATIVE),
])
def test_refused_as_on_the_command_line(cli, call_python, python_message, cli_args,
                                        cli_message):
    with pytest.raises(ValueError) as info:
        call_python()
    assert str(info.value) == python_message
    done = subprocess.run([str(cli), *cli_args], capture_output=True, text=True)
    assert done.returncode == 2, done.stdout
    assert cli_message in done.stderr


def test_accepted_mh_and_errors_of_zero():
    for mh in (-1, 0, 1, [-1.0, 0.0, 1.0, np.nan]):
        n = 4 if isinstance(mh, list) else 1
        out = quorvelkest.geneva(*[np.repeat(GENEVA[k], n) for k in GENEVA], mh=mh)
        assert len(out["teff"]) == n
    out = quorvelkest.geneva(*[np.repeat(GENEVA[k], 2) for k in GENEVA], mh=[0.0, np.nan])
    assert out["warnings"][1] & (1 << 3) and not out["warnings"][0] & (1 << 3)
    call(errors=[[0.0, -0.0]] * 5, parallax=15.6, eparallax=[0.0, -0.0])


# A parallax replaces Mv and r0 only with a known error below 10 % of it; without one it
# is not used and warning 30 says so (1 mas would make the F5 dwarf Mv = -2.6).
def test_parallax_without_a_known_error_is_not_used():
    plain = call()
    for eparallax in (None, np.nan, [np.nan, np.nan]):
        out = call(parallax=1.0, eparallax=eparallax)
        np.testing.assert_array_equal(out["mv"], plain["mv"])
        np.testing.assert_array_equal(out["r0"], plain["r0"])
        assert all(w & (1 << 30) for w in out["warnings"])
        assert all("parallax without a known error" in t for t in out["warning_text"])
    out = call(parallax=15.6, eparallax=0.1)
    np.testing.assert_allclose(out["r0"], 1000 / 15.6, rtol=1e-5)
    assert not any(w & (1 << 30) for w in out["warnings"])
    assert quorvelkest.STROMGREN_WARNINGS[30].startswith("parallax without a known error")
