#!/usr/bin/env bash
# Fault cases of the result files through the command line, in every output format (csv,
# fits, votable, tsv, ecsv) and for the Strömgren, Johnson and Geneva runs: two runs on one
# output, the input given as the output (also in CFITSIO's spellings of its name), a run
# killed or stopped in its middle, a full or read-only output device, file names that
# CFITSIO would read as instructions, the output's permissions, and outputs that are
# streamed. Every case checks that no result and no input is lost.
#   outputs_faults.sh QUORVEL_KEST_BINARY GENERATOR_SCRIPT
# Prints one line per case ("ok", "FAILED" or "skip") and "N passed, M failed"; exits
# non-zero on any failure.
set -u
. "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/checks.sh"
BIN=$1
GEN=$2
PY=/usr/bin/python3
WORK=$(mktemp -d)
trap 'exec 7>&- 2>/dev/null; kill $(jobs -p) 2>/dev/null; wait 2>/dev/null; rm -rf "$WORK"' EXIT
cd "$WORK" || exit 1

# Every run of the program is bounded (TMO seconds, 30 unless set): a hang is a failure,
# not a stuck test.
qk() {
    timeout "${TMO:-30}" "$BIN" "$@"
}
# The --format name of an extension.
formatof() {
    if [ "$1" = vot ]; then echo votable; else echo "$1"; fi
}
# Waits until FILE exists (WHAT "exists") or holds bytes (WHAT "bytes"), at most 30 s.
waitfor() {  # file, what
    local k
    for k in $(seq 600); do
        if [ "$2" = bytes ]; then [ -s "$1" ] && return 0; else [ -e "$1" ] && return 0; fi
        sleep 0.05
    done
    return 1
}
same() {  # file, saved checksum
    [ "$(md5sum <"$1")" = "$2" ]
}
# Starts the program in the background under timeout: $first is the program itself (for
# signals), $waiter the process to wait for (its exit status, 128 + signal when killed).
startbg() {  # arguments of the program...
    rm -f pid.txt
    timeout 60 sh -c 'echo $$ >pid.txt; exec "$@"' sh "$BIN" "$@" &
    waiter=$!
    waitfor pid.txt bytes
    first=$(cat pid.txt)
}
# True when the background program has ended within SECONDS.
ended() {  # seconds
    local k
    for k in $(seq $(($1 * 10))); do
        kill -0 "$first" 2>/dev/null || return 0
        sleep 0.1
    done
    return 1
}
FORMATS="csv fits vot tsv ecsv"
ALL="--calibrations uvbybeta,ribas,balona,moon,castelli --errors"
astropy=0
$PY -c "import astropy.table" 2>/dev/null && astropy=1
# Prints the number of rows astropy reads from each table file named (-1 when it fails).
tablerows() {
    $PY - "$@" 2>/dev/null <<'EOF'
import sys, warnings
warnings.simplefilter("ignore")
from astropy.table import Table
kind = {"vot": "votable", "tsv": "ascii.tab", "ecsv": "ascii.ecsv", "fits": "fits"}
for name in sys.argv[1:]:
    try:
        print(len(Table.read(name, format=kind[name.rsplit(".", 1)[1]])))
    except Exception:
        print(-1)
EOF
}

# Catalogues of 8000 stars and their results in every format: cat.csv (Strömgren), j.csv
# (Johnson), g.csv (Geneva); other.fits, another Strömgren catalogue as a FITS table, whose
# results old.* are the earlier results the outputs hold.
$PY "$GEN" 8000 cat.csv 7 >/dev/null
$PY "$GEN" 2000 other.csv 11 >/dev/null
$PY "$GEN" 8000 j.csv 7 --system=johnson >/dev/null
$PY "$GEN" 8000 g.csv 7 --system=geneva >/dev/null
extraof() {  # system: the options its file runs need
    [ "$1" = johnson ] && echo "--calibration ramirez"
}
run() {  # system, arguments...
    local sys=$1
    shift
    # shellcheck disable=SC2046
    qk "$sys" "$@" $(extraof "$sys")
}
catof() {  # system: its catalogue
    case $1 in johnson) echo j.csv ;; geneva) echo g.csv ;; *) echo cat.csv ;; esac
}
refof() {  # system, extension: its result
    case $1 in johnson) echo jref.$2 ;; geneva) echo gref.$2 ;; *) echo ref.$2 ;; esac
}
for f in $FORMATS; do
    for sys in stromgren johnson geneva; do
        run $sys "$(catof $sys)" "$(refof $sys $f)" --threads 2 2>/dev/null
    done
done
qk stromgren other.csv other.fits --threads 2 2>/dev/null
for f in $FORMATS; do
    qk stromgren other.fits old.$f --threads 2 2>/dev/null
done
ok=0
for f in $FORMATS; do
    for r in ref jref gref old; do [ -s $r.$f ] || ok=1; done
done
check "the reference results are made" $ok

# A run reading a FIFO that the test feeds keeps its output open (and locked) for as long
# as the test wants, whatever the speed of the machine. Starts the run (one thread) with
# the first 5000 lines of the catalogue fed: some of its rows are written by then.
startfed() {  # system, output
    rm -f fifo
    mkfifo fifo
    exec 7<>fifo
    # shellcheck disable=SC2046
    startbg "$1" fifo "$2" --threads 1 $(extraof "$1") 2>err1.txt 7>&-
    exec 8>fifo
    (timeout 20 head -n 5000 "$(catof "$1")" >&8) 7>&- &
    feeder=$!
    exec 8>&-
}
feedrest() {  # system
    wait $feeder
    exec 8>fifo
    (timeout 20 tail -n +5001 "$(catof "$1")" >&8) 7>&- &
    feeder=$!
    exec 8>&-
}
# Ends the input; rc1 = the run's exit status. The feeders write through a write-only
# descriptor: one still writing gets SIGPIPE once the run has gone.
endfed() {
    exec 7>&-
    wait $waiter 2>/dev/null
    rc1=$?
    wait $feeder 2>/dev/null
}

# 1. Two runs on one output: the second is refused at once, in every spelling of the
#    output, and leaves the earlier result alone; the first completes and is whole.
busy() {  # system, extension
    local sys=$1 f=$2 out=busy.$2 spelled rc result=0 ref
    ref=$(refof "$1" "$2")
    rm -f "$out" "$out.unfinished" link.$f
    cp old.$f "$out"
    ln -s "$out" link.$f
    startfed "$sys" "$out"
    waitfor "$out.unfinished" bytes
    for spelled in "$out" "./$out" "$WORK/$out" link.$f; do
        TMO=10 run "$sys" "$(catof "$sys")" "$spelled" 2>err2.txt 7>&-
        rc=$?
        if ! { [ $rc -eq 1 ] && grep -q "Another run is writing \"$spelled\": nothing was written" err2.txt; }; then
            result=1
            echo "        second run on \"$spelled\": exit $rc, $(tail -n 1 err2.txt)"
        fi
    done
    cmp -s "$out" old.$f || result=1
    feedrest "$sys"
    endfed
    [ $result -eq 0 ] && [ $rc1 -eq 0 ] && cmp -s "$out" "$ref" && [ ! -e "$out.unfinished" ] &&
        [ -L link.$f ]
    check "$sys .$f: a second run on the output being written is refused at once (4 spellings); the first is whole" $?
}
for f in $FORMATS; do busy stromgren $f; done
busy johnson csv
busy johnson fits
busy geneva tsv
busy geneva vot
# A symbolic link to a new output that the first run has not made yet.
rm -f new.csv new.csv.unfinished dangling.csv
ln -s new.csv dangling.csv
startfed stromgren new.csv
waitfor new.csv.unfinished bytes
TMO=10 qk stromgren cat.csv dangling.csv 2>err2.txt 7>&-
rc=$?
feedrest stromgren
endfed
[ $rc -eq 1 ] && grep -q "Another run is writing" err2.txt && [ $rc1 -eq 0 ] && cmp -s new.csv ref.csv &&
    [ -L dangling.csv ]
r=$?
kept=no
[ -L dangling.csv ] && kept=yes
check "a second run through a symbolic link to the new output being written is refused (rc $rc, link kept: $kept)" $r

# 2. The input given as the output is refused and left byte for byte: by name, with ./,
#    by its full path, through a symbolic or a hard link, and in every format.
cp cat.csv in.csv
for f in fits vot tsv ecsv; do cp ref.$f in.$f; done
for f in $FORMATS; do
    rm -f link.$f hard.$f
    ln -s in.$f link.$f
    ln in.$f hard.$f
    sum=$(md5sum <in.$f)
    result=0
    for out in in.$f ./in.$f "$WORK/in.$f" link.$f hard.$f; do
        for g in $FORMATS; do
            qk stromgren in.$f "$out" --format "$(formatof $g)" 2>err.txt
            rc=$?
            if ! { [ $rc -eq 1 ] && same in.$f "$sum" && grep -q "is the input file" err.txt &&
                [ ! -e in.$f.unfinished ]; }; then
                result=1
                echo "        output \"$out\" as $g: exit $rc, $(tail -n 1 err.txt)"
            fi
        done
    done
    check "the input in.$f as its own output is refused, unchanged (5 spellings, 5 formats)" $result
done
for sys in johnson geneva; do
    c=$(catof $sys)
    sum=$(md5sum <"$c")
    result=0
    for f in $FORMATS; do
        run $sys "$c" "./$c" --format "$(formatof $f)" 2>err.txt
        rc=$?
        [ $rc -eq 1 ] && same "$c" "$sum" && grep -q "is the input file" err.txt || result=1
    done
    check "$sys: the input as its own output is refused, unchanged (5 formats)" $result
done
# CFITSIO's spellings of the input name no existing file: the file they would lead CFITSIO
# to must be neither read nor replaced by the result.
cp ref.fits cat.fits
sum=$(md5sum <cat.fits)
for input in 'cat.fits[1]' 'file:cat.fits' 'file://cat.fits' 'cat.fits+1'; do
    for f in $FORMATS; do
        qk stromgren "$input" cat.fits --format "$(formatof $f)" 2>err.txt
        rc=$?
        [ $rc -eq 1 ] && same cat.fits "$sum" && grep -Eqi "can ?not (be )?open" err.txt &&
            [ ! -e cat.fits.unfinished ]
        r=$?
        check "input \"$input\" (no such file), output cat.fits as $f: cannot open, cat.fits unchanged (rc $rc)" $r
        [ $r -eq 0 ] || { cp ref.fits cat.fits; rm -f cat.fits.unfinished; }
    done
done
# An input named as the temporary file of the output.
for f in $FORMATS; do
    rm -f tmpname.$f
    cp in.$f tmpname.$f.unfinished
    sum=$(md5sum <tmpname.$f.unfinished)
    qk stromgren tmpname.$f.unfinished tmpname.$f 2>err.txt
    rc=$?
    [ $rc -eq 1 ] && same tmpname.$f.unfinished "$sum" && [ ! -e tmpname.$f ] && grep -q "is the input file" err.txt
    check "the input tmpname.$f.unfinished with the output tmpname.$f is refused, unchanged" $?
done

# 3. A run killed by SIGKILL in its middle leaves the earlier result as it was; the next
#    run on the output replaces the stale temporary file and leaves none.
killed() {  # system, extension
    local sys=$1 f=$2 out=killed.$2 ref sum stale=no r1 rc rc2
    ref=$(refof "$1" "$2")
    rm -f "$out" "$out.unfinished" "new$out" "new$out.unfinished"
    cp old.$f "$out"
    sum=$(md5sum <"$out")
    startfed "$sys" "$out"
    waitfor "$out.unfinished" bytes
    kill -KILL $first
    endfed
    [ -e "$out.unfinished" ] && stale=yes
    same "$out" "$sum" && [ $rc1 -eq 137 ]
    r1=$?
    run "$sys" "$(catof "$sys")" "$out" --threads 2 2>err.txt
    rc2=$?
    [ $r1 -eq 0 ] && [ $rc2 -eq 0 ] && cmp -s "$out" "$ref" && [ ! -e "$out.unfinished" ]
    check "$sys .$f: SIGKILL keeps the earlier result; the next run is whole, no $out.unfinished (stale one left: $stale)" $?
    # A killed run on a new name leaves nothing under that name; the next one is whole.
    startfed "$sys" "new$out"
    waitfor "new$out.unfinished" bytes
    kill -KILL $first
    endfed
    [ ! -e "new$out" ] && [ $rc1 -eq 137 ]
    r1=$?
    run "$sys" "$(catof "$sys")" "new$out" --threads 2 2>err.txt
    rc2=$?
    [ $r1 -eq 0 ] && [ $rc2 -eq 0 ] && cmp -s "new$out" "$ref" && [ ! -e "new$out.unfinished" ]
    check "$sys .$f: SIGKILL on a new output leaves no file under its name; the next run is whole" $?
}
for f in $FORMATS; do killed stromgren $f; done
killed johnson tsv
killed geneva fits
# A temporary file in the way that is no stale result: a symbolic link to another file.
printf 'another file\n' >precious.txt
rm -f inway.csv
ln -s precious.txt inway.csv.unfinished
qk stromgren cat.csv inway.csv 2>err.txt
rc=$?
[ "$(cat precious.txt)" = "another file" ] && [ -L inway.csv.unfinished ] &&
    { [ ! -e inway.csv ] || cmp -s inway.csv ref.csv; }
check "a symbolic link named as the temporary file leaves the file it points to alone (rc $rc)" $?
rm -f inway.csv.unfinished

# 4. A full output device: the earlier result stays byte for byte, no half file takes the
#    output's name. A file-size limit (the program reports the write error; were it killed
#    by SIGXFSZ the earlier file would still be kept), a small tmpfs, a read-only one.
for f in $FORMATS; do
    cp old.$f full.$f
    sum=$(md5sum <full.$f)
    rm -f full.$f.unfinished newfull.$f
    (ulimit -f 100 && exec timeout 30 "$BIN" stromgren cat.csv full.$f --threads 2 2>err.txt)
    rc=$?
    (ulimit -f 100 && exec timeout 30 "$BIN" stromgren cat.csv newfull.$f --threads 2 2>/dev/null)
    rcnew=$?
    same full.$f "$sum" && [ $rc -eq 1 ] && grep -q "Cannot write to \"full.$f\"" err.txt &&
        [ ! -e full.$f.unfinished ] && [ ! -e newfull.$f ] && [ ! -e newfull.$f.unfinished ] && [ $rcnew -eq 1 ]
    check ".$f over the file-size limit: exit 1, earlier result unchanged, no half file (rc $rc, new $rcnew)" $?
done
if unshare -m true 2>/dev/null; then
    mkdir -p mnt
    for f in $FORMATS; do
        # The tmpfs holds the earlier result and half the new one: the temporary file of
        # the new result does not fit beside it. Then the tmpfs is made read-only.
        size=$(($(stat -c %s old.$f) / 1024 + $(stat -c %s ref.$f) / 2048 + 8))
        unshare -m bash -c '
            mount -t tmpfs -o size=$1k tmpfs mnt 2>/dev/null || exit 77
            cp "old.$2" "mnt/out.$2" || exit 77
            timeout 30 "$3" stromgren cat.csv "mnt/out.$2" --threads 2 2>err.txt
            [ $? -eq 1 ] && grep -q "No space left on device" err.txt || exit 1
            cmp -s "old.$2" "mnt/out.$2" && [ ! -e "mnt/out.$2.unfinished" ] || exit 2
            mount -o remount,ro mnt || exit 77
            timeout 30 "$3" stromgren cat.csv "mnt/out.$2" --threads 2 2>err.txt
            [ $? -eq 1 ] && grep -q "Read-only file system" err.txt || exit 3
            cmp -s "old.$2" "mnt/out.$2" || exit 4
            exit 0' inner $size $f "$BIN"
        rc=$?
        if [ $rc -eq 77 ]; then
            skip ".$f on a full tmpfs" "mount not permitted"
        else
            check ".$f on a full tmpfs, then a read-only one: exit 1, earlier result unchanged, no half file (step $rc)" $rc
        fi
    done
else
    skip "results on a full tmpfs" "no private mount namespace"
fi
if [ "$(id -u)" -ne 0 ]; then
    mkdir -p locked
    for f in $FORMATS; do cp old.$f locked/out.$f; done
    chmod 555 locked
    for f in $FORMATS; do
        sum=$(md5sum <old.$f)
        qk stromgren cat.csv locked/out.$f 2>err.txt
        rc=$?
        [ $rc -eq 1 ] && same locked/out.$f "$sum" && grep -q "Permission denied" err.txt
        check ".$f into a folder that is not writable: exit 1, earlier result unchanged" $?
    done
    chmod 755 locked
else
    skip "results into a folder that is not writable" "run as root, permissions do not apply"
fi

# 5. SIGINT in the middle of a run: exit 130, the output holds the whole rows up to the line
#    the message names (the same bytes as a run of those lines) and reads back.
$PY "$GEN" 200000 big.csv 5 >/dev/null
readback=()
stoppedat() {  # message file: the line and the star count it names
    line=$(sed -n 's/.*holds the stars up to line \([0-9]*\)$/\1/p' "$1")
    stars=$(sed -n 's/^Stopped after \([0-9]*\) stars.*/\1/p' "$1")
}
for f in $FORMATS; do
    rm -f int.$f int.$f.unfinished
    # shellcheck disable=SC2086
    startbg stromgren big.csv int.$f $ALL --threads 1 2>err.txt
    waitfor int.$f.unfinished bytes
    kill -INT $first
    wait $waiter
    rc=$?
    stoppedat err.txt
    r=1
    if [ $rc -eq 130 ] && [ -n "$line" ] && [ ! -e int.$f.unfinished ]; then
        head -n "$line" big.csv >lines.csv
        # shellcheck disable=SC2086
        qk stromgren lines.csv part.$f $ALL --threads 4 2>/dev/null
        cmp -s int.$f part.$f && r=0
    fi
    check "stromgren .$f: SIGINT exits 130 (rc $rc), the rows up to line ${line:-?} ($stars stars) are whole" $r
    [ $f != csv ] && readback+=("int.$f" "${stars:-0}")
done
for sys in johnson geneva; do
    f=vot
    [ $sys = geneva ] && f=ecsv
    out=int_$sys.$f
    rm -f "$out"
    startfed $sys "$out"
    waitfor "$out.unfinished" bytes
    kill -INT $first
    feedrest $sys # more input wakes the run, which then stops
    ended 10
    endfed
    stoppedat err1.txt
    r=1
    if [ $rc1 -eq 130 ] && [ -n "$line" ]; then
        head -n "$line" "$(catof $sys)" >lines.csv
        run $sys lines.csv part.$f 2>/dev/null
        cmp -s "$out" part.$f && r=0
    fi
    check "$sys .$f: SIGINT exits 130 (rc $rc1), the rows up to line ${line:-?} are whole" $r
    readback+=("$out" "${stars:-0}")
done
if [ $astropy -eq 1 ]; then
    files=()
    for ((k = 0; k < ${#readback[@]}; k += 2)); do files+=("${readback[k]}"); done
    mapfile -t counts < <(tablerows "${files[@]}")
    for ((k = 0; k < ${#files[@]}; k++)); do
        [ "${counts[k]:-x}" = "${readback[2 * k + 1]}" ]
        check "astropy reads the stopped ${files[k]} whole (${counts[k]:-?} rows, ${readback[2 * k + 1]} stars)" $?
    done
else
    skip "stopped results read back" "no astropy for $PY"
fi
# A signal while the run waits for more of its input (a FIFO kept open): it stops as it
# does between blocks; it does not wait for input that may never come.
rm -f wait.csv
startfed stromgren wait.csv
waitfor wait.csv.unfinished bytes
kill -INT $first
stopped=no
ended 5 && stopped=yes
endfed
[ $stopped = yes ] && [ $rc1 -eq 130 ] && grep -q "holds the stars up to line" err1.txt
r=$?
check "SIGINT while the run waits for its input stops it within 5 s with exit 130 (stopped: $stopped, rc $rc1: $(tail -n 1 err1.txt))" $r

# 6. Names that CFITSIO would read as instructions: the file of that exact name is read
#    (the same result as the file under a plain name), nothing beside it is touched.
#    Output names with a leading blank or CFITSIO's "!" are written under exactly that name.
HOSTILE=('cat.fits+1' 'cat(!notes.csv)' stdin_cat.fits 'run[2024]/cat.fits' ' cat.fits' 'cat.fits[1]')
mkdir -p names names/'run[2024]' named
cp ref.fits names/cat.fits
cp cat.csv names/notes.csv
for n in "${HOSTILE[@]}"; do cp other.fits "names/$n"; done
listing() {
    (cd names && find . -type f -print0 | sort -z | xargs -0 md5sum && find . | sort)
}
before=$(listing)
for n in "${HOSTILE[@]}"; do
    for f in $FORMATS; do
        rm -f named/out.$f
        (cd names && qk stromgren "$n" ../named/out.$f </dev/null 2>../err.txt)
        rc=$?
        cmp -s named/out.$f old.$f
        r=$?
        why=""
        [ $rc -ne 0 ] && why=": $(tail -n 1 err.txt)"
        check "input \"$n\" to .$f: that file is read (rc $rc$why)" $r
    done
done
rm -f named/out.fits
(cd names && qk stromgren stdin_cat.fits ../named/out.fits 0<&- 2>../err.txt)
rc=$?
cmp -s named/out.fits old.fits
check "input \"stdin_cat.fits\" with standard input closed: that file is read (rc $rc)" $?
[ "$before" = "$(listing)" ]
check "nothing beside the inputs with such names is touched (notes.csv included)" $?
for f in $FORMATS; do
    rm -rf blank
    mkdir blank
    qk stromgren cat.csv " out.$f" 2>/dev/null
    rc1=$?
    qk stromgren cat.csv "blank/!out.$f" 2>/dev/null
    rc2=$?
    [ $rc1 -eq 0 ] && [ $rc2 -eq 0 ] && cmp -s " out.$f" ref.$f && cmp -s "blank/!out.$f" ref.$f &&
        [ ! -e out.$f ] && [ "$(ls -A blank)" = "!out.$f" ]
    check "output names \" out.$f\" and \"!out.$f\" are written under exactly those names" $?
    rm -f " out.$f"
done

# 7. Permissions: a result that replaces a file keeps its mode; a new one gets the umask's.
for f in $FORMATS; do
    cp old.$f mode.$f
    chmod 0640 mode.$f
    rm -f umask.$f
    qk stromgren cat.csv mode.$f 2>/dev/null
    rc=$?
    (umask 027 && exec timeout 30 "$BIN" stromgren cat.csv umask.$f 2>/dev/null)
    rc2=$?
    [ $rc -eq 0 ] && [ $rc2 -eq 0 ] && cmp -s mode.$f ref.$f && [ "$(stat -c %a mode.$f)" = 640 ] &&
        [ "$(stat -c %a umask.$f)" = 640 ]
    r=$?
    check ".$f: a replaced output keeps mode 0640 ($(stat -c %a mode.$f)), a new one under umask 027 gets 0640 ($(stat -c %a umask.$f 2>/dev/null))" $r
done
cp old.csv target.csv
chmod 0604 target.csv
ln -sf target.csv modelink.csv
qk stromgren cat.csv modelink.csv 2>/dev/null
[ -L modelink.csv ] && [ "$(stat -c %a target.csv)" = 604 ] && cmp -s target.csv ref.csv
check "a result through a symbolic link replaces the file it points to, keeping its mode 0604" $?

# 8. Streamed outputs get the whole result: standard output (a file and a pipe), a FIFO,
#    /dev/null. A FITS result, which needs a file, is refused on them with a message.
for f in $FORMATS; do
    if [ $f = fits ]; then
        qk stromgren cat.csv - --format fits >dash.fits 2>err.txt
        rc=$?
        [ $rc -eq 1 ] && [ ! -s dash.fits ] && grep -q "FITS result needs a file name" err.txt
        check "fits to standard output is refused with a message, nothing written" $?
    else
        qk stromgren cat.csv - --format "$(formatof $f)" >dash.$f 2>/dev/null
        rc=$?
        qk stromgren cat.csv - --format "$(formatof $f)" 2>/dev/null | cat >pipe.$f
        rcpipe=${PIPESTATUS[0]}
        [ $rc -eq 0 ] && [ $rcpipe -eq 0 ] && cmp -s dash.$f ref.$f && cmp -s pipe.$f ref.$f
        check "$f to standard output (a file and a pipe) is whole" $?
    fi
    rm -f outfifo
    mkfifo outfifo
    timeout 30 cat outfifo >fifo.$f &
    reader=$!
    qk stromgren cat.csv outfifo --format "$(formatof $f)" 2>err.txt
    rc=$?
    (exec 8<>outfifo) # a writer for a moment: the reader ends even if the run never opened it
    wait $reader
    if [ $f = fits ]; then
        [ $rc -eq 1 ] && [ ! -s fifo.fits ] && grep -q "FITS result needs a regular file" err.txt
        check "fits to a FIFO is refused with a message, nothing written" $?
    else
        [ $rc -eq 0 ] && cmp -s fifo.$f ref.$f
        check "$f to a FIFO is whole" $?
    fi
    qk stromgren cat.csv /dev/null --format "$(formatof $f)" 2>err.txt
    rc=$?
    if [ $f = fits ]; then
        [ $rc -eq 1 ] && grep -q "FITS result needs a regular file" err.txt
    else
        [ $rc -eq 0 ]
    fi
    check "$f to /dev/null (rc $rc)" $?
done
for sys in johnson geneva; do
    run $sys "$(catof $sys)" - --format tsv 2>/dev/null | cat >pipe_$sys.tsv
    [ "${PIPESTATUS[0]}" -eq 0 ] && cmp -s pipe_$sys.tsv "$(refof $sys tsv)"
    check "$sys tsv to standard output through a pipe is whole" $?
done
left=$(find . -name '*.unfinished' ! -name 'tmpname.*' | tr '\n' ' ')
[ -z "$left" ]
check "no temporary file is left behind ($left)" $?

closechecks
