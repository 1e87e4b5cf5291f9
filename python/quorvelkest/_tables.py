"""reduce_table: an astropy Table or a pandas DataFrame in, the same table with the result
columns (with units) out."""

import re

import numpy as np

SYSTEMS = ("stromgren", "johnson", "geneva")

# The quantities each system reads from a table's columns, their aliases and units are the
# core's (quantities()); ARGUMENTS gives the argument each one feeds.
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


# The column of a result file that holds each result (its classic CSV header name), for
# the names, UCDs and descriptions of the core's result columns (tables/columns.cpp); a
# calibration's results are "teff_" etc. with its key. None: no column of a result file.
_CSV_NAMES = {
    "stromgren": {"hbeta": "Hb", "by0": "(b-y)0", "m0": "m0", "c0": "c0", "eby": "E(b-y)",
                  "e_eby": "e(E(b-y))", "dc0": "dc0", "dm0": "dm0", "mv": "Mv",
                  "e_mv": "e(Mv)", "r0": "r0", "dmb": "dmb", "feh": "Fe/H",
                  "e_feh": "e(Fe/H)", "mass": "Mass", "radius": "Radius", "region": None,
                  "region_name": "Region", "sptype": "Spec. Type", "warnings": "",
                  "warning_text": "Warnings"},
    "johnson": {"bv": "B-V", "vr": "V-R", "vi": "V-I", "vj": "V-J", "vh": "V-H", "vk": "V-K",
                "logg": "logg", "radius": "Radius", "teff_combined": "Teff (combined)",
                "e_teff_combined": "e(Teff combined)", "sptype": "Spec. Type",
                "warnings": "", "out_of_range": None, "out_of_limits": None,
                "warning_text": "Warnings"},
    "geneva": {"d": "d", "m2": "m2", "x": "X", "y": "Y", "z": "Z", "dv1g": "d(V1-G)",
               "pt": "pT", "pg": "pG", "teff": "Teff", "e_teff": "e(Teff)", "logg": "logg",
               "e_logg": "e(logg)", "feh": "Fe/H", "e_feh": "e(Fe/H)", "sptype": "Spec. Type",
               "warnings": "", "warning_text": "Warnings"},
}
_COLOURS = ("B-V", "V-R", "V-I", "V-J", "V-H", "V-K")
# The results that have no column in a result file: description and UCD.
_OWN_FACTS = {
    "region": ("Photometric region: 1 to 8 (REGION_NAMES), 0 not classified",
               "meta.code.class"),
    "out_of_range": ("Colours outside their relation's published range, left out of the "
                     "combined Teff: bit k for colour k of B-V, V-R, V-I, V-J, V-H, V-K",
                     "meta.code.qual"),
    "out_of_limits": ("Colours outside the input limits, no Teff: bit k for colour k of "
                      "B-V, V-R, V-I, V-J, V-H, V-K", "meta.code.qual"),
}


def result_metadata(system="stromgren", calibrations=("uvbybeta",), calibration="ramirez"):
    """The core's facts of the result columns reduce_table adds: {key: {"name": the
    column's name in FITS/VOTable/ECSV results, "csvname": its classic CSV header name
    (None where a result file has no such column), "description", "ucd"}}."""
    from . import CALIBRATIONS, _core

    if isinstance(calibrations, str):
        calibrations = (calibrations,)
    asked = [c.lower() for c in calibrations]
    ticked = [c for c in CALIBRATIONS if c in asked]
    setting = ticked if system == "stromgren" else [str(calibration).lower()]
    facts = _core.result_column_facts(_core.result_header(system, setting), system)
    bycsv = {}
    for f in facts:
        bycsv.setdefault(f["csvname"], f)
    out = {}
    for key, _, _ in result_columns(system, calibrations):
        csvname = _CSV_NAMES[system].get(key)
        fact = None
        if system == "stromgren" and key not in _CSV_NAMES[system]:
            # teff_, e_teff_, logg_, e_logg_ of a calibration: its four columns after the
            # fixed ones, in the same order.
            quantity, _, group = key.rpartition("_")
            first = [f["csvname"] for f in facts].index("Warnings") + 1
            at = first + 4 * ticked.index(group) + \
                ("teff", "e_teff", "logg", "e_logg").index(quantity)
            fact = facts[at]
        elif system == "johnson" and key.startswith("teff_") and key != "teff_combined":
            colour = next(c for c in _COLOURS if c.replace("-", "").lower() == key[5:])
            fact = next((f for f in facts if f["csvname"].endswith(f" Teff({colour})")), None)
            if fact is None:
                fact = {"csvname": None, "name": "Teff_" + colour.replace("-", "_"),
                        "description": f"Effective temperature from {colour} (not given by "
                                       "this calibration)",
                        "ucd": "phys.temperature.effective"}
        elif csvname is not None:
            fact = bycsv[csvname]
        if fact is None:
            description, ucd = _OWN_FACTS[key]
            fact = {"csvname": None, "name": None, "description": description, "ucd": ucd}
        out[key] = {"name": fact["name"], "csvname": fact["csvname"] if csvname != "" else None,
                    "description": fact["description"], "ucd": fact["ucd"]}
    return out


def _quantity_names(system, columns):
    """columns= with its keys as the core's quantity names: a canonical name (any case) or
    the argument it feeds ("hbeta" for Hb, "by" for b-y, "parallax" for Plx, as earlier
    versions named them). ValueError for an unknown key."""
    from . import ARGUMENTS, _core

    if system not in SYSTEMS:
        raise ValueError(f"system must be one of {', '.join(SYSTEMS)}, not {system!r}")
    names = [q["name"] for q in _core.quantities(system)]
    arguments = {a: q for q, a in ARGUMENTS[system].items()}
    out = {}
    for key, col in (columns or {}).items():
        q = next((n for n in names if str(key).lower() == n.lower()), arguments.get(key))
        if q is None:
            raise ValueError(f"columns: unknown quantity {key!r} for {system} (known: "
                             f"{', '.join(names)}; or the arguments "
                             f"{', '.join(ARGUMENTS[system].values())})")
        out[q] = col
    return out


def map_columns(names, system, columns=None, units=None, what="the table"):
    """The core's mapping of a table's columns onto the quantities of a system, as a table
    run of the command line finds them (the same aliases, units and derived magnitudes).

    names: the column names; columns: {quantity: column name} (quantity names as
    --columns takes them, or the argument names); units: the unit text of each column
    ("" for none). Returns {"fields": {quantity: (column, magnitude, colour, sign)},
    "scales": [(multiplier, shift)] per column, "messages": [...]} (indices into names;
    a magnitude derived as magnitude + sign * colour has column -1). ValueError naming
    the quantity or column for a quantity or column that is not known, a required
    quantity without a column, or a unit that is not one of its quantity."""
    names = [str(n) for n in names]
    chosen = _quantity_names(system, columns)
    core_names = list(names)
    option = []
    for q, col in chosen.items():
        if col not in names:
            raise ValueError(f"columns: no column {col!r} in the table (columns: "
                             f"{', '.join(names)})")
        k = names.index(col)
        # A name the option cannot carry (a comma, "=", blanks around it) goes by a stand-in.
        if any(c in col for c in ",=") or col != col.strip() or not col:
            core_names[k] = f"\x1fcolumn{k}"
        option.append(f"{q}={core_names[k]}")
    from . import _core

    try:
        return _core.map_columns(core_names, list(units or []), system, ",".join(option), what)
    except ValueError as e:
        text = str(e).replace("\x1fcolumn", "column #")
        text = re.sub(r"name it with --columns (.+)=COLUMN$",
                      lambda m: "name it with columns={" + repr(m.group(1)) + ": column}", text)
        raise ValueError(text) from None


def find_columns(names, system, columns=None, units=None):
    """Which column feeds which argument: {argument: column name} (map_columns; the
    magnitudes it derives from colours are left out)."""
    from . import ARGUMENTS

    mapping = map_columns(names, system, columns, units)
    names = [str(n) for n in names]
    return {ARGUMENTS[system][q]: names[src[0]] for q, src in mapping["fields"].items()
            if src[0] >= 0 and q in ARGUMENTS[system]}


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
    columns : dict mapping quantities to column names: the quantity names of the command
        line's --columns (quantities(): "V", "b-y", "Hb", "e_V", "SpType", "Plx", "E(B-V)",
        "[M/H]", ...) or the argument names of stromgren(), johnson() or geneva() ("by",
        "hbeta", "e_by", "parallax", ...). Quantities not mapped are found by the names
        the command line looks for (any case): e.g. V/Vmag, b-y/by/(b-y), m1, c1,
        Hb/beta/Hbeta, e(V)/e_Vmag, SpType/Sp/MK/"Spec. Type", Plx/parallax, vsini;
        B/Bmag ... K, a magnitude formed from V and a colour (B-V, V-R, ... V-K), [Fe/H],
        E(B-V); U-B ... G-B, E(B2-V1), [M/H]. A column's unit (astropy's unit, or
        df.attrs["units"] of a pandas frame) is converted as the command line converts it.
    prefix : put before every result column name (to keep clear of existing columns).
    **settings : the keyword settings of stromgren(), johnson() or geneva() (for the
        Strömgren errors: error columns found are passed on automatically).

    Returns
    -------
    A new table of the same kind: the input columns and the result columns of
    result_columns(). astropy: columns with units (K, mag, pc, solMass, solRad; the
    logarithms log g and [Fe/H] without one, their descriptions name it), descriptions
    and UCDs (``meta["ucd"]``) of result_metadata(), the warning bits as int64, no value
    masked (NaN underneath): writable to FITS, VOTable and ECSV. pandas: NaN for no
    value, the units in ``df.attrs["units"]``, descriptions and UCDs in
    ``df.attrs["descriptions"]`` and ``df.attrs["ucds"]``.

    Raises
    ------
    ValueError : an unknown system, quantity or column name, a required quantity without
        a column, a column whose unit is not one of its quantity, or a result column name
        that the table already has.
    TypeError : a column that does not hold numbers (texts for the spectral type).
    """
    if system not in SYSTEMS:
        raise ValueError(f"system must be one of {', '.join(SYSTEMS)}, not {system!r}")
    from . import ARGUMENTS, _core, _unit_text

    pandas = _is_pandas(table)
    names = list(table.columns) if pandas else list(table.colnames)
    if pandas:
        given = table.attrs.get("units", {}) if isinstance(table.attrs, dict) else {}
        units = [str(given.get(n) or "") for n in names]
    else:
        units = [_unit_text(getattr(table[n], "unit", None)) for n in names]
    mapping = map_columns(names, system, columns, units)
    scales = mapping["scales"]
    sources = {ARGUMENTS[system][q]: src for q, src in mapping["fields"].items()
               if q in ARGUMENTS[system]}
    found = {q: names[src[0]] if src[0] >= 0 else None for q, src in sources.items()}

    def numbers(k):
        """The numbers of column k for the core (single precision kept: a table run
        reads them by their shortest texts)."""
        c = table[names[k]]
        a = c.to_numpy(dtype=float, na_value=np.nan) if pandas and c.dtype != np.float32 \
            else np.asarray(c)
        if getattr(c, "mask", None) is not None and not pandas:
            a = np.ma.asarray(c).astype(a.dtype if a.dtype.kind == "f" else float).filled(np.nan)
        return np.ascontiguousarray(a if a.dtype in (np.float32, np.float64)
                                    else a.astype(np.float64))

    def col(q):
        if q not in sources:
            return None
        k, magnitude, colour, sign = sources[q]
        if k < 0:
            # A magnitude from a magnitude and a colour, as a table run derives it.
            return _core.column_values([numbers(magnitude), numbers(colour)], -1, 0, 1, sign,
                                       [scales[magnitude], scales[colour]])
        c = table[names[k]]
        if q in _TEXTS:
            return c
        if tuple(scales[k]) != (1, 0):
            return _core.column_values([numbers(k)], 0, -1, -1, 1, [scales[k]])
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
        facts = result_metadata(system, settings.get("calibrations", ("uvbybeta",)),
                                settings.get("calibration", "ramirez"))
        for what in ("description", "ucd"):
            out.attrs[what + "s"] = {**table.attrs.get(what + "s", {}),
                                     **{prefix + c: facts[c][what] for c, _, _ in cols}}
        return out

    import astropy.units as u
    from astropy.table import Column, MaskedColumn

    facts = result_metadata(system, settings.get("calibrations", ("uvbybeta",)),
                            settings.get("calibration", "ramirez"))
    out = table.copy()
    for name, unit, dtype in cols:
        v = np.asarray(res[name])
        if v.ndim == 0:
            v = np.full(n, v.item(), dtype=dtype)
        v = v.astype(dtype, copy=False)
        if dtype == np.uint32:
            # The warning bits (0 to 30) as a signed 64-bit integer: VOTable has no
            # unsigned 32-bit type.
            v = v.astype(np.int64)
        fact = facts[name]
        meta = {"ucd": fact["ucd"]} if fact["ucd"] else {}
        common = dict(name=prefix + name, description=fact["description"], meta=meta)
        if dtype.kind == "f":
            # A logarithm (log g, [Fe/H]: dex) has no unit, as in the core's FITS results
            # (its description names it): astropy writes dex to FITS and VOTable with a
            # warning, and its VOTable parser refuses both "dex" and "[cm.s-2]".
            unit = u.Unit(unit)
            if isinstance(unit, u.DexUnit) or unit == u.dex:
                unit = None
            out[prefix + name] = MaskedColumn(v, mask=np.isnan(v), unit=unit, **common)
        elif name == "region":
            out[prefix + name] = MaskedColumn(v, mask=v == 0, **common)
        elif dtype.kind == "O":
            out[prefix + name] = Column(v.astype(str), **common)
        else:
            out[prefix + name] = Column(v, **common)
    return out
