"""Catalogue runs on a Dask cluster.

reduce_dataframe(ddf, system="stromgren", columns=None, **settings) maps reduce_table over
the partitions of a Dask DataFrame and returns a Dask DataFrame with the result columns
and their dtypes declared (meta); nothing is computed until the caller asks.

From the shell, a set of star files reduced on a cluster, one result file per input
partition:

    python3 -m quorvelkest.dask INPUT_GLOB OUTPUT_DIR --scheduler ADDRESS
        [--system stromgren|johnson|geneva] [--calibrations uvbybeta,ribas,...] [--errors]
        [--a3f0 old|domingo] [--f0g2 old|nissen] [--no-deredden] [--use-input-sptype]
        [--teff-recheck] [--calibration bessell|ramirez] [--giant] [--blocksize BYTES]
        [--threads N] [--worker-timeout SECONDS]

INPUT_GLOB names comma-separated files with a header line (the star files of the command
line, or any table with recognised column names). Each file is one partition unless
--blocksize cuts it, after a line end, into partitions of about that many bytes (as
dask.dataframe.read_csv cuts; a quoted field that holds a line end may then be cut, which
stops the run with an error). The headers are checked on the client before anything
runs. A worker reads its partition's bytes and the compiled module splits them by the
rules of pandas.read_csv(comment="#"): quoted fields, "#" starting a comment anywhere
outside quotes, blank lines skipped, a short record filled with empty fields, a record
with more fields than the header an error. Fields of the quantities' columns are numbers
as pandas.to_numeric(errors="coerce") reads them (a field that is not a number is no
value), correctly rounded. OUTPUT_DIR receives part-00000.csv, part-00001.csv, ... (one
per partition, in input order): the input columns (numbers as read, other columns as
texts) and the result columns, numbers as the shortest text that reads back as the
stored value, no value as an empty field. Every worker needs quorvelkest installed (or on
its PYTHONPATH) and must see the files at the same paths.

The part files are written whole or not at all, as a set:

- OUTPUT_DIR is locked while a run writes it (a lock file in it, removed at the end): a
  second run into the same folder stops at once with OutputBusyError ("Another run is
  writing ...").
- A folder that holds anything but the part files the run is to write is refused
  (FileExistsError, naming what is there) before anything runs: the part files of an
  earlier run with more partitions, or any other file, would lie beside the new ones. A
  rerun with as many partitions replaces the earlier part files. An input file that lies
  in OUTPUT_DIR (or below it) is refused too (ValueError).
- The workers write the part files into a fresh folder inside OUTPUT_DIR
  (".run-XXXXXXXXXXXXXXXX.unfinished"), each through "part-NNNNN.csv.unfinished" renamed
  at its end, so that a worker killed while writing leaves no cut line under a part's
  name. Once every partition is done the client moves them into OUTPUT_DIR. A run that
  fails, is interrupted (Ctrl-C), or loses its workers removes that folder and leaves
  OUTPUT_DIR as it was; what a killed client left is removed by the next run.
- When the scheduler has had no worker (every worker died or left) or has not answered
  for --worker-timeout seconds (default 120), or a partition's workers kept dying
  (distributed's KilledWorker), the run stops with WorkersLostError.

From the shell an error is one line on standard error and exit status 1 (130 for
Ctrl-C).
"""

import argparse
import asyncio
import fcntl
import glob
import os
import re
import secrets
import signal
import stat
import sys
import threading
import time

from . import OutputBusyError, _tables


def _meta(meta_frame, system, columns, settings):
    """The empty result frame of a partition: the input columns and the result columns
    with their dtypes."""
    import pandas as pd

    names = list(meta_frame.columns)
    _tables.find_columns(names, system, columns)  # unknown or missing columns fail here
    cols = _tables.result_columns(system, settings.get("calibrations", ("uvbybeta",)))
    prefix = settings.get("prefix", "")
    out = meta_frame.iloc[:0].copy()
    for name, _, dtype in cols:
        out[prefix + name] = pd.Series([], dtype=dtype)
    return out


def _reduce_partition(frame, system, columns, settings):
    from . import reduce_table

    _worker_memory()
    return reduce_table(frame, system=system, columns=columns, **settings)


# Settings of glibc's allocator (mallopt): one pool for every thread, blocks of up to 32 MB
# taken from the pool, and up to 1 GB of freed memory kept.
_M_TRIM_THRESHOLD, _M_MMAP_THRESHOLD, _M_ARENA_MAX = -1, -3, -8
_MEMORY_SETTINGS = ((_M_ARENA_MAX, 1), (_M_MMAP_THRESHOLD, 32 << 20), (_M_TRIM_THRESHOLD, 1 << 30))
_memory_kept = None


def _keep_freed_memory():
    """Asks glibc's allocator of this process to keep the memory a partition frees for
    the next partition instead of returning it to the system and taking fresh pages again
    (each page a fault; in a worker reducing partition after partition, the page faults
    of pandas' reading and of the result arrays cost more than the reduction itself). The
    process then stays near its largest partition's peak. True when the settings were
    made (Linux with glibc), False elsewhere; done once per process."""
    global _memory_kept
    if _memory_kept is None:
        _memory_kept = False
        if sys.platform.startswith("linux"):
            try:
                import ctypes

                mallopt = ctypes.CDLL(None).mallopt
            except (OSError, AttributeError):
                return False
            _memory_kept = all(mallopt(k, v) == 1 for k, v in _MEMORY_SETTINGS)
    return _memory_kept


def _worker_memory():
    """_keep_freed_memory() in a Dask worker process (not in the client's own process)."""
    if _memory_kept is not None:
        return
    distributed = sys.modules.get("distributed")
    if distributed is None:
        return
    try:
        distributed.get_worker()
    except ValueError:
        return
    _keep_freed_memory()


def reduce_dataframe(ddf, system="stromgren", columns=None, **settings):
    """Reduces every row of a Dask DataFrame, partition by partition.

    Parameters
    ----------
    ddf : dask.dataframe.DataFrame, one star per row, columns as reduce_table takes them.
        Read the photometry as float64 (dd.read_csv(..., dtype={"V": "float64", ...}))
        and the texts as str: float64 columns pass to the module without a conversion.
    system, columns, **settings : as quorvelkest.reduce_table. threads defaults to 1 here:
        a Dask worker thread reduces one partition on one core.

    Returns
    -------
    dask.dataframe.DataFrame with the input columns and the result columns (meta
    declared: float64 values with NaN for no value, int32 region, uint32 warnings,
    object texts). The units are those of quorvelkest.result_columns.
    """
    settings = dict(settings)
    settings.setdefault("threads", 1)
    meta = _meta(ddf._meta, system, columns, settings)
    return ddf.map_partitions(_reduce_partition, system, columns, settings, meta=meta)


def dask_setup(worker=None):
    """Run by a Dask worker started with ``--preload quorvelkest.dask`` (or a
    LocalCluster with ``preload=["quorvelkest.dask"]``): imports the module and reads the
    calibration tables and model grids once, so that the worker's first partition does
    not wait for them, and keeps the memory freed by a partition for the next one
    (_keep_freed_memory; also done by the first partition of a worker started without
    the preload). A table that cannot be found is left to the first partition, which
    reports it."""
    import warnings

    _keep_freed_memory()

    from . import CALIBRATIONS, geneva, stromgren

    try:
        with warnings.catch_warnings():
            warnings.simplefilter("ignore", RuntimeWarning)
            stromgren(7.4, 0.29, 0.16, 0.45, 2.66, calibrations=CALIBRATIONS, threads=1)
            geneva(1.4064, 0.4022, 1.0727, 1.3678, 1.0351, 1.3662, threads=1)
    except FileNotFoundError:
        pass
    global _preloaded
    _preloaded = True


_preloaded = False


# ---------------------------------------------------------------------------------------
# Command line


def _column_names(fields):
    """Column names from the fields of a header record as pandas.read_csv (C parser, no
    index column) names them: an empty field is "Unnamed: i" (i its place), and a name
    seen before gets ".1", ".2", ... (named columns before unnamed ones, skipping names
    the header already holds). None for a field holding a NUL character (pandas cuts the
    name there; the caller then asks pandas)."""
    if any("\0" in f for f in fields):
        return None
    names = [f if f else f"Unnamed: {i}" for i, f in enumerate(fields)]
    unnamed = [i for i, f in enumerate(fields) if not f]
    order = [i for i in range(len(names)) if fields[i]] + unnamed
    counts = {}
    for i in order:
        col = old = names[i]
        count = counts.get(col, 0)
        while count > 0:
            counts[old] = count + 1
            col = f"{old}.{count}"
            count = count + 1 if col in names else counts.get(col, 0)
        names[i] = col
        counts[col] = count + 1
    return names


def _read_header(path):
    """The header of a star file: (its column names as pandas.read_csv names them, the
    offset of the first byte after the header line)."""
    from . import _core

    size = 1 << 16
    with open(path, "rb") as f:
        while True:
            head = f.read(size)
            complete = len(head) < size
            found = _core.csv_header(head, complete)
            if found is not None or complete:
                break
            f.seek(0)
            size *= 4
    if found is None:
        raise ValueError(f"{path}: no header line (the names of the columns)")
    fields, end = found
    names = _column_names(fields)
    if names is None:
        import io

        import pandas as pd

        names = pd.read_csv(io.BytesIO(head[:end]), nrows=0, comment="#", dtype=str,
                            keep_default_na=False, na_values=[""]).columns
    return [str(n) for n in names], end


def _blocks(path, size, header_end, blocksize):
    """The partitions of a file: (start, end) byte ranges cut after line ends, the first
    one holding the header line; one range for the whole file without blocksize."""
    if not blocksize or size <= blocksize:
        return [(0, size)]
    # As many ranges as dask.bytes.read_bytes cuts for this blocksize.
    step = size / (size // blocksize) if size % blocksize else blocksize
    cuts, place = [], 0.0
    with open(path, "rb") as f:
        while size - place > 2 * step - 1:
            place += step
            f.seek(max(int(place), header_end))
            while True:
                chunk = f.read(1 << 16)
                k = chunk.find(b"\n")
                if k >= 0 or not chunk:
                    break
            if k < 0:
                break
            cut = f.tell() - len(chunk) + k + 1
            if cut < size and (not cuts or cut > cuts[-1]):
                cuts.append(cut)
    bounds = [0] + cuts + [size]
    return list(zip(bounds[:-1], bounds[1:]))


def _reduce_block(path, start, end, names, found, system, settings, outpath):
    """Reduces the stars of bytes start to end of a star file (the first range holds the
    header line) and writes them with the input columns to outpath. Returns the number
    of stars."""
    from . import _core

    _worker_memory()
    where = f"{path} (bytes {start} to {end})"
    if system == "stromgren":
        # Read, split, reduced and written in the compiled module, without the GIL.
        index = {name: k for k, name in enumerate(names)}
        calibrations = [c.lower() for c in settings["calibrations"]]
        from . import _A3F0, _F0G2, CALIBRATIONS, _stromgren_settings, _threads

        cols = [c for c, _, _ in _tables.result_columns(system, calibrations)]
        run = _stromgren_settings(
            [c for c in CALIBRATIONS if c in calibrations], settings["error_calculation"],
            _A3F0[settings["a3f0"]], _F0G2[settings["f0g2"]], settings["deredden"],
            settings["use_input_sptype"] or settings["teff_recheck"], settings["teff_recheck"],
            _threads(settings["threads"]))
        return _core.reduce_stromgren_block(
            path, start, end, len(names), where, {q: index[c] for q, c in found.items()},
            names + cols, run, outpath)
    return _reduce_arrays(path, start, end, names, found, system, settings, outpath, where)


def _reduce_arrays(path, start, end, names, found, system, settings, outpath, where):
    """_reduce_block through the module's array functions: johnson() and geneva() (and
    stromgren(), whose route gives the bytes of the compiled Strömgren pass)."""
    import warnings

    from . import _core

    with open(path, "rb") as f:
        st = os.fstat(f.fileno())
        f.seek(start)
        data = f.read(end - start)
    block = _core.CsvBlock(data, len(names), start == 0, where)
    del data
    index = {name: k for k, name in enumerate(names)}

    def col(q):
        if q not in found:
            return None
        k = index[found[q]]
        return block.texts(k) if q in _tables._TEXTS else block.numbers(k)

    with warnings.catch_warnings():
        warnings.simplefilter("ignore", RuntimeWarning)  # the warning bits say it per star
        res, cols = _tables.reduce_columns(col, found, system, settings)
    numeric = sorted(index[c] for q, c in found.items() if q not in _tables._TEXTS)
    columns, single = [], []
    for name, _, dtype in cols:
        if dtype.kind == "O":
            columns.append(list(res[name]))
            single.append(False)
        else:
            columns.append(res[name])
            # Johnson values are single precision, Geneva double.
            single.append(dtype.kind == "f" and system != "geneva")
    _core.write_block_csv(outpath, block, names + [c for c, _, _ in cols], numeric, columns,
                          single, input=(path, st.st_dev, st.st_ino))
    return block.rows


def _settings_from(args):
    if args.system == "stromgren":
        return {
            "calibrations": tuple(args.calibrations.split(",")),
            "error_calculation": args.errors,
            "a3f0": args.a3f0,
            "f0g2": args.f0g2,
            "deredden": not args.no_deredden,
            "use_input_sptype": args.use_input_sptype,
            "teff_recheck": args.teff_recheck,
            "threads": args.threads,
        }
    if args.system == "johnson":
        return {"calibration": args.calibration, "giant": args.giant, "threads": args.threads}
    return {"threads": args.threads}


def _parser():
    p = argparse.ArgumentParser(prog="python3 -m quorvelkest.dask",
                                description="Reduce star files on a Dask cluster, one result "
                                "file per input partition.")
    p.add_argument("input_glob", metavar="INPUT_GLOB")
    p.add_argument("output_dir", metavar="OUTPUT_DIR")
    p.add_argument("--scheduler", required=True, metavar="ADDRESS",
                   help="address of the Dask scheduler, e.g. tcp://10.0.0.1:8786")
    p.add_argument("--system", default="stromgren", choices=_tables.SYSTEMS)
    p.add_argument("--calibrations", default="uvbybeta")
    p.add_argument("--errors", action="store_true")
    p.add_argument("--a3f0", default="domingo", choices=("old", "domingo"))
    p.add_argument("--f0g2", default="nissen", choices=("old", "nissen"))
    p.add_argument("--no-deredden", action="store_true")
    p.add_argument("--use-input-sptype", action="store_true")
    p.add_argument("--teff-recheck", action="store_true")
    p.add_argument("--calibration", default="ramirez", choices=("bessell", "ramirez"))
    p.add_argument("--giant", action="store_true")
    p.add_argument("--blocksize", type=int, default=None,
                   help="split files into partitions of about this many bytes")
    p.add_argument("--threads", type=int, default=1, help="threads per partition")
    p.add_argument("--worker-timeout", type=float, default=120.0, metavar="SECONDS",
                   help="stop the run when the scheduler has had no worker (or has not "
                   "answered) for this long (default 120)")
    return p


def main(argv=None):
    p = _parser()
    args = p.parse_args(argv)

    files = sorted(glob.glob(args.input_glob))
    if not files:
        p.error(f"no file matches {args.input_glob!r}")
    if args.blocksize is not None and args.blocksize <= 0:
        p.error("--blocksize must be a positive number of bytes")
    if not args.worker_timeout > 0:
        p.error("--worker-timeout must be a positive number of seconds")
    from distributed import Client

    settings = _settings_from(args)
    if args.system == "stromgren":
        from . import CALIBRATIONS

        unknown = [c for c in settings["calibrations"] if c.lower() not in CALIBRATIONS]
        if unknown or not settings["calibrations"]:
            p.error(f"--calibrations: {', '.join(unknown) or 'none given'} (known: "
                    f"{', '.join(CALIBRATIONS)})")
    # Everything that can fail on a file's header fails here, before anything runs.
    jobs = []
    for path in files:
        names, header_end = _read_header(path)
        found = _tables.find_columns(names, args.system, None)
        if args.errors and args.system == "stromgren" and not any(
                q.startswith("e_") for q in found):
            raise ValueError(f"{path}: --errors needs error columns (e(V), e(b-y), ...)")
        clash = [c for c, _, _ in _result_columns(args.system, settings) if c in names]
        if clash:
            raise ValueError(f"{path} already has column(s) {', '.join(clash)}")
        for start, end in _blocks(path, os.path.getsize(path), header_end, args.blocksize):
            jobs.append((path, start, end, names, found))
    outdir = os.path.abspath(args.output_dir)
    _refuse_inputs_inside(files, outdir)
    parts = [_PART.format(k) for k in range(len(jobs))]
    with _PartFolder(outdir, parts) as folder:
        client = Client(args.scheduler)
        try:
            # The largest partitions first (priority: the byte count), so that the small
            # ones (the ends of files cut by --blocksize, short files) fill in at the end
            # and the workers finish together; the result files keep their input order.
            futures = [client.submit(_reduce_block, path, start, end, names, found,
                                     args.system, settings, os.path.join(folder.staging, part),
                                     pure=False, priority=end - start)
                       for part, (path, start, end, names, found) in zip(parts, jobs)]
            stars = _gather(client, futures, jobs, args.worker_timeout, args.scheduler,
                            outdir)
        finally:
            # Closing the client releases the partitions not done (the scheduler drops
            # them); a scheduler that does not answer is given a few seconds.
            try:
                client.close(timeout=min(args.worker_timeout, 10.0))
            except Exception:
                pass
        folder.commit()
    print(f"{len(files)} input file(s), {len(jobs)} result file(s) with {stars} stars in "
          f"{outdir}", file=sys.stderr)
    return 0


def _result_columns(system, settings):
    return _tables.result_columns(system, settings.get("calibrations", ("uvbybeta",)))


# ---------------------------------------------------------------------------------------
# The output folder of the command line


class WorkersLostError(RuntimeError):
    """The workers of a run died or left (or the scheduler stopped answering) and none
    came back in time: the run stopped, its output folder left as it was."""


_PART = "part-{:05d}.csv"
_LOCK = ".quorvel-kest.lock"
# The folder of one run's part files inside the output folder, and the files in it.
_STAGING = re.compile(r"\.run-[0-9a-f]{16}\.unfinished\Z")
_STAGED = re.compile(r"part-[0-9]{5,}\.csv(\.unfinished)?\Z")


def _refuse_inputs_inside(files, outdir):
    """ValueError naming the first input that lies in the output folder or below it (its
    folders compared by device and inode, links resolved)."""
    try:
        out = os.stat(outdir)
    except FileNotFoundError:
        return
    for path in files:
        folder = os.path.dirname(os.path.realpath(path))
        while True:
            st = os.stat(folder)
            if (st.st_dev, st.st_ino) == (out.st_dev, out.st_ino):
                raise ValueError(f'The input file "{path}" lies in the output folder '
                                 f'"{outdir}": nothing was written')
            parent = os.path.dirname(folder)
            if parent == folder:
                break
            folder = parent


class _PartFolder:
    """The output folder of a command-line run, whole or not at all.

    Entering it makes the folder (when there is none), takes its lock (a second run into
    the same folder stops at once with OutputBusyError), removes what killed runs left in
    it, and refuses (FileExistsError) a folder that holds anything but the part files the
    run is to write: files of another kind, or the part files of an earlier run with more
    partitions, would otherwise lie beside its results. The workers write the part files
    into a fresh folder inside it (staging), each whole or not at all; commit() moves them
    into the output folder, over the earlier run's part files of the same names, once
    every one is written. Leaving without commit() (an error, Ctrl-C) removes the staging
    folder: the output folder is left as it was (and removed when the run made it)."""

    def __init__(self, outdir, parts):
        self.outdir = outdir
        self.parts = parts
        self.staging = None
        self._lockfd = None
        self._made = False

    def __enter__(self):
        try:
            os.mkdir(self.outdir)
            self._made = True
        except FileExistsError:
            if not os.path.isdir(self.outdir):
                raise NotADirectoryError(f'The output folder "{self.outdir}" is a file: '
                                         "nothing was written") from None
        except FileNotFoundError:
            os.makedirs(self.outdir)  # with the folders above it
            self._made = True
        self._lock()
        try:
            self._clear()
            self.staging = os.path.join(self.outdir, f".run-{secrets.token_hex(8)}.unfinished")
            os.mkdir(self.staging)
            os.chmod(self.staging, stat.S_IMODE(os.stat(self.outdir).st_mode))
        except BaseException:
            self._unlock()
            raise
        return self

    def __exit__(self, kind, value, traceback):
        try:
            if self.staging is not None:
                _remove_staging(self.staging)
        finally:
            self._unlock()
        if kind is not None and self._made:
            try:
                os.rmdir(self.outdir)  # made by this run, and empty (unless a run took it)
            except OSError:
                pass
        return False

    def _lock(self):
        """Takes the folder's lock: a lock file inside it, held locked (flock) while the
        run lasts and removed at its end. A file that is no longer the one named (removed
        by a run that ended meanwhile) is let go and the lock taken anew."""
        path = os.path.join(self.outdir, _LOCK)
        for _ in range(16):
            fd = os.open(path, os.O_RDWR | os.O_CREAT | os.O_CLOEXEC | os.O_NOFOLLOW, 0o666)
            try:
                fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
            except BlockingIOError:
                os.close(fd)
                raise OutputBusyError(f'Another run is writing "{self.outdir}": nothing was '
                                      "written") from None
            except BaseException:
                os.close(fd)
                raise
            mine, named = os.fstat(fd), _lstat(path)
            if named is not None and (mine.st_dev, mine.st_ino) == (named.st_dev, named.st_ino):
                self._lockfd = fd
                return
            os.close(fd)
        raise OSError(f'Cannot lock "{self.outdir}": its lock file "{path}" keeps changing')

    def _unlock(self):
        if self._lockfd is not None:
            try:
                os.unlink(os.path.join(self.outdir, _LOCK))  # while it is still locked
            except OSError:
                pass
            os.close(self._lockfd)
            self._lockfd = None

    def _clear(self):
        """Removes the staging folders of runs that were killed (the lock is held, so no
        run is writing them) and refuses a folder with entries the run does not write."""
        expected = set(self.parts) | {_LOCK}
        foreign = []
        for name in sorted(os.listdir(self.outdir)):
            path = os.path.join(self.outdir, name)
            if _STAGING.match(name) and os.path.isdir(path) and not os.path.islink(path):
                _remove_staging(path)
                if not os.path.exists(path):
                    continue
            if name not in expected:
                foreign.append(name)
        if foreign:
            shown = ", ".join(foreign[:5]) + (f" and {len(foreign) - 5} more"
                                              if len(foreign) > 5 else "")
            raise FileExistsError(
                f'The output folder "{self.outdir}" holds files this run would not write '
                f"({shown}): they would lie beside its {len(self.parts)} part file(s). "
                "Remove them or name another folder; nothing was written")

    def commit(self):
        """Moves the part files into the output folder (each keeps the permissions of the
        file of its name it replaces). SIGINT and SIGTERM are held back meanwhile (on the
        main thread) and handled once every part file is in place, so that the folder
        never holds part files of two runs."""
        for part in self.parts:
            if not os.path.isfile(os.path.join(self.staging, part)):
                raise FileNotFoundError(f'The part file "{part}" was not written to '
                                        f'"{self.staging}": nothing was written')
        caught = []
        previous = {}
        if threading.current_thread() is threading.main_thread():
            for s in (signal.SIGINT, signal.SIGTERM):
                previous[s] = signal.signal(s, lambda signum, frame: caught.append(signum))
        try:
            for part in self.parts:
                new, old = os.path.join(self.staging, part), os.path.join(self.outdir, part)
                earlier = _lstat(old)
                if earlier is not None and stat.S_ISREG(earlier.st_mode):
                    os.chmod(new, stat.S_IMODE(earlier.st_mode))
                os.replace(new, old)
        finally:
            for s, handler in previous.items():
                signal.signal(s, handler)
            for s in caught:
                signal.raise_signal(s)


def _lstat(path):
    try:
        return os.lstat(path)
    except FileNotFoundError:
        return None


def _remove_staging(path):
    """Removes a staging folder and the part files in it (anything else is left, with
    the folder)."""
    try:
        names = os.listdir(path)
    except FileNotFoundError:
        return
    for name in names:
        if _STAGED.match(name):
            try:
                os.unlink(os.path.join(path, name))
            except FileNotFoundError:
                pass
    try:
        os.rmdir(path)
    except OSError as e:
        print(f"quorvelkest.dask: cannot remove {path}: {e.strerror}", file=sys.stderr)


def _gather(client, futures, jobs, timeout, address, outdir):
    """The results of the partitions' futures (the number of stars), waited for as long
    as the scheduler has workers. Raises the first partition's error as soon as it is
    known, and WorkersLostError when a partition's workers kept dying (distributed's
    KilledWorker), when the scheduler has had no worker, or has not answered, for
    `timeout` seconds, or when the connection to it is lost."""
    import distributed

    left = "the run stopped; nothing was written to " + outdir
    pending = dict(zip(futures, jobs))
    idle_since = None  # since when the scheduler has had no worker or not answered
    asked = 0.0
    while pending:
        for f in [f for f in pending if f.done()]:
            if f.status == "error":
                error = f.exception()
                if isinstance(error, distributed.KilledWorker):
                    path, start, end = pending[f][:3]
                    raise WorkersLostError(
                        f"Workers died while reducing {path} (bytes {start} to {end}) as "
                        f"often as the scheduler allows ({error}): {left}") from None
                f.result()  # raises the partition's error
            if f.status == "cancelled":
                if client.status != "running":
                    raise WorkersLostError(f"The connection to the Dask scheduler at "
                                           f"{address} was lost: {left}")
                raise WorkersLostError(f"The Dask scheduler at {address} dropped the run's "
                                       f"tasks: {left}")
            del pending[f]
        if not pending:
            break
        if client.status in ("closing", "closed"):
            raise WorkersLostError(f"The connection to the Dask scheduler at {address} was "
                                   f"lost: {left}")
        now = time.monotonic()
        if now - asked >= 1.0:
            asked = now
            try:
                info = client.sync(client.scheduler.identity,
                                   callback_timeout=min(timeout, 10.0))
                workers = len(info.get("workers", {}))
            except (OSError, asyncio.TimeoutError, distributed.comm.CommClosedError):
                workers = 0
            now = time.monotonic()
            if workers:
                idle_since = None
            elif idle_since is None:
                idle_since = now
            if idle_since is not None and now - idle_since >= timeout:
                raise WorkersLostError(
                    f"The Dask scheduler at {address} has had no worker (or has not "
                    f"answered) for {timeout:g} s, {len(pending)} of {len(futures)} "
                    f"partition(s) not done: {left}")
        time.sleep(0.2)
    return sum(f.result() for f in futures)


def _run(argv=None):
    """main() for the shell: an error is one line on standard error and exit status 1
    (130 for Ctrl-C)."""
    try:
        return main(argv)
    except KeyboardInterrupt:
        print("quorvelkest.dask: interrupted", file=sys.stderr)
        return 130
    except (OSError, ValueError, RuntimeError) as e:
        print(f"quorvelkest.dask: {type(e).__name__}: {e}", file=sys.stderr)
        return 1


if __name__ == "__main__":
    # Run from quorvelkest.dask itself rather than from this copy named __main__, so that
    # the routines sent to the workers are those of the module they import (by name).
    from quorvelkest.dask import _run as _run_from_module

    sys.exit(_run_from_module())
