"""quorvelkest.stromgren against the command line's file run on the same stars."""

import math

import numpy as np
import pandas as pd
import pytest

import quorvelkest
from conftest import (SOURCE, compare_stromgren, make_catalogue, read_stars, run_cli,
                      stromgren_from_frame, unreadable_index_rows)

ALL = ("uvbybeta", "ribas", "balona", "moon", "castelli")


@pytest.mark.parametrize("errors", [False, True])
def test_example_catalogue_equals_command_line(cli, tmp_path, errors):
    src = SOURCE / "data" / "example_stromgren.csv"
    out = tmp_path / "out.csv"
    run_cli("stromgren", src, out, "--calibrations", ",".join(ALL), *(["--errors"] if errors else []))
    res = stromgren_from_frame(read_stars(src), calibrations=ALL, error_calculation=errors)
    assert compare_stromgren(res, out, ALL) == 6
    # Vega, by hand from the README: Teff 9550 K, log g 3.9851 with uvbybeta.
    assert round(res["teff_uvbybeta"][0]) == 9550 and res["logg_uvbybeta"][0] == pytest.approx(3.9851, abs=5e-5)


# The settings of the Calibration Settings page, each against the command line's options.
SETTINGS = [
    ({}, []),
    ({"a3f0": "old", "f0g2": "old"}, ["--a3f0", "old", "--f0g2", "old"]),
    ({"deredden": False}, ["--no-deredden"]),
    ({"use_input_sptype": True}, ["--use-input-sptype"]),
    ({"teff_recheck": True, "error_calculation": True}, ["--teff-recheck", "--errors"]),
]


@pytest.fixture(scope="module")
def catalogue(tmp_path_factory):
    path = make_catalogue(tmp_path_factory.mktemp("cat") / "stars.csv", 3000, seed=7)
    return path, read_stars(path)


@pytest.mark.parametrize("settings,options", SETTINGS)
def test_generated_catalogue_equals_command_line(cli, tmp_path, catalogue, settings, options):
    path, df = catalogue
    out = tmp_path / "out.csv"
    run_cli("stromgren", path, out, "--calibrations", ",".join(ALL), *options)
    res = stromgren_from_frame(df, calibrations=ALL, **settings)
    # Every star, those with a field that is not a number included (no value in both).
    assert 0 < len(unreadable_index_rows(df)) < 40
    assert compare_stromgren(res, out, ALL) == len(df)


def test_unreadable_index_gives_nan_and_warning(catalogue):
    _, df = catalogue
    bad = df[["V", "b-y", "m1", "c1"]].isna().any(axis=1).to_numpy()
    assert bad.any()
    with pytest.warns(RuntimeWarning, match="not a finite number"):
        res = stromgren_from_frame(df)
    assert np.isnan(res["teff_uvbybeta"][bad]).all() and np.isnan(res["mv"][bad]).all()
    assert (res["warnings"][bad] & (1 << 21)).all() and (res["warnings"][bad] & (1 << 23)).all()


def test_same_results_for_any_thread_count(catalogue):
    _, df = catalogue
    one = stromgren_from_frame(df, calibrations=ALL, error_calculation=True, threads=1)
    three = stromgren_from_frame(df, calibrations=ALL, error_calculation=True, threads=3)
    for k, v in one.items():
        np.testing.assert_array_equal(v, three[k], err_msg=k)


def test_scalars_give_scalars_and_nan_for_no_value():
    r = quorvelkest.stromgren(7.4, 0.29, 0.16, 0.45, 2.66)
    assert round(r["teff_uvbybeta"]) == 6500 and r["region"] == 4 and r["region_name"] == "MS F0-G2"
    assert math.isnan(r["mass"]) and math.isnan(r["e_teff_uvbybeta"])  # never 9999
    # Out of the input limits (b-y = 2.5): not reduced, warning 23, no values.
    r = quorvelkest.stromgren(7.4, 2.5, 0.16, 0.45, 2.66, calibrations="ribas")
    assert r["warnings"] == 1 << 23 and math.isnan(r["teff_ribas"]) and math.isnan(r["by0"])
    assert r["warning_text"] == "input value out of reasonable limits; "


@pytest.mark.parametrize("value", [np.nan, np.inf, -np.inf, 1e300])
def test_nan_or_inf_index_is_no_value(value):
    with pytest.warns(RuntimeWarning):
        r = quorvelkest.stromgren([7.4, 7.4], [0.29, value], 0.16, 0.45, 2.66)
    assert round(r["teff_uvbybeta"][0]) == 6500 and math.isnan(r["teff_uvbybeta"][1])
    assert r["warnings"][1] & (1 << 21) and r["warnings"][1] & (1 << 23)


def test_error_beyond_the_range_of_its_index_is_unknown():
    # e(Hβ) = 450 on an F5 supergiant (a fuzz finding): unknown, as a NaN error is.
    errs = {"V": 0.01, "by": 0.005, "m1": 0.005, "c1": 0.007}
    runs = {e: quorvelkest.stromgren(6.0, 0.32, 0.1, 1.3, 2.64, vsini=20.0,
                                     errors={**errs, "hbeta": e}, error_calculation=True)
            for e in (450.0, np.nan)}
    assert runs[450.0]["warnings"] & (1 << 22)
    assert math.isnan(runs[450.0]["e_mv"]) and math.isnan(runs[450.0]["e_feh"])
    for k, v in runs[np.nan].items():
        assert runs[450.0][k] == v or (isinstance(v, float) and math.isnan(v)
                                       and math.isnan(runs[450.0][k])), k


class _Text(str):
    pass


def test_spectral_types_in_every_accepted_form_read_as_plain_texts():
    # Texts read in place (ASCII, non-ASCII, a str subclass, None and NaN as no type) and
    # sequences that are converted first (bytes) give the results of the plain texts.
    given = ["A0V", None, np.nan, np.float64("nan"), "G2V é", _Text("F8Ib"), "", "F5V"]
    plain = ["A0V", "", "", "", "G2V é", "F8Ib", "", "F5V"]
    n = len(plain)

    def run(types):
        return quorvelkest.stromgren([7.4] * n, 0.29, 0.16, 0.45, 2.66, sptype=types,
                                     use_input_sptype=True, calibrations=ALL)

    expect = run(plain)
    assert list(expect["sptype"][[0, 4, 5]]) == ["A0V", "G2V é", "F8Ib"]
    forms = [given, tuple(given), np.array(given, dtype=object),
             pd.Series(given, dtype=object), given[:4] + [b"G2V \xc3\xa9"] + given[5:]]
    for types in forms:
        got = run(types)
        for k, v in expect.items():
            np.testing.assert_array_equal(got[k], v, err_msg=f"{k} from {type(types)}")
    one = run("F8Ib")  # one text for every star
    assert set(one["sptype"]) == {"F8Ib"} and len(set(one["teff_uvbybeta"])) == 1
    with pytest.raises(TypeError, match="sptype: expected texts"):
        run(given[:7] + [pd.NA])
