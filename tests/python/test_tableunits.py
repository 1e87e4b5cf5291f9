"""Units of star-table columns: tables whose magnitudes, errors, parallaxes and v sin i are
in other units (mmag, arcsec, uas, m/s) reduce exactly as the same stars in mag, mas and
km/s and as the equivalent star file; a unit that is not known, or not one of its
quantity, stops the run naming the column and the unit. Johnson tables: an E(B-V) column
dereddens each star as the star file's column 11 does, and as --ebv does for all stars.
"""
import decimal

import numpy as np
import pytest
from astropy import units as u
from astropy.io import fits
from astropy.table import Table

from test_tables import (INPUT_KINDS, JOHNSON, STROMGREN, STROMGREN_NAMES, STROMGREN_TYPES,
                         table, writecsv, writetable)

# The columns converted, with the unit the reduction reads and the one of the other table:
# the values of the other table are the decimal values times the factor.
OTHER_UNITS = {
    "e_Vmag": (u.mag, u.mmag, 1000),
    "e_b-y": (u.mag, u.mmag, 1000),
    "e_beta": (u.mag, u.mmag, 1000),
    "Plx": (u.mas, u.arcsec, decimal.Decimal("0.001")),
    "e_Plx": (u.mas, u.uas, 1000),
    "vsini": (u.km / u.s, u.m / u.s, 1000),
}


def scaled(value, factor, dtype):
    """The value (of the column's type) whose shortest decimal text is the value's times the
    factor, exactly in decimals."""
    if dtype is np.int16:
        return int(int(value) * factor)
    return str(decimal.Decimal(np.format_float_positional(value)) * decimal.Decimal(factor))


def unittable(other):
    """The Strömgren stars with units: those of the reduction, or the other ones."""
    t = table(STROMGREN, STROMGREN_NAMES, STROMGREN_TYPES)
    for name, dtype in zip(STROMGREN_NAMES, STROMGREN_TYPES):
        if dtype is str:
            continue
        own, alternative, factor = OTHER_UNITS.get(name, (u.mag, None, 1))
        if other and alternative is not None:
            column = t[name]
            data = [scaled(v, factor, dtype) for v in column.data.data]
            kind = np.int32 if dtype is np.int16 else dtype
            t[name] = type(column)(np.array(data, dtype=kind), name=name, mask=column.mask)
            t[name].unit = alternative
        else:
            t[name].unit = own
    return t


def vizier_tsv(t, path):
    """A VizieR tab-separated table: names, units, dashes, then the rows."""
    names = t.colnames
    units = ["" if t[n].unit is None else t[n].unit.to_string("cds") for n in names]
    with open(path, "w") as f:
        f.write("\t".join(names) + "\n" + "\t".join(units) + "\n")
        f.write("\t".join("-" * max(len(n), 3) for n in names) + "\n")
        for row in t:
            cells = []
            for n in names:
                v = row[n]
                if np.ma.is_masked(v):
                    cells.append("")
                elif isinstance(v, np.floating):
                    cells.append(np.format_float_positional(v))
                else:
                    cells.append(str(v))
            f.write("\t".join(cells) + "\n")


def writeunittable(t, path, kind):
    if kind == "tsv":  # astropy's tab-separated writer keeps no units
        vizier_tsv(t, path)
    else:
        writetable(t, path, kind)


@pytest.mark.parametrize("kind,name", INPUT_KINDS)
def test_tables_in_other_units_reduce_as_the_stars_in_the_reductions_units(qk, tmp_path, kind, name):
    writecsv(tmp_path / "cat.csv", STROMGREN, 15)
    settings = ["--calibrations", "uvbybeta,ribas,balona", "--errors"]
    qk("stromgren", tmp_path / "cat.csv", tmp_path / "fromcsv.csv", *settings)
    for other in (False, True):
        path = tmp_path / (("other_" if other else "own_") + name)
        writeunittable(unittable(other), path, kind)
        out = tmp_path / ("other.csv" if other else "own.csv")
        p = qk("stromgren", path, out, *settings)
        assert out.read_bytes() == (tmp_path / "fromcsv.csv").read_bytes(), (other, p.stderr)
        if other:
            assert 'Plx <- column "Plx" (arcsec, converted to mas)' in p.stderr
            assert 'e_V <- column "e_Vmag" (mmag, converted to mag)' in p.stderr
        else:
            assert "converted" not in p.stderr


@pytest.mark.parametrize("column,unit,says", [
    ("e_Vmag", "furlong", 'column "e_Vmag" has the unit "furlong", which is not a unit'),
    ("Plx", "mag", 'column "Plx" has the unit "mag", a unit of a magnitude, not of a parallax'),
    ("vsini", "mas", 'column "vsini" has the unit "mas", a unit of a parallax, not of a velocity'),
])
def test_unknown_and_incompatible_units_stop_the_run(qk, tmp_path, column, unit, says):
    t = table(STROMGREN, STROMGREN_NAMES, STROMGREN_TYPES)
    hdu = fits.table_to_hdu(t)
    k = t.colnames.index(column) + 1
    hdu.header[f"TUNIT{k}"] = unit
    hdu.writeto(tmp_path / "cat.fits")
    out = tmp_path / "out.csv"
    p = qk("stromgren", tmp_path / "cat.fits", out, check=False)
    assert p.returncode == 1, p.stderr
    assert says in p.stderr and str(tmp_path / "cat.fits") in p.stderr, p.stderr
    assert not out.exists()


def test_johnson_reddening_column_as_the_star_files_and_ebv(qk, tmp_path):
    names = ["Name", "Bmag", "Vmag", "Rmag", "Imag", "Jmag", "Hmag", "Kmag", "[Fe/H]"]
    types = [str] + [np.float64] * 7 + [np.float32]
    reddenings = [0.1, 0.25, None, 0.05]  # None: the run's value
    rows = [r + (e,) for r, e in zip(JOHNSON, reddenings)]
    settings = ["--calibration", "ramirez"]
    # Per star: the star file's column 11, and the table's E(B-V) column (empty: --ebv).
    writecsv(tmp_path / "j.csv", [r[:8] + ("0",) + r[8:] for r in rows], 11)
    for alias in ("E(B-V)", "EBV", "E_B-V_"):
        t = table(rows, names + [alias], types + [np.float32])
        t.write(tmp_path / "j.fits", overwrite=True)
        for ebv in ([], ["--ebv", "0.15"]):
            qk("johnson", tmp_path / "j.csv", tmp_path / "a.csv", *settings, *ebv)
            p = qk("johnson", tmp_path / "j.fits", tmp_path / "b.csv", *settings, *ebv)
            assert (tmp_path / "b.csv").read_bytes() == (tmp_path / "a.csv").read_bytes(), alias
            assert f'E(B-V) <- column "{alias}"' in p.stderr
    # The same E(B-V) for every star: a column of it gives what --ebv gives.
    t = table([r + (0.15,) for r in JOHNSON], names + ["E(B-V)"], types + [np.float32])
    t.write(tmp_path / "c.fits", overwrite=True)
    table(JOHNSON, names, types).write(tmp_path / "n.fits", overwrite=True)
    qk("johnson", tmp_path / "c.fits", tmp_path / "c.csv", *settings)
    p = qk("johnson", tmp_path / "n.fits", tmp_path / "n.csv", *settings, "--ebv", "0.15")
    assert (tmp_path / "c.csv").read_bytes() == (tmp_path / "n.csv").read_bytes()
    assert "E(B-V): no column, the run's E(B-V) (--ebv) for every star" in p.stderr
    qk("johnson", tmp_path / "n.fits", tmp_path / "plain.csv", *settings)
    assert (tmp_path / "plain.csv").read_bytes() != (tmp_path / "n.csv").read_bytes()
