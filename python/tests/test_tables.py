"""reduce_table with astropy tables (FITS, VOTable) and pandas frames."""

import numpy as np
import pandas as pd
import pytest
from astropy import units as u
from astropy.table import MaskedColumn, Table

import quorvelkest
from conftest import SOURCE, read_stars


@pytest.fixture
def vizier_like():
    """The example catalogue as VizieR would name it, in another order, with a masked
    (null) Hbeta and an extra column."""
    df = read_stars(SOURCE / "data" / "example_stromgren.csv")
    t = Table()
    t["Star"] = df["Name"].to_numpy().astype(str)
    t["SpType"] = df["Spec. Type"].fillna("").to_numpy().astype(str)
    t["c1"] = df["c1"].to_numpy() * u.mag
    t["m1"] = df["m1"].to_numpy() * u.mag
    t["b-y"] = df["b-y"].to_numpy() * u.mag
    t["Vmag"] = df["V"].to_numpy() * u.mag
    hb = df["Hb"].to_numpy().copy()
    t["beta"] = MaskedColumn(hb, mask=[False, False, False, False, True, False], unit=u.mag)
    t["Plx"] = df["parallax"].to_numpy() * u.mas
    t["RAdeg"] = np.arange(6.0)
    return t, df


@pytest.mark.parametrize("fmt,suffix", [("fits", ".fits"), ("votable", ".xml")])
def test_astropy_table_from_file_gets_result_columns_with_units(tmp_path, vizier_like, fmt,
                                                                 suffix):
    t, df = vizier_like
    path = tmp_path / ("stars" + suffix)
    t.write(path, format=fmt)
    read = Table.read(path, format=fmt)
    out = quorvelkest.reduce_table(read, calibrations=("uvbybeta", "ribas"))
    assert out.colnames[:len(read.colnames)] == read.colnames
    assert out["teff_uvbybeta"].unit == u.K and out["r0"].unit == u.pc
    assert out["feh"].unit == u.dex and out["mass"].unit == u.solMass
    # The same numbers as the arrays of the CSV (the masked Hbeta of the G2 star is
    # estimated from its type, as an empty Hb field of a star file).
    ref = quorvelkest.stromgren(df["V"], df["b-y"], df["m1"], df["c1"], df["Hb"],
                                sptype=df["Spec. Type"], parallax=df["parallax"],
                                calibrations=("uvbybeta", "ribas"))
    np.testing.assert_array_equal(out["teff_uvbybeta"].filled(np.nan), ref["teff_uvbybeta"])
    assert out["warnings"][4] & (1 << 2)  # Hbeta estimated from spectral type
    # No value is masked: Ribas 1997 gives nothing for the F5 dwarf.
    assert out["teff_ribas"].mask[3] and not out["teff_ribas"].mask[0]


def test_pandas_frame_gets_columns_and_units_in_attrs():
    df = read_stars(SOURCE / "data" / "example_stromgren.csv")
    out = quorvelkest.reduce_table(df)
    assert list(out.columns[:len(df.columns)]) == list(df.columns)
    assert out["teff_uvbybeta"].dtype == np.float64 and out["region"].dtype == np.int32
    assert out.attrs["units"]["teff_uvbybeta"] == "K"
    assert np.isnan(out["mass"].iloc[3])  # no value is NaN
    assert list(out.columns[len(df.columns):]) == [c for c, _, _ in
                                                   quorvelkest.result_columns()]


def test_columns_mapping_and_prefix():
    df = pd.DataFrame({"V": [7.4], "BY": [0.29], "M_1": [0.16], "C_1": [0.45], "H": [2.66],
                       "teff_uvbybeta": [6000.0]})
    with pytest.raises(ValueError, match="already has column"):
        quorvelkest.reduce_table(df, columns={"hbeta": "H"})
    out = quorvelkest.reduce_table(df, columns={"hbeta": "H"}, prefix="qk_")
    assert round(out["qk_teff_uvbybeta"].iloc[0]) == 6500 and out["teff_uvbybeta"].iloc[0] == 6000


def test_pandas_frame_results_equal_the_arrays_and_leave_the_input_alone():
    calibrations = quorvelkest.CALIBRATIONS
    df = read_stars(SOURCE / "data" / "example_stromgren.csv")
    df.index = df.index + 100  # as a later partition of a Dask frame
    before = df.copy()
    out = quorvelkest.reduce_table(df, calibrations=calibrations, prefix="r_")
    ref = quorvelkest.stromgren(df["V"], df["b-y"], df["m1"], df["c1"], df["Hb"],
                                sptype=df["Spec. Type"], parallax=df["parallax"],
                                eparallax=df["e(parallax)"], vsini=df["vsini"],
                                calibrations=calibrations)
    for name, _, dtype in quorvelkest.result_columns(calibrations=calibrations):
        col = out["r_" + name]
        assert col.dtype == dtype and list(col.index) == list(df.index), name
        np.testing.assert_array_equal(col.to_numpy(), ref[name], err_msg=name)
    # The result shares no memory with the input frame.
    out.loc[:, "V"] = 0.0
    out.loc[:, "Spec. Type"] = "x"
    pd.testing.assert_frame_equal(df, before)
