#!/usr/bin/env bash
# Fault cases of the file runs through the command line: an input given as its own
# output, inputs read through pipes and FIFOs, CR-only and mixed line ends, a folder as
# input, two runs on one output, a stop by signal, an overlong line, an input that shrinks
# while it is read, and a full output device.
#   fileruns_faults.sh QUORVEL_KEST_BINARY FIXTURE_FOLDER GENERATOR_SCRIPT
# Prints one line per case and "N passed, M failed"; exits non-zero on any failure.
set -u
. "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/checks.sh"
BIN=$1
FIX=$2
GEN=$3
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"; kill $(jobs -p) 2>/dev/null' EXIT
cd "$WORK" || exit 1

cp "$FIX/stars.csv" stars.csv
cp "$FIX/johnson_stars.csv" johnson.csv
cp "$FIX/geneva_stars.csv" geneva.csv
"$BIN" stromgren stars.csv reference.csv --threads 2 2>/dev/null
"$BIN" johnson johnson.csv johnson_reference.csv --calibration ramirez 2>/dev/null
"$BIN" geneva geneva.csv geneva_reference.csv 2>/dev/null

# 1. The input given as the output: by name, with ./, through a symbolic or a hard link.
ln -s stars.csv link.csv
ln stars.csv hard.csv
for out in stars.csv ./stars.csv link.csv hard.csv "$WORK/stars.csv"; do
    before=$(md5sum <stars.csv)
    "$BIN" stromgren stars.csv "$out" 2>err.txt
    rc=$?
    after=$(md5sum <stars.csv)
    [ $rc -eq 1 ] && [ "$before" = "$after" ] && grep -q "is the input file" err.txt
    check "stromgren refuses the output $out (input unchanged)" $?
done
for sys in johnson geneva; do
    before=$(md5sum <$sys.csv)
    if [ $sys = johnson ]; then
        "$BIN" johnson $sys.csv ./$sys.csv --calibration bessell 2>err.txt
    else
        "$BIN" geneva $sys.csv ./$sys.csv 2>err.txt
    fi
    rc=$?
    [ $rc -eq 1 ] && [ "$before" = "$(md5sum <$sys.csv)" ] && grep -q "is the input file" err.txt
    check "$sys refuses its input as output" $?
done
"$BIN" stromgren - stars.csv <stars.csv 2>err.txt
[ $? -eq 1 ] && grep -q "is the input file" err.txt
check "standard input redirected from the output file is refused" $?

# 2. Pipes and FIFOs are read once.
"$BIN" stromgren <(cat stars.csv) piped.csv --threads 2 2>/dev/null
cmp -s piped.csv reference.csv
check "process substitution gives the whole result" $?
cat stars.csv | "$BIN" stromgren /dev/stdin devstdin.csv --threads 2 2>/dev/null
cmp -s devstdin.csv reference.csv
check "/dev/stdin from a pipe gives the whole result" $?
cat stars.csv | "$BIN" stromgren - dash.csv --threads 2 2>/dev/null
cmp -s dash.csv reference.csv
check "- from a pipe gives the whole result" $?
mkfifo fifo
(cat stars.csv >fifo) &
timeout 20 "$BIN" stromgren fifo fifo.csv --threads 2 2>/dev/null
rc=$?
cmp -s fifo.csv reference.csv && [ $rc -eq 0 ]
check "a named FIFO with a writer gives the whole result" $?

# 3. Line ends: CR only, CR LF, and all three mixed.
tr '\n' '\r' <stars.csv >cr.csv
"$BIN" stromgren cr.csv cr_out.csv --threads 2 2>/dev/null
cmp -s cr_out.csv reference.csv
check "CR-only line ends" $?
sed 's/$/\r/' stars.csv >crlf.csv
"$BIN" stromgren crlf.csv crlf_out.csv --threads 2 2>/dev/null
cmp -s crlf_out.csv reference.csv
check "CR LF line ends" $?
awk 'NR % 3 == 0 { printf "%s\r", $0; next } NR % 3 == 1 { printf "%s\r\n", $0; next } { print }' \
    stars.csv >mixed.csv
"$BIN" stromgren mixed.csv mixed_out.csv --threads 2 2>/dev/null
cmp -s mixed_out.csv reference.csv
check "mixed line ends" $?
tr '\n' '\r' <johnson.csv >johnson_cr.csv
"$BIN" johnson johnson_cr.csv johnson_cr_out.csv --calibration ramirez 2>/dev/null
cmp -s johnson_cr_out.csv johnson_reference.csv
check "Johnson CR-only line ends" $?
tr '\n' '\r' <geneva.csv >geneva_cr.csv
"$BIN" geneva geneva_cr.csv geneva_cr_out.csv 2>/dev/null
cmp -s geneva_cr_out.csv geneva_reference.csv
check "Geneva CR-only line ends" $?

# 4. A folder as input.
mkdir folder
for sys in stromgren johnson geneva; do
    extra=""
    [ $sys = johnson ] && extra="--calibration bessell"
    # shellcheck disable=SC2086
    "$BIN" $sys folder folder_out.csv $extra 2>err.txt
    rc=$?
    [ $rc -eq 1 ] && grep -q "Can not open file! (folder: Is a directory)" err.txt && [ ! -e folder_out.csv ]
    check "$sys: a folder as input is refused with its reason" $?
done
"$BIN" stromgren missing.csv out.csv 2>err.txt
[ $? -eq 1 ] && grep -q "Can not open file! (missing.csv: No such file or directory)" err.txt
check "a missing input is named with the reason" $?

# 5. Two runs on one output: the second stops at once, the first is whole.
mkfifo slow
exec 7<>slow
"$BIN" stromgren slow busy.csv --threads 2 2>/dev/null 7>&- &
first=$!
# The first run holds the output (its temporary file is the lock) before the second starts;
# a loaded machine may take a while to start it.
for k in $(seq 600); do
    [ -e busy.csv.unfinished ] && break
    sleep 0.1
done
"$BIN" stromgren stars.csv busy.csv 2>err.txt 7>&-
rc=$?
cat stars.csv >&7
exec 7>&-
wait $first
rc1=$?
[ $rc -eq 1 ] && grep -q "Another run is writing" err.txt && [ $rc1 -eq 0 ] && cmp -s busy.csv reference.csv
check "a second run on the same output stops; the first is whole" $?

# Waits until FILE holds at least N lines (at most 60 s): a loaded machine may take a
# while to start a run, and a signal or a change of the input must come in its middle.
waitlines() {
    local k
    for k in $(seq 600); do
        [ -f "$1" ] && [ "$(wc -l <"$1")" -ge "$2" ] && return 0
        sleep 0.1
    done
    return 1
}

# 6. A signal in the middle of a run: whole lines only, exit 128 + signal.
/usr/bin/python3 "$GEN" 100000 big.csv 5 >/dev/null
for sig in INT TERM; do
    rm -f sig.csv
    "$BIN" stromgren big.csv sig.csv --calibrations uvbybeta,ribas,balona,moon,castelli --errors \
        --threads 1 2>err.txt &
    pid=$!
    waitlines sig.csv.unfinished 2
    kill -$sig $pid
    wait $pid
    rc=$?
    want=130
    [ $sig = TERM ] && want=143
    lines=$(wc -l <sig.csv)
    whole=$(grep -c $'\r$' sig.csv)
    [ $rc -eq $want ] && [ "$lines" -eq "$whole" ] && [ "$(tail -c 2 sig.csv | od -An -c | tr -d ' ')" = '\r\n' ] &&
        grep -q "Stopped after" err.txt
    check "SIG$sig stops the run with whole lines and exit $want ($lines lines)" $?
done

# 7. An overlong line is an error naming the line, also under a memory limit.
{
    echo "Name,V"
    echo "a,1"
    head -c $((65 * 1024 * 1024)) /dev/zero | tr '\0' 'x'
    echo
} >long.csv
limit=1000000
[ -n "${QK_NO_MEMORY_LIMITS:-}" ] && limit=unlimited
(ulimit -v $limit && "$BIN" stromgren long.csv long_out.csv --threads 8 2>err.txt)
rc=$?
[ $rc -eq 1 ] && grep -q "Line 3 of \"long.csv\" is longer than 64 MB" err.txt
check "an overlong line is an error naming it" $?
small=250000
[ -n "${QK_NO_MEMORY_LIMITS:-}" ] && small=unlimited
(ulimit -v $small && "$BIN" stromgren stars.csv lowmem.csv --threads 64 2>err.txt)
rc=$?
[ $rc -eq 0 ] || { [ $rc -eq 1 ] && [ -s err.txt ]; }
check "64 threads under a small memory limit: a result or a message, never an abort (rc $rc)" $?

# 8. An input that shrinks while it is read.
/usr/bin/python3 "$GEN" 100000 shrink.csv 6 >/dev/null
"$BIN" stromgren shrink.csv shrink_out.csv --calibrations uvbybeta,ribas,balona,moon,castelli \
    --errors --threads 1 2>err.txt &
pid=$!
waitlines shrink_out.csv.unfinished 2
truncate -s 4000000 shrink.csv
wait $pid
rc=$?
[ $rc -eq 1 ] && grep -q "changed while it was read" err.txt
check "an input that shrinks while it is read is reported (rc $rc)" $?

# 9. A full output device.
"$BIN" stromgren stars.csv /dev/full 2>/dev/null
check "stromgren to /dev/full exits 1" $(($? != 1))
"$BIN" star --V 7.4 --by 0.29 --m1 0.16 --c1 0.45 --hbeta 2.66 >/dev/full 2>/dev/null
check "star to /dev/full exits 1" $(($? != 1))
"$BIN" --help >/dev/full 2>/dev/null
check "--help to /dev/full exits 1" $(($? != 1))
"$BIN" --version | grep -q "^quorvel-kest "
check "--version names the program" $?

closechecks
