#!/usr/bin/env bash
# Times the command-line tool on large generated catalogues, beside a reference pass of
# awk that converts three fields of every line of the same file. The machine may be
# shared and its speed drifts; on this virtual machine one processor can run at little more
# than half the speed of the other. Before every run the awk pass is timed on each
# processor (pinned), and the run is compared with the faster; over ROUNDS rounds the script
# prints the median of these paired ratios and the best run against the best awk pass.
#   scripts/bench_cli.sh [N]   (default 1 000 000 stars; BIN defaults to
#   build-bench/bin/quorvel-kest; ROUNDS defaults to 3)
set -euo pipefail
cd "$(dirname "$0")/.."
N=${1:-1000000}
BIN=${BIN:-build-bench/bin/quorvel-kest}
ROUNDS=${ROUNDS:-3}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
PY=/usr/bin/python3
$PY scripts/make_catalogue.py "$N" "$WORK/s.csv" 1
$PY scripts/make_catalogue.py "$N" "$WORK/j.csv" 2 --system=johnson
$PY scripts/make_catalogue.py "$N" "$WORK/g.csv" 3 --system=geneva
echo "catalogues: $N lines each; Strömgren $(du -h "$WORK/s.csv" | cut -f1); $ROUNDS rounds"

all=uvbybeta,ribas,balona,moon,castelli
labels=(
    "Strömgren, uvbybeta"
    "Strömgren, uvbybeta, --threads 1"
    "Strömgren, all five groups, --errors"
    "Johnson, Ramirez 2005"
    "Geneva"
)
commands=(
    "stromgren $WORK/s.csv $WORK/out.csv --calibrations uvbybeta"
    "stromgren $WORK/s.csv $WORK/out.csv --calibrations uvbybeta --threads 1"
    "stromgren $WORK/s.csv $WORK/out.csv --calibrations $all --errors"
    "johnson $WORK/j.csv $WORK/out.csv --calibration ramirez"
    "geneva $WORK/g.csv $WORK/out.csv"
)
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
awkpass() {  # prints wall seconds of the reference pass on each processor, fastest first
    local times=()
    for cpu in $(seq 0 $(($(nproc) - 1))); do
        /usr/bin/time -f "%e" -o "$WORK/time" taskset -c "$cpu" \
            awk -F, '{ a = $2 + 0; b = $4 + 0; c = $6 + 0; print a, b, c }' "$WORK/s.csv" >/dev/null
        times+=("$(cat "$WORK/time")")
    done
    printf '%s\n' "${times[@]}" | sort -g | tr '\n' ' '
}
: >"$WORK/results"  # lines: round index awk wall peak
: >"$WORK/slowawk"
for ((r = 1; r <= ROUNDS; ++r)); do
    for i in "${!commands[@]}"; do
        read -r ref slow <<<"$(awkpass)"
        echo "$slow" >>"$WORK/slowawk"
        # shellcheck disable=SC2086
        /usr/bin/time -f "%e %M" -o "$WORK/time" "$BIN" ${commands[$i]} >/dev/null 2>"$WORK/err" || true
        read -r wall peak <"$WORK/time"
        echo "$r $i $ref $wall $peak" >>"$WORK/results"
    done
done
bestawk=$(awk '{ print $3 }' "$WORK/results" | sort -g | head -1)
echo "reference awk pass, pinned to each processor in turn before every run: fastest $bestawk s," \
    "median on the faster processor $(awk '{ print $3 }' "$WORK/results" | median) s," \
    "on the slower $(median <"$WORK/slowawk") s (the ratios use the faster)"
printf '%-40s %9s %9s %20s %8s %9s\n' "run" "awk [s]" "run [s]" "x awk paired (range)" "best x" \
    "peak kB"
for i in "${!commands[@]}"; do
    ref=$(awk -v i="$i" '$2 == i { print $3 }' "$WORK/results" | median)
    wall=$(awk -v i="$i" '$2 == i { print $4 }' "$WORK/results" | median)
    ratio=$(awk -v i="$i" '$2 == i { print $4 / $3 }' "$WORK/results" | median)
    low=$(awk -v i="$i" '$2 == i { print $4 / $3 }' "$WORK/results" | sort -g | head -1)
    high=$(awk -v i="$i" '$2 == i { print $4 / $3 }' "$WORK/results" | sort -g | tail -1)
    peak=$(awk -v i="$i" '$2 == i { print $5 }' "$WORK/results" | sort -g | tail -1)
    best=$(awk -v i="$i" '$2 == i { print $4 }' "$WORK/results" | sort -g | head -1)
    printf '%-40s %9.2f %9.2f %8.2f (%.2f-%.2f) %8.2f %9d\n' "${labels[$i]}" "$ref" "$wall" \
        "$ratio" "$low" "$high" "$(awk -v a="$best" -v b="$bestawk" 'BEGIN { print a / b }')" "$peak"
done
# Two threads against one, round by round.
speedup=$(awk '$2 == 0 { two[$1] = $4 } $2 == 1 { one[$1] = $4 } END { for (r in one) print one[r] / two[r] }' \
    "$WORK/results" | median)
printf 'two threads against one: %.2f x faster (median of the rounds)\n' "$speedup"
bestone=$(awk '$2 == 1 { print $4 }' "$WORK/results" | sort -g | head -1)
besttwo=$(awk '$2 == 0 { print $4 }' "$WORK/results" | sort -g | head -1)
printf 'two threads against one, best runs: %.2f x faster\n' \
    "$(awk -v a="$bestone" -v b="$besttwo" 'BEGIN { print a / b }')"
