#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang in build-fuzz and runs each of them
# for SECONDS (default 60) on a copy of its seed corpus (fuzz/corpus/<target>), two at a
# time (QK_FUZZ_JOBS to change). Prints one line per target with its executions and
# coverage, and fails when any target reports a finding (a sanitizer report, a violated
# property, a time-out of 10 s or more than 2048 MB); the input is kept under
# build-fuzz/fuzz-run/artifacts/<target>/. QK_FUZZ_TARGETS (names separated by blanks)
# runs only those targets; QK_FUZZ_TIMEOUT changes the time-out of one input (seconds):
# under `nice -n 19` on a busy machine a fuzzer may get no processor for longer than
# 10 s, and libFuzzer's time-out counts that waiting time.
#
#   scripts/run_fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
jobs="${QK_FUZZ_JOBS:-2}"
targets=(linereader caltable stromgren johnson geneva killdouble zusammen britehd britesimbad tables)
if [ -n "${QK_FUZZ_TARGETS:-}" ]; then
    read -r -a targets <<<"$QK_FUZZ_TARGETS"
fi
timeout="${QK_FUZZ_TIMEOUT:-10}"

if ! command -v clang++ >/dev/null; then
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends clang
fi

launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    "${launcher[@]}" -DQK_BUILD_FUZZ=ON -DQK_BUILD_TESTS=OFF -DQK_BUILD_BENCH=OFF \
    -DQK_BUILD_WINDOW=OFF >/dev/null
cmake --build build-fuzz -j"${QK_BUILD_JOBS:-2}" --target qk_fuzz

bin="$PWD/build-fuzz/bin"
# Leaks of the libraries, not the program's (fuzz/lsan.supp).
export LSAN_OPTIONS="suppressions=$PWD/fuzz/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
# An allocation too large fails as it does without the sanitizer (CFITSIO asks for what a
# damaged header says, and reports the failure).
export ASAN_OPTIONS="allocator_may_return_null=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
work="$PWD/build-fuzz/fuzz-run"
rm -rf "$work"
mkdir -p "$work/corpus" "$work/artifacts" "$work/logs" "$work/cwd" "$work/tmp"
# The targets' scratch folders (and the FITS reader's temporary files) in the run's own
# folder: a target stopped by a finding, a time-out or its memory limit cannot leave them
# in the system's temporary folder, and the next run removes them with the rest.
export TMPDIR="$work/tmp"

run_target() {
    local t="$1"
    cp -r "fuzz/corpus/$t" "$work/corpus/$t"
    mkdir -p "$work/artifacts/$t"
    # An empty working folder: the tables are found beside the binary, never in the
    # current folder.
    local rc=0
    (cd "$work/cwd" && "$bin/fuzz_$t" -max_total_time="$seconds" ${repeatable[@]+"${repeatable[@]}"} -timeout="$timeout" \
        -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$work/artifacts/$t/" \
        "$work/corpus/$t") >"$work/logs/$t.log" 2>&1 || rc=$?
    echo "$rc" >"$work/logs/$t.rc"
}

# QK_FUZZ_SEED and QK_FUZZ_RUNS make a run repeatable: the same inputs in the same order,
# at most that many executions per target (the test command uses them, so that a run
# that passes here passes on every machine).
repeatable=()
[ -n "${QK_FUZZ_SEED:-}" ] && repeatable+=(-seed="$QK_FUZZ_SEED")
[ -n "${QK_FUZZ_RUNS:-}" ] && repeatable+=(-runs="$QK_FUZZ_RUNS")

start=$(date +%s)
running=0
for t in "${targets[@]}"; do
    if [ "$running" -ge "$jobs" ]; then
        wait -n || true
        running=$((running - 1))
    fi
    run_target "$t" &
    running=$((running + 1))
done
wait || true

failed=0
for t in "${targets[@]}"; do
    log="$work/logs/$t.log"
    rc=$(cat "$work/logs/$t.rc" 2>/dev/null || echo 1)
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    last=$(grep -E '^#[0-9]+' "$log" | tail -1 || true)
    cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
    ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
    corp=$(sed -n 's/.* corp: \([0-9]*\).*/\1/p' <<<"$last")
    artifacts=$(find "$work/artifacts/$t" -type f | head -1)
    status="ok"
    if [ "$rc" != 0 ] || [ -n "$artifacts" ]; then
        status="FINDING (exit $rc; ${artifacts:-see $log}; log $log)"
        failed=1
    fi
    printf 'fuzz_%-12s %10s executions  cov %6s  ft %6s  corpus %5s  %s s  %s\n' \
        "$t" "${execs:-?}" "${cov:-?}" "${ft:-?}" "${corp:-?}" "$seconds" "$status"
done
left=$(find "$work/tmp" -mindepth 1 -maxdepth 1 | wc -l)
echo "fuzzing: ${#targets[@]} targets, ${seconds} s each, $jobs at a time, $(($(date +%s) - start)) s in all; $left scratch folders left behind"
exit "$failed"
