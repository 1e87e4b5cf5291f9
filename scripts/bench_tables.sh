#!/usr/bin/env bash
# Times table input and output against the comma-separated run of the same stars.
#   scripts/bench_tables.sh [N]   (default 200 000 stars; needs a build in build/)
# The catalogue of scripts/make_catalogue.py is converted to a FITS table with astropy
# (fields that are not numbers become nulls); PASSES (default 3) passes, the CSV run first.
set -euo pipefail
cd "$(dirname "$0")/.."
N=${1:-200000}
BIN=${BIN:-build/bin/quorvel-kest}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
/usr/bin/python3 scripts/make_catalogue.py "$N" "$WORK/catalogue.csv"
/usr/bin/python3 - "$WORK/catalogue.csv" "$WORK/catalogue.fits" <<'PY'
import csv, sys
import numpy as np
from astropy.table import Table
names = ["Name", "V", "e_V", "b-y", "e_b-y", "m1", "e_m1", "c1", "e_c1", "Hb", "e_Hb",
         "SpType", "Plx", "e_Plx", "vsini"]
cols = [[] for _ in names]
with open(sys.argv[1], newline="") as f:
    lines = f.read().splitlines()[1:]
for fields in csv.reader(l for l in lines if l and not l.startswith("#")):
    fields = (fields + [""] * 15)[:15]
    for k, v in enumerate(fields):
        if k in (0, 11):
            cols[k].append(v)
        else:
            try:
                cols[k].append(float(v))
            except ValueError:
                cols[k].append(np.nan)
t = Table([np.array(c, dtype=str if k in (0, 11) else np.float32) for k, c in enumerate(cols)], names=names)
t.write(sys.argv[2], overwrite=True)
PY
echo "catalogue: $N lines; CSV $(du -h "$WORK/catalogue.csv" | cut -f1), FITS $(du -h "$WORK/catalogue.fits" | cut -f1)"
# Each pass times the four runs one after the other and gives each beside the CSV run of the
# same pass (the machine is shared: compare ratios, and repeat the passes).
PASSES=${PASSES:-3}
run() {
    local label=$1
    shift
    /usr/bin/time -f "%e %U %S" -o "$WORK/time" "$BIN" stromgren "$@" --calibrations uvbybeta >/dev/null 2>"$WORK/err" || { cat "$WORK/err"; exit 1; }
    read -r wall user sys <"$WORK/time"
    cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.2f", u + s }')
    if [ -z "${csvwall:-}" ]; then
        csvwall=$wall
        csvcpu=$cpu
    fi
    awk -v l="$label" -v w="$wall" -v c="$cpu" -v w0="$csvwall" -v c0="$csvcpu" \
        'BEGIN { printf "%s: %5.2f s wall (x %.2f), %5.2f s processor (x %.2f)\n", l, w, w / w0, c, c / c0 }'
}
for pass in $(seq "$PASSES"); do
    echo "pass $pass"
    csvwall=
    run "  CSV  -> CSV " "$WORK/catalogue.csv" "$WORK/out.csv"
    run "  FITS -> CSV " "$WORK/catalogue.fits" "$WORK/out2.csv"
    run "  CSV  -> FITS" "$WORK/catalogue.csv" "$WORK/out.fits"
    run "  FITS -> FITS" "$WORK/catalogue.fits" "$WORK/out2.fits"
done
