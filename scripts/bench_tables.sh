#!/usr/bin/env bash
# Times table input and output against the comma-separated run of the same stars, for the
# Strömgren, Johnson and Geneva runs.
#   scripts/bench_tables.sh [N]   (default 200 000 stars; needs a build in build/, or BIN)
# The catalogues of scripts/make_catalogue.py are converted to FITS tables with astropy
# (text columns as texts, the others float32; fields that are not numbers become nulls).
# PASSES (default 3) passes; each times the four runs of a system one after the other and
# gives each beside the CSV run of the same pass (the machine may be shared: compare
# ratios, and repeat the passes). The median ratios over the passes close the output.
set -euo pipefail
cd "$(dirname "$0")/.."
N=${1:-200000}
BIN=${BIN:-build/bin/quorvel-kest}
PASSES=${PASSES:-3}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
PY=/usr/bin/python3
$PY scripts/make_catalogue.py "$N" "$WORK/stromgren.csv" 1
$PY scripts/make_catalogue.py "$N" "$WORK/johnson.csv" 2 --system=johnson
$PY scripts/make_catalogue.py "$N" "$WORK/geneva.csv" 3 --system=geneva
for system in stromgren johnson geneva; do
    $PY - "$WORK/$system.csv" "$WORK/$system.fits" <<'PY'
import csv, sys, warnings
import numpy as np
from astropy.table import Table
with open(sys.argv[1], newline="") as f:
    lines = f.read().splitlines()
names = lines[0].split(",")
rows = [(r + [""] * len(names))[:len(names)]
        for r in csv.reader(l for l in lines[1:] if l and not l.startswith("#"))]
def number(v):
    try:
        return float(v)
    except ValueError:
        return np.nan
columns = []
for k, name in enumerate(names):
    texts = [r[k] for r in rows]
    if k == 0 or "Type" in name:
        columns.append(np.array(texts, dtype=str))
    else:
        columns.append(np.array([number(v) for v in texts], dtype=np.float32))
with warnings.catch_warnings():
    warnings.simplefilter("ignore")  # column names such as "[M/H]"
    Table(columns, names=names).write(sys.argv[2], overwrite=True)
PY
done
echo "catalogues: $N lines each"
declare -A ARGS=([stromgren]="--calibrations uvbybeta" [johnson]="--calibration ramirez" [geneva]="")
declare -A RATIOS WALLS
run() {
    local system=$1 label=$2 input=$3 output=$4
    # shellcheck disable=SC2086
    /usr/bin/time -f "%e %U %S" -o "$WORK/time" "$BIN" "$system" "$WORK/$input" "$WORK/$output" \
        ${ARGS[$system]} >/dev/null 2>"$WORK/err" || { cat "$WORK/err"; exit 1; }
    read -r wall user sys <"$WORK/time"
    cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.2f", u + s }')
    if [ -z "${csvwall:-}" ]; then
        csvwall=$wall
        csvcpu=$cpu
    fi
    awk -v l="$label" -v w="$wall" -v c="$cpu" -v w0="$csvwall" -v c0="$csvcpu" \
        'BEGIN { printf "  %-12s %5.2f s wall (x %.2f), %5.2f s processor (x %.2f)\n", l, w, w / w0, c, c / c0 }'
    RATIOS["$system $label"]+="$(awk -v c="$cpu" -v c0="$csvcpu" 'BEGIN { printf "%.3f", c / c0 }') "
    WALLS["$system $label"]+="$(awk -v w="$wall" -v w0="$csvwall" 'BEGIN { printf "%.3f", w / w0 }') "
}
for pass in $(seq "$PASSES"); do
    for system in stromgren johnson geneva; do
        echo "pass $pass, $system"
        csvwall=
        run "$system" "CSV  -> CSV" "$system.csv" out.csv
        run "$system" "FITS -> CSV" "$system.fits" out2.csv
        run "$system" "CSV  -> FITS" "$system.csv" out.fits
        run "$system" "FITS -> FITS" "$system.fits" out2.fits
    done
done
median() {
    tr ' ' '\n' | sed '/^$/d' | sort -n |
        awk '{ a[NR] = $1 } END { printf "x %.2f (%.2f-%.2f)", (NR % 2 ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2), a[1], a[NR] }'
}
echo "medians over $PASSES passes against CSV -> CSV (range):"
for system in stromgren johnson geneva; do
    for label in "FITS -> CSV" "CSV  -> FITS" "FITS -> FITS"; do
        printf "  %-22s processor %s, wall %s\n" "$system $label" \
            "$(echo "${RATIOS["$system $label"]}" | median)" "$(echo "${WALLS["$system $label"]}" | median)"
    done
done
