"""Quorvel Kest from Python: stellar parameters from Strömgren uvbyβ, Johnson and Geneva
photometry.

The functions take numpy arrays (or scalars, lists, pandas Series, astropy columns) and
return a dict of named numpy arrays, one element per star. They call the same C++ core
routines as the command line ``quorvel-kest``, star by star, so the numbers are those of
a ``quorvel-kest stromgren`` (``johnson``, ``geneva``) file run on the same stars and
settings. "No value" is NaN (never 9999). The reductions run on worker threads with the
GIL released.

    stromgren(V, by, m1, c1, hbeta, ...)   Strömgren uvbyβ: Teff, log g, [Fe/H], E(b-y),
                                           Mv, distance, spectral type, with errors
    johnson(B=, V=, R=, I=, J=, H=, K=)    Teff from Johnson-Cousins and 2MASS colours
    geneva(U, V, B1, B2, V1, G)            Teff, log g, [M/H] from Geneva photometry
    reduce_table(table, system=...)        an astropy Table or a pandas DataFrame in,
                                           the same table with result columns (with units)
    quorvelkest.dask.reduce_dataframe      the same over a Dask DataFrame on a cluster

The calibration tables are looked up in the folder named by the environment variable
QUORVEL_KEST_DATA; the package sets it to its own data/ folder unless it is already set.

Ctrl-C (or any signal whose Python handler raises) stops a long call within a fraction of
a second when the call was made on Python's main thread: the worker threads finish the
block of stars they are on, and the handler's exception (KeyboardInterrupt) is raised;
no result is returned. Every file the module writes is written whole or not at all: to
"NAME.unfinished" beside it, renamed over NAME at the end, and removed when the call
fails or is interrupted, the earlier NAME left as it was. A second writer of the same
file meanwhile gets OutputBusyError (a BlockingIOError), an output that is the call's
input SameFileError (a shutil.SameFileError).
"""

import numbers
import os
import warnings as _warnings
from pathlib import Path

import numpy as np

_DATA = Path(__file__).resolve().parent / "data"
if not os.environ.get("QUORVEL_KEST_DATA") and _DATA.is_dir():
    os.environ["QUORVEL_KEST_DATA"] = str(_DATA)

from . import _core  # noqa: E402

DataFileError = _core.DataFileError  # a FileNotFoundError
OutputBusyError = _core.OutputBusyError  # a BlockingIOError: another run writes the output
SameFileError = _core.SameFileError  # a shutil.SameFileError: the output is the input

__all__ = [
    "stromgren",
    "johnson",
    "geneva",
    "reduce_table",
    "CALIBRATIONS",
    "STROMGREN_WARNINGS",
    "GENEVA_WARNINGS",
    "REGION_NAMES",
    "DataFileError",
    "OutputBusyError",
    "SameFileError",
    "result_columns",
    "quantities",
]

#: The Strömgren calibration groups, in the order of the result file's columns.
CALIBRATIONS = ("uvbybeta", "ribas", "balona", "moon", "castelli")

#: Texts of the Strömgren warnings 0 to 30 (bit n of ``warnings`` is warning n).
STROMGREN_WARNINGS = tuple(_core.stromgren_warning_texts())

#: Texts of the Johnson/Geneva warnings 1 to 17 (bit n of ``warnings``; element 0 unused).
GENEVA_WARNINGS = tuple(_core.geneva_warning_texts())

#: Names of the photometric regions 1 to 8 (region 0: not classified).
REGION_NAMES = ("", "MS B0-A0", "MS A0-A3", "MS A3-F0", "MS F0-G2", "MS G2-", "SG B0-A5",
                "SG A0-F5", "SG F5-G5")

_A3F0 = {"old": 0, "domingo": 1}
_F0G2 = {"old": 0, "nissen": 1}
_JOHNSON = {"bessell": 0, "ramirez": 1}


# ---------------------------------------------------------------------------------------
# Arguments


def _is_scalar(x):
    return np.ndim(x) == 0 and not isinstance(x, (list, tuple))


# The argument of each quantity of the core's vocabulary (quantities()):
# canonical name -> argument name of stromgren(), johnson() or geneva(). The errors of
# the Strömgren indices are the keys of the errors argument, "e_" before them.
ARGUMENTS = {
    "stromgren": {"V": "V", "e_V": "e_V", "b-y": "by", "e_b-y": "e_by", "m1": "m1",
                  "e_m1": "e_m1", "c1": "c1", "e_c1": "e_c1", "Hb": "hbeta",
                  "e_Hb": "e_hbeta", "SpType": "sptype", "Plx": "parallax",
                  "e_Plx": "eparallax", "vsini": "vsini"},
    "johnson": {"B": "B", "V": "V", "R": "R", "I": "I", "J": "J", "H": "H", "K": "K",
                "Fe/H": "feh", "E(B-V)": "ebv"},
    "geneva": {"U": "U", "V": "V", "B1": "B1", "B2": "B2", "V1": "V1", "G": "G",
               "E(B2-V1)": "eb2v1", "[M/H]": "mh"},
}
# Argument name (as the messages name it) -> quantity, for the units of the arguments.
_ARGUMENT_QUANTITY = {
    system: {**{a: q for q, a in names.items()},
             **({f"errors[{a[2:]!r}]": q for q, a in names.items() if a.startswith("e_")}
                if system == "stromgren" else {})}
    for system, names in ARGUMENTS.items()}


def quantities(system="stromgren"):
    """The quantities a system reads from a table's columns, as the command line's
    --columns and reduce_table's columns= name them, in the order of the system's star
    file: a list of dicts with name (canonical), argument (the argument of stromgren(),
    johnson() or geneva() it feeds; None for a star's name or a colour that derives a
    magnitude), required, aliases (column names recognised, any case), text (read as
    texts) and unit (the unit the reduction reads its numbers in)."""
    out = []
    for q in _core.quantities(system):
        q = dict(q)
        q["argument"] = ARGUMENTS[system].get(q["name"])
        del q["field"]
        out.append(q)
    return out


def _unit_text(unit):
    """An astropy unit as text ("" for none or dimensionless)."""
    if unit is None:
        return ""
    try:
        return unit.to_string()
    except AttributeError:
        return str(unit)


def _in_unit(a, unit, name, system):
    """The numbers a (float64) of argument `name` that came with `unit` (an astropy unit)
    in the unit the reduction reads: as they are when they are in it already (or have
    no unit), converted on their decimal digits with the units the table readers know,
    else by astropy; ValueError naming the argument and the unit when the unit is not one
    of the quantity."""
    text = _unit_text(unit)
    quantity = _ARGUMENT_QUANTITY[system].get(name) if system else None
    if not text or quantity is None:
        return a
    try:
        multiplier, shift = _core.unit_scale(system, quantity, text, name)
    except ValueError as refused:
        target = next(q["unit"] for q in _core.quantities(system) if q["name"] == quantity)
        try:
            from astropy import units as u

            return np.ascontiguousarray(
                (a * unit).to_value(u.Unit(target)), dtype=np.float64)
        except Exception:
            raise refused from None
    if multiplier == 1 and shift == 0:
        return a
    return _core.column_values([a], 0, -1, -1, 1, [(multiplier, shift)])


def _numeric(x, name, system=None):
    """x as a 1-D float64 array (masked and missing values as NaN); TypeError naming the
    argument for anything that is not numbers. An astropy Quantity, or a Column with a
    unit, is converted to the unit the reduction reads (system: the system of the
    argument; None: units not looked at)."""
    unit = getattr(x, "unit", None) if not isinstance(x, (str, bytes)) else None
    if not hasattr(unit, "to_string"):
        unit = None  # not an astropy unit
    if hasattr(x, "to_numpy") and not isinstance(x, np.ndarray):  # pandas Series
        if getattr(x, "dtype", None) == np.float64:
            return np.ascontiguousarray(x.to_numpy())  # no copy: NaN is no value already
        try:
            x = x.to_numpy(dtype=float, na_value=np.nan)
        except (TypeError, ValueError) as e:
            raise TypeError(f"{name}: expected numbers, got {x.dtype} values ({e})") from None
    if isinstance(x, np.ma.MaskedArray):
        if x.dtype.kind not in "fiub":
            raise TypeError(f"{name}: expected numbers, got dtype {x.dtype}")
        x = x.astype(float).filled(np.nan)
    if hasattr(x, "unit") and hasattr(x, "value"):  # astropy Quantity or Column with unit
        x = getattr(x, "value")
    a = np.asarray(x)
    if a.dtype.kind == "O":
        try:
            a = np.array([np.nan if v is None else v for v in a.ravel()], dtype=float)
        except (TypeError, ValueError):
            raise TypeError(f"{name}: expected numbers, got objects such as "
                            f"{next((v for v in a.ravel() if not isinstance(v, numbers.Number)), '?')!r}") from None
    elif a.dtype.kind not in "fiu":
        raise TypeError(f"{name}: expected numbers, got dtype {a.dtype}")
    a = a.astype(np.float64, copy=False)
    if a.ndim > 1:
        raise ValueError(f"{name}: expected a 1-dimensional array, got shape {a.shape}")
    return _in_unit(np.ascontiguousarray(a.ravel()), unit, name, system)


class _Args:
    """Collects the per-star arguments of one call and checks that they have one length."""

    def __init__(self, system=None):
        self.n = None
        self.first = None
        self.scalar = True
        self.system = system  # the units of the arguments are those of its quantities

    def take(self, x, name, default=np.nan):
        if x is None:
            return ("fill", default)
        a = _numeric(x, name, self.system)
        if not _is_scalar(x):
            self.scalar = False
            if self.n is None:
                self.n, self.first = len(a), name
            elif len(a) != self.n:
                raise ValueError(f"{name} has {len(a)} values, but {self.first} has {self.n}")
            return ("array", a)
        return ("fill", float(a[0]))

    def texts(self, x, name, plain=False):
        """The texts of a per-star argument: ("fill", text), ("array", values) or None.
        Unless plain, a list (or the list of a 1-D object array or pandas Series) is passed
        as it is: the compiled module reads its str, None and NaN elements and raises
        _core.NotTexts for anything else, and the caller then asks again with plain."""
        if x is None:
            return None
        if isinstance(x, str):
            return ("fill", x)
        if hasattr(x, "to_numpy"):
            x = x.to_numpy(dtype=object)
        if not plain and type(x) is list:
            out = x
        elif not plain and type(x) is np.ndarray and x.dtype == object and x.ndim == 1:
            out = x.tolist()
        else:
            out = _plain_texts(x, name)
        self.scalar = False
        if self.n is None:
            self.n, self.first = len(out), name
        elif len(out) != self.n:
            raise ValueError(f"{name} has {len(out)} values, but {self.first} has {self.n}")
        return ("array", out)

    def length(self):
        return 1 if self.n is None else self.n

    def array(self, taken):
        kind, value = taken
        if kind == "array":
            return value
        return np.full(self.length(), value, dtype=np.float64)

    def column(self, taken):
        """As array(), but a value that holds for every star as an array of that one value
        (the compiled Strömgren reduction reads it for every star)."""
        kind, value = taken
        if kind == "array":
            return value
        return np.full(1, value, dtype=np.float64)


def _plain_texts(x, name):
    """x as a list of str: None, NaN and masked elements as "", bytes decoded as UTF-8;
    TypeError naming the argument for anything else."""
    if isinstance(x, np.ma.MaskedArray):
        x = x.astype(object).filled(None)
    values = np.asarray(x, dtype=object).ravel().tolist()
    out = values if all(type(v) is str for v in values) else []
    for v in values if out is not values else ():
        if type(v) is str or isinstance(v, str):
            out.append(v)
        elif v is None or (isinstance(v, float) and v != v) or v is np.ma.masked:
            out.append("")
        elif isinstance(v, bytes):
            out.append(v.decode("utf-8", "replace"))
        else:
            raise TypeError(f"{name}: expected texts, got {type(v).__name__} {v!r}")
    return out


def _choice(value, table, name):
    if isinstance(value, str) and value.lower() in table:
        return table[value.lower()]
    raise ValueError(f"{name} must be one of {', '.join(repr(k) for k in table)}, not {value!r}")


def _threads(threads):
    if threads is None:
        return 0
    if isinstance(threads, bool) or not isinstance(threads, numbers.Integral) or threads < 1:
        raise ValueError(f"threads must be a whole number of at least 1 (or None), not {threads!r}")
    return int(threads)


def _scalar_result(result, scalar):
    if not scalar:
        for k, v in result.items():
            if isinstance(v, list):
                result[k] = np.array(v, dtype=object)
        return result
    out = {}
    for k, v in result.items():
        if k == "__values__":
            continue
        x = v[0]
        out[k] = x.item() if hasattr(x, "item") else x
    return out


def _warn_bad_index(result, mask_bits, system, stacklevel=3):
    bad = np.asarray(result["warnings"]) & mask_bits
    count = int(np.count_nonzero(bad))
    if count:
        _warnings.warn(f"{system}: {count} star(s) with an index that is not a finite number "
                       "(results NaN, warning bit set)", RuntimeWarning, stacklevel=stacklevel)


# ---------------------------------------------------------------------------------------
# Strömgren


def stromgren(V, by, m1, c1, hbeta=None, *, sptype=None, errors=None, parallax=None,
              eparallax=None, vsini=None, calibrations=("uvbybeta",), error_calculation=False,
              a3f0="domingo", f0g2="nissen", deredden=True, use_input_sptype=False,
              teff_recheck=False, threads=None):
    """Stellar parameters from Strömgren uvbyβ photometry, star by star as the file run.

    Parameters (one value per star; arrays, or scalars that hold for every star)
    ----------
    V, by, m1, c1 : V magnitude, (b-y), m1, c1 [mag]. NaN or inf: the star is not
        reduced (warnings 21 and 23 set, results NaN) and a RuntimeWarning is issued.
    hbeta : Hβ index [mag]; NaN or None where not measured. With a spectral type it is
        then estimated from the type (warning 2), as in a star file.
    sptype : spectral type with luminosity class (e.g. "A0V", "F8Ib"), or None/"".
    errors : errors of V, (b-y), m1, c1, Hβ: a dict with those keys ("V", "by", "m1",
        "c1", "hbeta"), a sequence of five arrays, or an (n, 5) array. Needed for
        error_calculation. A NaN error, or one larger in size than the whole range
        accepted for its index (22 for V, 1.6 for (b-y), 2.8 for m1, 3.7 for c1, 1.5 for
        Hβ, as in a star file), is unknown (warning 22): the result errors that depend
        on it are NaN. A negative error is refused (ValueError), as on the command line.
    parallax, eparallax : parallax and its error [mas]; a parallax of NaN or 0 is not
        given. The parallax replaces Mv and r0 when its error is below 10 % of it; a NaN
        (or missing) error is unknown and the parallax is then not used (warning 30); a
        negative error is refused (ValueError).
    vsini : v sin i [km/s]; NaN: not given (no rotation correction), as an empty field.

    Settings (defaults as in the window)
    --------
    calibrations : one name or a sequence of names of Teff/log g calibrations, each
        giving its own four result columns (teff_NAME, e_teff_NAME, logg_NAME,
        e_logg_NAME):

        "uvbybeta"  Napiwotzki, Schönberner & Wenske 1993, A&A 268, 653 (default);
                    regions 1-6; about ±200 K and ±0.2 dex from mid-B to early F.
        "ribas"     Ribas, Jordi, Torra & Giménez 1997, A&A 327, 207; regions 1-4,
                    main-sequence stars of about 7000-20000 K; also mass and radius
                    (substitute tables: the paper's accuracies do not apply).
        "balona"    Balona 1994, MNRAS 268, 119; regions 1-4; empirical polynomials,
                    also the bolometric correction; no accuracy quoted.
        "moon"      Moon 1985, Comm. Univ. London Obs. 78; regions 1-4 and 6; gravities
                    from the bundled synthetic grids.
        "castelli"  Castelli, Gratton & Kurucz 1997, A&A 318, 841 (colours of Clem et
                    al. 2004, AJ 127, 1227; Hβ of Smalley & Dworetsky 1995, A&A 293,
                    446); regions 1-6; about 3500-40000 K, log g 2.0-5.0.

    error_calculation : the error estimate from the five perturbed passes (e_* results).
    a3f0 : dereddening of A3-F0 stars, "domingo" (Domingo & Figueras 1999) or "old".
    f0g2 : dereddening of F0-G2 stars, "nissen" (Schuster & Nissen 1989) or "old".
    deredden : False for "do not deredden colors".
    use_input_sptype : the region from the given spectral type ("use input SPTyp").
    teff_recheck : "use Teff for region recheck"; implies use_input_sptype, as the window
        ticks both boxes together.
    threads : worker threads (default: one per core). The results are the same for any
        number.

    Returns
    -------
    dict of numpy arrays (of scalars when every per-star argument was a scalar):
        hbeta (as used: measured or estimated), by0, m0, c0, eby, e_eby, dc0, dm0, mv,
        e_mv, r0 [pc], dmb (bol. cor.), feh, e_feh, mass [Msun], radius [Rsun],
        teff_NAME, e_teff_NAME [K], logg_NAME, e_logg_NAME [dex] per calibration;
        region (1-8, 0 = not classified), region_name, sptype (given or estimated from
        Teff), warnings (bit n = warning n, see STROMGREN_WARNINGS) and warning_text
        (the Warnings column of a result file). mv, feh, eby and their errors, mass and
        radius are those of the last calibration in the order uvbybeta, ribas, balona,
        moon, castelli, as in a result file.

    Raises
    ------
    TypeError : an argument that is not numbers (texts for sptype).
    ValueError : arrays of different lengths, an unknown calibration or setting, a
        negative error.
    DataFileError (a FileNotFoundError) : a calibration table or model grid cannot be
        found; the message names the file and the folders searched.
    """
    return _stromgren(V, by, m1, c1, hbeta, sptype, errors, parallax, eparallax, vsini,
                      calibrations, error_calculation, a3f0, f0g2, deredden, use_input_sptype,
                      teff_recheck, threads)


def _stromgren(V, by, m1, c1, hbeta, sptype, errors, parallax, eparallax, vsini, calibrations,
               error_calculation, a3f0, f0g2, deredden, use_input_sptype, teff_recheck, threads,
               rows=False):
    """stromgren(); rows: the numeric results as rows of one array, also returned as
    "__values__" (for a table, which takes it as one block of columns)."""
    # Spectral types are first given to the compiled module as they come (a list of str
    # is read there without a conversion); other elements make it ask for plain texts.
    for plain in (False, True):
        args = _Args("stromgren")
        cols = {}
        for name, x in (("V", V), ("by", by), ("m1", m1), ("c1", c1), ("hbeta", hbeta),
                        ("parallax", parallax), ("eparallax", eparallax), ("vsini", vsini)):
            cols[name] = args.take(x, name)
        errs = _errors(errors, args)
        types = args.texts(sptype, "sptype", plain)

        if isinstance(calibrations, str):
            calibrations = (calibrations,)
        try:
            calibrations = list(calibrations)
        except TypeError:
            raise TypeError(f"calibrations must be a name or a sequence of names, not "
                            f"{calibrations!r}") from None
        if not calibrations:
            raise ValueError("calibrations: at least one calibration is needed")
        for c in calibrations:
            if not isinstance(c, str) or c.lower() not in CALIBRATIONS:
                raise ValueError(f"calibrations: unknown calibration {c!r} (known: "
                                 f"{', '.join(CALIBRATIONS)})")
        calibrations = [c.lower() for c in calibrations]
        if error_calculation and errors is None:
            raise ValueError("error_calculation=True needs errors")

        if teff_recheck:
            use_input_sptype = True  # the window couples the two boxes, the command line too
        # Values that hold for every star go in as arrays of one value.
        arr = {k: args.column(v) for k, v in cols.items()}
        earr = [args.column(e) for e in errs]
        typelist = None if types is None else [types[1]] if types[0] == "fill" else types[1]
        try:
            settings = _stromgren_settings(
                calibrations, bool(error_calculation), _choice(a3f0, _A3F0, "a3f0"),
                _choice(f0g2, _F0G2, "f0g2"), bool(deredden), bool(use_input_sptype),
                bool(teff_recheck), _threads(threads))
            settings.errors_given = errors is not None
            settings.rows = rows
            result = _core.stromgren(
                args.length(),
                [arr["V"], arr["by"], arr["m1"], arr["c1"], arr["hbeta"], *earr,
                 arr["parallax"], arr["eparallax"], arr["vsini"]], typelist, settings)
        except _core.NotTexts:
            if plain:
                raise
            continue
        break
    _warn_bad_index(result, 1 << 21, "stromgren", 4)
    return _scalar_result(result, args.scalar)


def _stromgren_settings(calibrations, error_calculation, a3f0, f0g2, deredden,
                        use_input_sptype, teff_recheck, threads):
    """The settings of a Strömgren call of _core (stromgren, reduce_stromgren_block)."""
    s = _core.StromgrenSettings()
    s.calibrations = calibrations
    s.error_calculation = error_calculation
    s.a3f0 = a3f0
    s.f0g2 = f0g2
    s.deredden = deredden
    s.use_input_sptype = use_input_sptype
    s.teff_recheck = teff_recheck
    s.threads = threads
    return s


_ERROR_KEYS = ("V", "by", "m1", "c1", "hbeta")


def _errors(errors, args):
    if errors is None:
        return [("fill", 0.0)] * 5
    if isinstance(errors, dict):
        unknown = set(errors) - set(_ERROR_KEYS)
        if unknown:
            raise ValueError(f"errors: unknown key(s) {sorted(unknown)} (known: "
                             f"{', '.join(_ERROR_KEYS)})")
        return [args.take(errors.get(k), f"errors[{k!r}]") for k in _ERROR_KEYS]
    if isinstance(errors, np.ndarray) and errors.ndim == 2:
        if errors.shape[1] != 5:
            raise ValueError(f"errors: an array of shape (n, 5) expected, got {errors.shape}")
        return [args.take(errors[:, k], f"errors[{_ERROR_KEYS[k]!r}]") for k in range(5)]
    try:
        items = list(errors)
    except TypeError:
        raise TypeError("errors must be a dict, a sequence of five arrays or an (n, 5) "
                        "array") from None
    if len(items) != 5:
        raise ValueError(f"errors: five entries expected (V, by, m1, c1, hbeta), got {len(items)}")
    return [args.take(x, f"errors[{k!r}]") for x, k in zip(items, _ERROR_KEYS)]


# ---------------------------------------------------------------------------------------
# Johnson


def johnson(B=None, V=None, R=None, I=None, J=None, H=None, K=None, *,  # noqa: E741
            feh=None, ebv=None, calibration="ramirez", giant=False, threads=None):
    """Effective temperatures from Johnson-Cousins and 2MASS colours, as the Johnson file run.

    Parameters (one value per star; arrays, or scalars that hold for every star)
    ----------
    B, V, R, I, J, H, K : magnitudes [mag]; NaN or None where not measured. The colours
        B-V, V-R, V-I, V-J, V-H, V-K are formed where both magnitudes are given.
        Infinity counts as not a number (warning 3).
    feh : [Fe/H] for the Ramirez 2005 relations (NaN or None: 0).
    ebv : colour excess E(B-V); each colour is dereddened with the Schlafly & Finkbeiner
        2011 ratios before the relations (NaN or None: no dereddening).
    calibration : "ramirez" (default, as in the window) or "bessell":

        "bessell"  Bessell, Castelli & Plez 1998, A&A 333, 231: Teff from B-V (also
                   log g and radius), V-I and V-K polynomials; valid for about
                   -0.5 <= B-V <= 2.0, -1 < V-I < 1, 1.5 < V-K < 10 (not enforced).
        "ramirez"  Ramírez & Meléndez 2005, ApJ 626, 465 (table 2, IRFM scale): Teff
                   from each of the six colours with [Fe/H], dwarf or giant
                   coefficients; no range enforced.

    giant : the giant relations of Ramirez 2005.
    threads : worker threads (default: one per core).

    Returns
    -------
    dict of numpy arrays: bv, vr, vi, vj, vh, vk [mag]; teff_bv, teff_vr, teff_vi,
    teff_vj, teff_vh, teff_vk [K] (the colours the calibration gives), logg [dex] and
    radius [Rsun] (Bessell 1998, from B-V), teff_combined and e_teff_combined [K] (the
    mean of the temperatures of the colours inside their relation's published range,
    weighted by each relation's published scatter), sptype (from the combined
    temperature, else from the first colour measured), warnings (bit n = warning n, see
    GENEVA_WARNINGS), out_of_range and out_of_limits (bit k for colour k in the order
    B-V, V-R, V-I, V-J, V-H, V-K: outside the relation's published range, left out of the
    combined value; outside the input limits of the window, no temperature, as in a
    file run), warning_text (the Warnings column of a result file).
    """
    args = _Args("johnson")
    mags = [args.take(x, name) for x, name in
            ((B, "B"), (V, "V"), (R, "R"), (I, "I"), (J, "J"), (H, "H"), (K, "K"))]
    f = args.take(feh, "feh", default=0.0)
    e = args.take(ebv, "ebv")
    cal = _choice(calibration, _JOHNSON, "calibration")
    result = _core.johnson(*[args.array(m) for m in mags], args.array(f), args.array(e), cal,
                           bool(giant), _threads(threads))
    _warn_bad_index(result, 1 << 3, "johnson")
    return _scalar_result(result, args.scalar)


# ---------------------------------------------------------------------------------------
# Geneva


def geneva(U, V, B1, B2, V1, G, *, eb2v1=None, mh=0.0, threads=None):
    """Teff, log g and [M/H] from Geneva photometry, as the Geneva file run.

    The program's own engine inverts a synthetic grid of 411 solar-composition ATLAS9
    models (3500-50000 K, log g 0-5; Kurucz fluxes through the Rufener & Nicolet 1988
    passbands, zero points from Vega); not empirically corrected. Parameters d, m2
    (Golay 1980, Vistas Astron. 24, 141) and Z (Cramer & Maeder 1980, A&A 88, 135); X,
    Y, pT and pG are not computed (always NaN). Range: stars with (B2-V1)0 <= 0.5
    (about 5300 K and hotter for dwarfs); no log g for B stars.

    Parameters (one value per star; arrays, or scalars that hold for every star)
    ----------
    U, V, B1, B2, V1, G : the indices [U-B], [V-B], [B1-B], [B2-B], [V1-B], [G-B] [mag].
        NaN or inf: not reduced (warning 3, results NaN) and a RuntimeWarning.
    eb2v1 : colour excess E(B2-V1) (None or NaN: 0).
    mh : assumed metallicity [M/H] given to the engine: -1, 0 or 1, the choices of the
        window and of the command line's --mh (default 0; NaN: not a number, warning 3).
        Any other value is refused (ValueError); reduce_table reads a star file's [M/H]
        column as the Geneva file run does.
    threads : worker threads (default: one per core).

    Returns
    -------
    dict of numpy arrays: d, m2, x, y, z, dv1g, pt, pg, teff, e_teff [K], logg, e_logg,
    feh, e_feh [dex], sptype, warnings (bit n = warning n, see GENEVA_WARNINGS),
    warning_text. A star with (B2-V1)0 > 0.5 gets warning 2 and no results.
    """
    return _geneva(U, V, B1, B2, V1, G, eb2v1=eb2v1, mh=mh, threads=threads)


def _geneva(U, V, B1, B2, V1, G, *, eb2v1=None, mh=0.0, threads=None, mh_choices=True):
    """geneva(); mh_choices False: mh is a star file's [M/H] column, read as the Geneva
    file run reads it (any number)."""
    args = _Args("geneva")
    idx = [args.take(x, name) for x, name in
           ((U, "U"), (V, "V"), (B1, "B1"), (B2, "B2"), (V1, "V1"), (G, "G"))]
    e = args.take(eb2v1, "eb2v1", default=0.0)
    m = args.array(args.take(mh, "mh", default=0.0))
    # The choices of the window and of the command line's --mh; NaN is a star's value
    # that is not a number (warning 3). (A star file's [M/H] column is read as written.)
    if mh_choices and np.any(np.isfinite(m) & ~np.isin(m, (-1.0, 0.0, 1.0))):
        raise ValueError("mh takes -1, 0 or 1")
    result = _core.geneva(*[args.array(x) for x in idx], args.array(e), m, _threads(threads))
    _warn_bad_index(result, 1 << 3, "geneva")
    return _scalar_result(result, args.scalar)


# ---------------------------------------------------------------------------------------
# Tables

from ._tables import reduce_table, result_columns  # noqa: E402
