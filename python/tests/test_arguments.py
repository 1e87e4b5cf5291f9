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
