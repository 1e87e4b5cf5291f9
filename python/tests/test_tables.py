"""reduce_table with astropy tables (FITS, VOTable) and pandas frames."""

import numpy as np
import pandas as pd
import pytest
from astropy import units as u
from astropy.table import MaskedColumn, Table

import quorvelkest
from conftest import SOURCE, printed, read_result, read_stars, run_cli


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
    # Logarithms have no unit (their descriptions give it): a VOTable allows no "dex".
    assert out["feh"].unit is None and "dex" in out["feh"].description
    assert out["mass"].unit == u.solMass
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


# ---------------------------------------------------------------------------------------
# The column vocabulary of the core: the same columns, units and derived magnitudes as a
# table run of the command line.

def colour_table(n=490, seed=29):
    """Johnson stars given as V and two colours only (as VizieR often has them)."""
    rng = np.random.default_rng(seed)
    t = Table()
    t["Name"] = [f"star {i}" for i in range(n)]
    t["Vmag"] = np.round(rng.uniform(5, 12, n), 3)
    t["B-V"] = np.round(rng.uniform(-0.3, 1.8, n), 3)
    t["V-K"] = np.round(rng.uniform(-0.8, 5.0, n), 3)
    return t


def test_colour_only_johnson_table_gives_the_temperatures_of_the_command_line(cli, tmp_path):
    path, out = tmp_path / "colours.fits", tmp_path / "out.csv"
    colour_table().write(path)
    run_cli("johnson", path, out, "--calibration", "ramirez")
    header, rows = read_result(out, True, join_warnings=True)
    res = quorvelkest.reduce_table(Table.read(path), system="johnson", calibration="ramirez")
    col = {h: i for i, h in enumerate(header)}
    diffs = []
    for h, key, d in (("B-V", "bv", 4), ("V-K", "vk", 4), ("Ramirez 2005 Teff(B-V)", "teff_bv", 0),
                      ("Ramirez 2005 Teff(V-K)", "teff_vk", 0), ("Teff (combined)",
                                                                  "teff_combined", 0),
                      ("e(Teff combined)", "e_teff_combined", 0)):
        values = res[key].filled(np.nan)
        diffs += [(i, h, r[col[h]], printed(values[i], d)) for i, r in enumerate(rows)
                  if r[col[h]] != printed(values[i], d)]
    assert not diffs, diffs[:10]
    found = np.isfinite(res["teff_combined"].filled(np.nan))
    assert found.sum() == sum(r[col["Teff (combined)"]] != "NA" for r in rows) > 300


def test_johnson_colours_and_reddening_columns_are_read_per_star():
    t = colour_table(6)
    t["E(B-V)"] = [0.0, 0.1, 0.2, np.nan, 0.05, 0.3]
    got = quorvelkest.reduce_table(t, system="johnson")
    # B = V + (B-V) and K = V - (V-K), rounded to the decimals of the two numbers.
    B = np.array([float(f"{v + c:.3f}") for v, c in zip(t["Vmag"], t["B-V"])])
    K = np.array([float(f"{v - c:.3f}") for v, c in zip(t["Vmag"], t["V-K"])])
    ref = quorvelkest.johnson(B=B, V=t["Vmag"], K=K, ebv=np.asarray(t["E(B-V)"]))
    for key in ("bv", "vk", "teff_bv", "teff_vk", "teff_combined"):
        np.testing.assert_array_equal(got[key].filled(np.nan), ref[key], err_msg=key)


@pytest.mark.parametrize("columns", [{"Hb": "H"}, {"hbeta": "H"}, {"HB": "H", "b-y": "BY"},
                                     {"by": "BY", "Plx": "par", "hbeta": "H"}])
def test_columns_take_the_command_line_quantity_names_and_the_argument_names(columns):
    df = pd.DataFrame({"V": [7.4], "BY": [0.29], "M_1": [0.16], "C_1": [0.45], "H": [2.66],
                       "par": [15.0], "e_par": [0.1]})
    out = quorvelkest.reduce_table(df, columns=columns)
    ref = quorvelkest.stromgren(7.4, 0.29, 0.16, 0.45, 2.66,
                                parallax=15.0 if "Plx" in columns else None)
    assert out["teff_uvbybeta"].iloc[0] == ref["teff_uvbybeta"]
    assert out["r0"].iloc[0] == ref["r0"]


# Units: a column's (or a Quantity's) unit, converted on the decimal digits as the table
# readers convert it; the same numbers as in the reduction's own unit.
UNIT_CASES = [
    ("Plx", "parallax", 15.25, u.mas, 0.01525, u.arcsec),
    ("Plx", "parallax", 15.25, u.mas, 15250.0, u.uas),
    ("e_Vmag", "e_V", 0.012, u.mag, 12.0, u.mmag),
    ("vsini", "vsini", 42.5, u.km / u.s, 42500.0, u.m / u.s),
]


@pytest.mark.parametrize("column,argument,value,unit,scaled,other", UNIT_CASES)
def test_units_of_columns_and_quantities_are_converted(column, argument, value, unit, scaled,
                                                       other):
    t = Table({"V": [7.4, 6.1] * u.mag, "b-y": [0.29, -0.05], "m1": [0.16, 0.09],
               "c1": [0.45, 0.5], "Hb": [2.66, 2.72], "e_Plx": [0.1, 0.1] * u.mas,
               "SpType": ["F5V", "B5V"]})
    plain, converted = t.copy(), t.copy()
    plain[column] = [value, value] * unit
    converted[column] = [scaled, scaled] * other
    settings = dict(calibrations=("uvbybeta", "ribas"), error_calculation=argument == "e_V")
    if argument == "e_V":
        settings["errors"] = {"V": 0.01, "by": 0.005, "m1": 0.005, "c1": 0.007, "hbeta": 0.005}
        plain.remove_column(column)
        converted.remove_column(column)
        settings["errors"]["V"] = [value, value] * unit
        a = quorvelkest.reduce_table(plain, **settings)
        settings["errors"]["V"] = [scaled, scaled] * other
        b = quorvelkest.reduce_table(converted, **settings)
    else:
        a = quorvelkest.reduce_table(plain, **settings)
        b = quorvelkest.reduce_table(converted, **settings)
        # The same through the arguments of stromgren() as astropy Quantities.
        args = dict(sptype=["F5V", "B5V"], eparallax=[0.1, 0.1] * u.mas)
        args[argument] = [scaled, scaled] * other
        c = quorvelkest.stromgren([7.4, 6.1], [0.29, -0.05], [0.16, 0.09], [0.45, 0.5],
                                  [2.66, 2.72], calibrations=("uvbybeta", "ribas"), **args)
        np.testing.assert_array_equal(c["mv"], a["mv"].filled(np.nan))
    for key in ("teff_uvbybeta", "mv", "e_mv", "r0", "teff_ribas"):
        np.testing.assert_array_equal(a[key].filled(np.nan), b[key].filled(np.nan),
                                      err_msg=key)


def test_a_value_in_the_reduction_s_unit_passes_unchanged_and_others_are_refused():
    rng = np.random.default_rng(3)
    x = rng.uniform(-1, 30, 1000)
    for unit, argument in ((u.mas, "parallax"), (u.mag, "V"), (u.km / u.s, "vsini")):
        got = quorvelkest._numeric(x * unit, argument, "stromgren")
        assert got.tobytes() == x.tobytes(), unit
    # A masked column with a unit, and a pandas frame's units.
    masked = MaskedColumn([0.015, 0.01], mask=[False, True], unit=u.arcsec)
    np.testing.assert_array_equal(quorvelkest._numeric(masked, "parallax", "stromgren"),
                                  [15.0, np.nan])
    df = pd.DataFrame({"V": [7.4], "b-y": [0.29], "m1": [0.16], "c1": [0.45], "Hb": [2.66],
                       "Plx": [0.015], "e_Plx": [0.1]})
    df.attrs["units"] = {"Plx": "arcsec"}
    assert quorvelkest.reduce_table(df)["r0"].iloc[0] == \
        quorvelkest.stromgren(7.4, 0.29, 0.16, 0.45, 2.66, parallax=15.0, eparallax=0.1)["r0"]
    # A unit astropy converts but the table readers do not know: astropy's conversion.
    np.testing.assert_allclose(quorvelkest._numeric((15 * u.mas).to(u.rad), "parallax",
                                                    "stromgren"), [15.0], rtol=1e-12)
    for call, words in (
            (lambda: quorvelkest.stromgren(7.4, 0.29, 0.16, 0.45, 2.66, parallax=15 * u.K),
             'parallax has the unit "K"'),
            (lambda: quorvelkest.johnson(B=8.0, V=7 * u.arcsec), 'V has the unit "arcsec"'),
            (lambda: quorvelkest.geneva(1.4, 0.9, 0.9, 1.5, 1.6, 2.1, eb2v1=0.1 * u.km),
             'eb2v1 has the unit "km"'),
            (lambda: quorvelkest.reduce_table(Table({"V": [7.4], "b-y": [0.29], "m1": [0.16],
                                                     "c1": [0.45], "Plx": [3.0] * u.mag})),
             'column "Plx" has the unit "mag"')):
        with pytest.raises(ValueError, match=words.replace("(", r"\(")):
            call()


# ---------------------------------------------------------------------------------------
# Result tables: the core's descriptions and UCDs, written by astropy to FITS, VOTable and
# ECSV and read back.

@pytest.mark.parametrize("system,table,settings", [
    ("stromgren", "vizier", dict(calibrations=quorvelkest.CALIBRATIONS)),
    ("johnson", "colours", dict(calibration="bessell")),
    ("geneva", "geneva", {}),
])
def test_result_tables_carry_the_core_s_metadata_and_write_to_fits_votable_ecsv(
        tmp_path, vizier_like, system, table, settings):
    import warnings

    from astropy.io.votable import parse
    from astropy.io.votable.ucd import check_ucd

    if table == "vizier":
        t = vizier_like[0]
    elif table == "colours":
        t = colour_table(20)
    else:
        t = Table({"Name": ["a", "b"], "U-B": [1.4, 1.3], "V-B": [0.9, 0.8], "B1-B": [0.9, 0.9],
                   "B2-B": [1.5, 1.4], "V1-B": [1.6, 1.5], "G-B": [2.1, 2.0]})
    out = quorvelkest.reduce_table(t, system=system, **settings)
    added = out.colnames[len(t.colnames):]
    for name in added:
        assert out[name].description, name
        assert check_ucd(out[name].meta["ucd"], check_controlled_vocabulary=True), name
    assert out["warnings"].dtype == np.int64
    for fmt, suffix in (("fits", ".fits"), ("votable", ".vot"), ("ascii.ecsv", ".ecsv")):
        path = tmp_path / ("out" + suffix)
        out.write(path, format=fmt)
        with warnings.catch_warnings():
            warnings.simplefilter("error")
            if fmt == "votable":
                parse(str(path), verify="exception")
            back = Table.read(path, format=fmt)
        for name in added:
            a, b = out[name], back[name]
            if a.dtype.kind in "US":
                # The readers keep no blanks at the end of a text.
                end = str.rstrip
                b = b.filled("") if hasattr(b, "filled") else b  # FITS: empty is masked
                assert [end(str(x)) for x in a] == [str(x) for x in b], (fmt, name)
            else:
                np.testing.assert_array_equal(np.ma.filled(a, 0), np.ma.filled(b, 0),
                                              err_msg=f"{fmt} {name}")
            if fmt != "fits":
                assert b.description.split() == a.description.split(), (fmt, name)
        assert (back["region_name"] == "MS F0-G2").sum() == (out["region_name"] == "MS F0-G2").sum() \
            if system == "stromgren" else True
