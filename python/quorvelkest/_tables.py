"""reduce_table: an astropy Table or a pandas DataFrame in, the same table with the result
columns (with units) out."""

import re

import numpy as np

SYSTEMS = ("stromgren", "johnson", "geneva")

# Quantities of each system: argument name -> normalised column names that feed it
# (lower case; blanks, brackets, parentheses and underscores removed).
_QUANTITIES = {
    "stromgren": {
        "V": ("v", "vmag"),
        "by": ("b-y", "by", "b-ymag", "bymag"),
        "m1": ("m1", "m1mag"),
        "c1": ("c1", "c1mag"),
        "hbeta": ("hb", "hbeta", "beta", "h-beta", "hbetamag", "betamag"),
        "e_V": ("ev", "evmag", "verr", "vmagerr"),
        "e_by": ("eb-y", "eby", "b-yerr", "byerr"),
        "e_m1": ("em1", "m1err"),
        "e_c1": ("ec1", "c1err"),
        "e_hbeta": ("ehb", "ehbeta", "ebeta", "hbetaerr", "betaerr"),
        "sptype": ("spec.type", "sptype", "sp", "mk", "spectraltype", "spt"),
        "parallax": ("parallax", "plx"),
        "eparallax": ("eparallax", "eplx", "plxerr", "parallaxerr"),
        "vsini": ("vsini",),
    },
    "johnson": {
        "B": ("b", "bmag"),
        "V": ("v", "vmag"),
        "R": ("r", "rmag", "rcmag", "rc"),
        "I": ("i", "imag", "icmag", "ic"),
        "J": ("j", "jmag"),
        "H": ("h", "hmag"),
        "K": ("k", "kmag", "ks", "ksmag"),
        "feh": ("feh", "fe/h"),
        "ebv": ("eb-v", "ebv"),
    },
    "geneva": {
        "U": ("u", "u-b"),
        "V": ("v", "v-b"),
        "B1": ("b1", "b1-b"),
        "B2": ("b2", "b2-b"),
        "V1": ("v1", "v1-b"),
        "G": ("g", "g-b"),
        "eb2v1": ("eb2v1", "eb2-v1"),
        "mh": ("mh", "m/h", "fe/h", "feh"),
    },
}
_REQUIRED = {
    "stromgren": ("V", "by", "m1", "c1"),
    "johnson": (),
    "geneva": ("U", "V", "B1", "B2", "V1", "G"),
}
_TEXTS = {"sptype"}


def result_columns(system="stromgren", calibrations=("uvbybeta",)):
    """The result columns reduce_table adds, in order: a list of (name, unit, numpy dtype)
    (unit None for counts, codes and texts; dtype object for texts)."""
    from . import _core

    f, i32, u32, obj = np.dtype("float64"), np.dtype("int32"), np.dtype("uint32"), np.dtype("O")
    if system == "stromgren":
        from . import CALIBRATIONS

        if isinstance(calibrations, str):
            calibrations = (calibrations,)
        # The order of the result file, whatever the order asked.
        asked = [x.lower() for x in calibrations]
        cols = [(name, unit, f) for name, unit in
                _core.stromgren_result_columns([c for c in CALIBRATIONS if c in asked])]
        cols += [("region", None, i32), ("region_name", None, obj), ("sptype", None, obj),
                 ("warnings", None, u32), ("warning_text", None, obj)]
        return cols
    if system == "johnson":
        cols = [(name, unit, f) for name, unit in _core.johnson_result_columns()]
    elif system == "geneva":
        cols = [(name, unit, f) for name, unit in _core.geneva_result_columns()]
    else:
        raise ValueError(f"system must be one of {', '.join(SYSTEMS)}, not {system!r}")
    cols += [("sptype", None, obj), ("warnings", None, u32)]
    if system == "johnson":
        u8 = np.dtype("uint8")
        cols += [("out_of_range", None, u8), ("out_of_limits", None, u8)]
    return cols + [("warning_text", None, obj)]


def _normalise(name):
    return re.sub(r"[\s()\[\]_]", "", str(name)).lower()


def find_columns(names, system, columns=None):
    """Which column feeds which quantity: {quantity: column name}. columns maps quantity
    names to column names and takes precedence over the recognised names."""
    if system not in _QUANTITIES:
        raise ValueError(f"system must be one of {', '.join(SYSTEMS)}, not {system!r}")
    quantities = _QUANTITIES[system]
    names = [str(n) for n in names]
    found = {}
    for q, col in (columns or {}).items():
        if q not in quantities:
            raise ValueError(f"columns: unknown quantity {q!r} for {system} (known: "
                             f"{', '.join(quantities)})")
        if col not in names:
            raise ValueError(f"columns: no column {col!r} in the table (columns: "
                             f"{', '.join(names)})")
        found[q] = col
    taken = set(found.values())
    for q, aliases in quantities.items():
        if q in found:
            continue
        for n in names:
            if n not in taken and _normalise(n) in aliases:
                found[q] = n
                taken.add(n)
                break
    missing = [q for q in _REQUIRED[system] if q not in found]
    if missing:
        raise ValueError(f"no column for {', '.join(missing)} (columns: {', '.join(names)}); "
                         "name it with columns={quantity: column}")
    return found


def _is_pandas(table):
    try:
        import pandas as pd
    except ImportError:
        return False
    return isinstance(table, pd.DataFrame)


def reduce_columns(col, found, system, settings, rows=False):
    """Reduces the stars of a table given column by column: col(q) is the column of
    quantity q (None when found has no column for it), found the quantities with a
    column (find_columns), settings the keyword settings of stromgren(), johnson() or
    geneva(). Returns the result dict and result_columns() of the run. rows: the numeric
    Strömgren results also as the rows of one array, "__values__" (in the order of
    result_columns)."""
    from . import _geneva, _stromgren, johnson

    kwargs = dict(settings)
    if system == "stromgren":
        errs = {k: col("e_" + k) for k in ("V", "by", "m1", "c1", "hbeta")}
        if any(v is not None for v in errs.values()) and "errors" not in kwargs:
            kwargs["errors"] = {k: (v if v is not None else np.nan) for k, v in errs.items()}
        for q in ("sptype", "parallax", "eparallax", "vsini"):
            if q in found and q not in kwargs:
                kwargs[q] = col(q)
        res = _stromgren_call(_stromgren, (col("V"), col("by"), col("m1"), col("c1"),
                                           col("hbeta")), kwargs, rows)
        return res, result_columns("stromgren", kwargs.get("calibrations", ("uvbybeta",)))
    if system == "johnson":
        for q in ("feh", "ebv"):
            if q in found and q not in kwargs:
                kwargs[q] = col(q)
        res = johnson(*[col(q) for q in ("B", "V", "R", "I", "J", "H", "K")], **kwargs)
        return res, result_columns("johnson")
    # An [M/H] column holds the stars' values, as a Geneva star file does; an mh keyword
    # is one of the choices of geneva().
    mh_column = "mh" in found and "mh" not in kwargs
    for q in ("eb2v1", "mh"):
        if q in found and q not in kwargs:
            kwargs[q] = col(q)
    res = _geneva(*[col(q) for q in ("U", "V", "B1", "B2", "V1", "G")],
                  mh_choices=not mh_column, **kwargs)
    return res, result_columns("geneva")


def _stromgren_call(function, indices, kwargs, rows):
    """stromgren(*indices, **kwargs) through _stromgren (the same checks of the keywords)."""
    import inspect

    from . import stromgren

    bound = inspect.signature(stromgren).bind(*indices, **kwargs)
    bound.apply_defaults()
    return function(*bound.arguments.values(), rows=rows)


def reduce_table(table, system="stromgren", columns=None, *, prefix="", **settings):
    """Reduces every row of an astropy Table or a pandas DataFrame.

    Parameters
    ----------
    table : astropy.table.Table (or QTable) or pandas.DataFrame, one star per row.
    system : "stromgren", "johnson" or "geneva".
    columns : dict mapping quantity names (the argument names of stromgren(), johnson()
        or geneva(); errors of the Strömgren indices as "e_V", "e_by", "e_m1", "e_c1",
        "e_hbeta") to column names. Quantities not mapped are found by the usual
        names, case-insensitive: e.g. V/Vmag, b-y/by/(b-y), m1, c1, Hb/beta/Hbeta,
        e(V)/e_Vmag, SpType/Sp/MK/"Spec. Type", Plx/parallax, vsini; B/Bmag ... Ks;
        [Fe/H]; U, V, B1, B2, V1, G, E(B2-V1), [M/H].
    prefix : put before every result column name (to keep clear of existing columns).
    **settings : the keyword settings of stromgren(), johnson() or geneva() (for the
        Strömgren errors: error columns found are passed on automatically).

    Returns
    -------
    A new table of the same kind: the input columns and the result columns of
    result_columns(). astropy: columns with units (K, dex, mag, pc, solMass, solRad),
    no value masked (NaN underneath). pandas: NaN for no value, the units in
    ``df.attrs["units"]``.

    Raises
    ------
    ValueError : an unknown system, quantity or column name, a required quantity without
        a column, or a result column name that the table already has.
    TypeError : a column that does not hold numbers (texts for the spectral type).
    """
    if system not in SYSTEMS:
        raise ValueError(f"system must be one of {', '.join(SYSTEMS)}, not {system!r}")
    pandas = _is_pandas(table)
    names = list(table.columns) if pandas else list(table.colnames)
    found = find_columns(names, system, columns)

    def col(q):
        if q not in found:
            return None
        c = table[found[q]]
        if q in _TEXTS:
            return c
        if pandas:
            return c
        return np.ma.asarray(c) if getattr(c, "mask", None) is not None else np.asarray(c)

    res, cols = reduce_columns(col, found, system, settings, rows=pandas)

    n = len(table)
    clash = [prefix + c[0] for c in cols if prefix + c[0] in names]
    if clash:
        raise ValueError(f"the table already has column(s) {', '.join(clash)}; "
                         "choose another prefix=")
    if pandas:
        import pandas as pd

        values = res.get("__values__")
        if values is not None:
            # The numbers as one block of columns, taken without a copy; the other
            # columns added one by one.
            k = len(values)
            assert [c[0] for c in cols[:k]] == list(res)[:k]
            results = pd.DataFrame(values.T, index=table.index,
                                   columns=[prefix + c[0] for c in cols[:k]], copy=False)
            rest = cols[k:]
        else:
            results, rest = pd.DataFrame(index=table.index), cols
        for name, unit, dtype in rest:
            # Texts as the module's str objects (not through a numpy unicode array).
            v = np.asarray(res[name], dtype=object if dtype.kind == "O" else None)
            if v.ndim == 0:
                v = np.full(n, v.item(), dtype=dtype)
            results[prefix + name] = pd.Series(v.astype(dtype, copy=False), index=table.index)
        # The input columns copied (the result shares no memory with the input table),
        # the result columns as they are.
        out = pd.concat([table.copy(), results], axis=1, copy=False)
        out.attrs = dict(table.attrs)
        out.attrs["units"] = {**table.attrs.get("units", {}),
                              **{prefix + c: u for c, u, _ in cols if u}}
        return out

    import astropy.units as u
    from astropy.table import Column, MaskedColumn

    out = table.copy()
    for name, unit, dtype in cols:
        v = np.asarray(res[name])
        if v.ndim == 0:
            v = np.full(n, v.item(), dtype=dtype)
        v = v.astype(dtype, copy=False)
        if dtype.kind == "f":
            out[prefix + name] = MaskedColumn(v, mask=np.isnan(v), unit=u.Unit(unit),
                                              name=prefix + name)
        elif name == "region":
            out[prefix + name] = MaskedColumn(v, mask=v == 0, name=prefix + name)
        elif dtype.kind == "O":
            out[prefix + name] = Column(v.astype(str), name=prefix + name)
        else:
            out[prefix + name] = Column(v, name=prefix + name)
    return out
