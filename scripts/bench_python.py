#!/usr/bin/python3
"""Times the Python module against the command line on one generated catalogue.

Usage: PYTHONPATH=build/python /usr/bin/python3 scripts/bench_python.py [N] [--cli PATH]
       [--partitions P] [--workers W] [--repeat R]

Prints, in one run, for N stars (default 1 000 000; uvbybeta alone, no error calculation):
  1. quorvelkest.stromgren from numpy arrays (the arrays read beforehand): its first call
     in this process (all its memory fresh from the system), then once in every turn,
  2. the same catalogue through the command line (quorvel-kest stromgren IN OUT),
  3. python3 -m quorvelkest.dask on a LocalCluster of W worker processes (default 2, one
     thread each, started with --preload quorvelkest.dask): the catalogue split into P
     partition files (default 8) read, reduced and written as P result files; its main()
     called in this process (Dask and the module imported), and the same command as a new
     process (its interpreter and imports included),
  4. quorvelkest.dask.reduce_dataframe on the same cluster: the P files read by
     dask.dataframe.read_csv (numbers as float64, texts as str), reduced, and the stars
     with a Teff counted (no result files),
each with its ratio to the command line, the peak memory of the command line and of each
Dask worker, and the CPU time per star of the module on one thread. The command line, the
module and the two Dask runs take turns R times (default 2) on the shared machine; each turn's
ratios are printed, the ratios of the turn with the fastest command line first, then the
median of the turns' ratios. Beside the wall times, the processor time of the command
line (user and system) and of the Dask command entry (the worker processes and the
client) give a ratio that depends less on what else the machine runs.
"""

import argparse
import os
import resource
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]


def main():
    p = argparse.ArgumentParser()
    p.add_argument("n", nargs="?", type=int, default=1_000_000)
    p.add_argument("--cli", default=str(ROOT / "build" / "bin" / "quorvel-kest"))
    p.add_argument("--partitions", type=int, default=8)
    p.add_argument("--workers", type=int, default=2)
    p.add_argument("--repeat", type=int, default=2)
    args = p.parse_args()

    import numpy as np
    import pandas as pd

    import quorvelkest
    import quorvelkest.dask as qkdask

    work = Path(tempfile.mkdtemp(prefix="qk-bench-"))
    cat = work / "catalogue.csv"
    subprocess.run([sys.executable, str(ROOT / "scripts" / "make_catalogue.py"), str(args.n),
                    str(cat)], check=True)
    print(f"catalogue: {args.n} lines, {cat.stat().st_size / 1e6:.0f} MB; "
          f"{os.cpu_count()} cores; load average {os.getloadavg()[0]:.1f}")

    # 1. The module from numpy arrays.
    t0 = time.perf_counter()
    df = pd.read_csv(cat, comment="#", dtype={"Name": str, "Spec. Type": str})
    tread = time.perf_counter() - t0
    arrays = {c: df[c].to_numpy(dtype=float) for c in
              ("V", "b-y", "m1", "c1", "Hb", "parallax", "e(parallax)", "vsini")}
    sptype = df["Spec. Type"].fillna("").tolist()

    def module(threads=None):
        return quorvelkest.stromgren(arrays["V"], arrays["b-y"], arrays["m1"], arrays["c1"],
                                     arrays["Hb"], sptype=sptype, parallax=arrays["parallax"],
                                     eparallax=arrays["e(parallax)"], vsini=arrays["vsini"],
                                     threads=threads)

    import warnings

    warnings.simplefilter("ignore", RuntimeWarning)  # the catalogue's unreadable fields
    t0 = time.perf_counter()
    c0 = time.process_time()
    res = module()
    tmod = time.perf_counter() - t0
    cmod = time.process_time() - c0
    reduced = int(np.count_nonzero(~np.isnan(res["teff_uvbybeta"])))
    mres = res
    del res

    # Partition files for the Dask runs.
    parts = work / "parts"
    parts.mkdir()
    lines = cat.read_text().splitlines(keepends=True)
    chunks = np.array_split(np.arange(1, len(lines)), args.partitions)
    for k, chunk in enumerate(chunks):
        (parts / f"part-{k:03d}.csv").write_text(lines[0] + "".join(lines[i] for i in chunk))
    del lines, df

    def command_line():
        # 2. The command line.
        out = work / "out.csv"
        t0 = time.perf_counter()
        done = subprocess.run(["/usr/bin/time", "-f", "%M %U %S", args.cli, "stromgren", str(cat),
                               str(out), "--calibrations", "uvbybeta"], capture_output=True,
                              text=True)
        tcli = time.perf_counter() - t0
        if done.returncode != 0:
            sys.exit(done.stderr)
        peak, user, system = done.stderr.strip().splitlines()[-1].split()
        return tcli, int(peak), float(user) + float(system)

    import dask.dataframe as dd
    from distributed import Client, LocalCluster

    numbers = {c: "float64" for c in ("V", "e(V)", "b-y", "e(b-y)", "m1", "e(m1)", "c1",
                                      "e(c1)", "Hb", "e(Hb)", "parallax", "e(parallax)",
                                      "vsini")}

    def count_teff(frame):
        return pd.DataFrame({"n": [int(frame["teff_uvbybeta"].notna().sum())]})

    turns = []
    with LocalCluster(n_workers=args.workers, threads_per_worker=1, processes=True,
                      dashboard_address=None, preload=["quorvelkest.dask"]) as cluster, \
            Client(cluster) as client:
        def rss():
            import psutil

            return psutil.Process().memory_info().rss

        def quiet():
            import warnings

            warnings.simplefilter("ignore", RuntimeWarning)  # the unreadable fields

        def cpu():
            import psutil

            t = psutil.Process().cpu_times()
            return t.user + t.system

        client.run(quiet)
        base = client.run(rss)
        peaks = {"dask": dict(base), "frame": dict(base)}  # per kind of run
        current = ["dask"]
        stop = threading.Event()

        def sample():
            while not stop.is_set():
                try:
                    into = peaks[current[0]]
                    for w, m in client.run(rss).items():
                        into[w] = max(into.get(w, 0), m)
                except Exception:
                    pass
                stop.wait(0.5)

        sampler = threading.Thread(target=sample)
        sampler.start()
        for turn in range(args.repeat):
            tcli, cli_peak_kb, ccli = command_line()
            # 1. The module, right after the command line (the previous result freed).
            mres = None
            t0 = time.perf_counter()
            mres = module()
            tturn = time.perf_counter() - t0
            # 3. Dask: partition files through python3 -m quorvelkest.dask.
            w0 = client.run(cpu)
            c0 = time.process_time()
            t0 = time.perf_counter()
            qkdask.main([str(parts / "*.csv"), str(work / "dask-out"), "--scheduler",
                         cluster.scheduler_address, "--calibrations", "uvbybeta"])
            tdask = time.perf_counter() - t0
            w1 = client.run(cpu)
            cdask = time.process_time() - c0 + sum(w1[w] - w0[w] for w in w0)
            # The same command as a new process.
            t0 = time.perf_counter()
            subprocess.run([sys.executable, "-m", "quorvelkest.dask", str(parts / "*.csv"),
                            str(work / "dask-out"), "--scheduler", cluster.scheduler_address,
                            "--calibrations", "uvbybeta"], check=True, capture_output=True)
            tprocess = time.perf_counter() - t0
            # 4. reduce_dataframe over frames read by dask.dataframe.
            current[0] = "frame"
            t0 = time.perf_counter()
            ddf = dd.read_csv(str(parts / "*.csv"), blocksize=None, comment="#",
                              dtype={"Name": str, "Spec. Type": str, **numbers},
                              na_values=["n/a"])
            res = qkdask.reduce_dataframe(ddf, calibrations=("uvbybeta",))
            counted = client.compute(res.map_partitions(
                count_teff, meta=pd.DataFrame({"n": pd.Series([], dtype="int64")}))).result()
            tframe = time.perf_counter() - t0
            current[0] = "dask"
            turns.append((tcli, cli_peak_kb, tdask, tframe, int(counted["n"].sum()), ccli,
                          cdask, tprocess, tturn))
        stop.set()
        sampler.join()

    # CPU per star of the module on one thread, on a tenth of the catalogue.
    k = max(1, args.n // 10)
    for key in arrays:
        arrays[key] = arrays[key][:k]
    sptype = sptype[:k]
    c0 = time.process_time()
    module(threads=1)
    per_star = (time.process_time() - c0) / k

    turns.sort()
    tcli, cli_peak_kb, tdask, tframe, framed, ccli, cdask, tprocess, tturn = turns[0]
    print(f"module  quorvelkest.stromgren: {tturn:6.2f} s wall, {tturn / tcli:5.2f} x CLI; "
          f"its first call in this process {tmod:.2f} s wall, {cmod:.2f} s CPU  ({reduced} "
          f"stars with a Teff; pandas read of the CSV beforehand {tread:.2f} s; peak memory "
          f"of this process {resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024:.0f} MB)")
    print(f"command line stromgren:     {tcli:6.2f} s wall, {1.00:5.2f} x CLI  "
          f"({ccli:.2f} s CPU; peak memory {cli_peak_kb / 1024:.0f} MB)")
    print(f"dask, {args.workers} workers, {args.partitions} partitions: {tdask:6.2f} s wall, "
          f"{tdask / tcli:5.2f} x CLI  ({cdask:.2f} s CPU, {cdask / ccli:.2f} x CLI; about "
          f"{args.n // args.partitions} stars per partition)")
    print(f"   the same as a new process: {tprocess:6.2f} s wall, {tprocess / tcli:5.2f} x CLI")
    print(f"reduce_dataframe, same cluster:  {tframe:6.2f} s wall, {tframe / tcli:5.2f} x CLI  "
          f"(read, reduce, count: {framed} stars with a Teff; no result files)")
    for c, _, d, f, _, cc, cd, pr, m in turns[1:]:
        print(f"   another turn: command line {c:6.2f} s, module {m / c:5.2f} x CLI, dask "
              f"{d / c:5.2f} x CLI (CPU {cd / cc:.2f} x; new process {pr / c:.2f} x), "
              f"reduce_dataframe {f / c:5.2f} x CLI")
    if len(turns) > 1:
        import statistics

        print(f"   median of {len(turns)} turns: module "
              f"{statistics.median(t[8] / t[0] for t in turns):.2f} x CLI; dask "
              f"{statistics.median(d / c for c, _, d, *_ in turns):.2f} x CLI wall, "
              f"{statistics.median(t[6] / t[5] for t in turns):.2f} x CPU, "
              f"{statistics.median(t[7] / t[0] for t in turns):.2f} x as a new process; "
              f"reduce_dataframe {statistics.median(f / c for c, _, _, f, *_ in turns):.2f} x")
    for w in sorted(base):
        print(f"   worker {w}: {base[w] / 2**20:.0f} MB after start, peak "
              f"{peaks['dask'][w] / 2**20:.0f} MB in the Dask runs, "
              f"{peaks['frame'][w] / 2**20:.0f} MB in reduce_dataframe")
    print(f"module on one thread: {per_star * 1e6:.2f} µs CPU per star "
          f"({1 / per_star:,.0f} stars per second per core)")
    subprocess.run(["rm", "-rf", str(work)])


if __name__ == "__main__":
    main()
