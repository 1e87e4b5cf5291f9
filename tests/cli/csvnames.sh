#!/usr/bin/env bash
# Comma-separated star files read by their header, compared with the runs of the classic
# star files: a Johnson export read by its names; a header that names no known column
# read by position with a notice; --by-position; --columns naming a file's own columns.
#   csvnames.sh QUORVEL_KEST_BINARY FIXTURE_FOLDER
# Prints one line per case and "N passed, M failed"; exits non-zero on any failure.
set -u
. "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/checks.sh"
BIN=$1
FIX=$2
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK" || exit 1

# The Johnson export (without the classic file's star that lacks its ninth field).
grep -v '^no extra,' "$FIX/johnson_stars.csv" >johnson.csv
for cal in bessell ramirez; do
    "$BIN" johnson johnson.csv classic.csv --calibration $cal 2>/dev/null
    "$BIN" johnson "$FIX/johnson_stars_export.csv" export.csv --calibration $cal 2>err.txt
    cmp -s classic.csv export.csv && grep -q 'K <- column "Kmag"' err.txt
    check "johnson export read by its names ($cal)" $?
done

# A header of unknown names: by position as the classic file, with the notice, for the
# three systems; and the same with --by-position, without it.
{ echo "src,a,b,c,d,e,f,g,h,i,j,k,l,m,n"; tail -n +2 "$FIX/stars.csv"; } >own.csv
{ echo "src,c1x,c2x,c3x,c4x,c5x,c6x,c7x,c8x"; tail -n +2 "$FIX/geneva_stars.csv"; } >geneva_own.csv
{ echo "src,c1x,c2x,c3x,c4x,c5x,c6x,c7x,c8x,c9x"; tail -n +2 "$FIX/johnson_stars.csv"; } >johnson_own.csv
for sys in stromgren geneva johnson; do
    case $sys in
        stromgren) in=own.csv ref=$FIX/stars_uvbybeta.expected.csv args=(--threads 1) ;;
        geneva) in=geneva_own.csv ref=$FIX/geneva_stars.expected.csv args=() ;;
        johnson) in=johnson_own.csv ref=$FIX/johnson_stars_ramirez.expected.csv
            args=(--calibration ramirez) ;;
    esac
    "$BIN" $sys $in out.csv "${args[@]}" 2>err.txt
    rc=$?
    [ $rc -eq 0 ] && cmp -s out.csv "$ref" &&
        grep -qF "Header of \"$in\" names no known column: read by position as a classic star file" err.txt
    check "$sys: a header of unknown names is read by position, with the notice" $?
    "$BIN" $sys $in out.csv "${args[@]}" --by-position 2>err.txt
    [ $? -eq 0 ] && cmp -s out.csv "$ref" && ! grep -q "Header of" err.txt
    check "$sys: --by-position reads it so without the notice" $?
done

# --by-position reads an export by position, as the run of a file with its header
# replaced by unknown names does.
{ echo "src,a,b,c,d,e,f,g,h,i,j,k,l,m,n"; tail -n +2 "$FIX/stars_export.csv"; } >export_own.csv
"$BIN" stromgren export_own.csv position.csv 2>/dev/null
"$BIN" stromgren "$FIX/stars_export.csv" forced.csv --by-position 2>err.txt
cmp -s position.csv forced.csv && ! grep -q "<- column" err.txt &&
    ! cmp -s forced.csv "$FIX/stars_uvbybeta.expected.csv"
check "--by-position reads an export by position" $?

# --columns names the columns of a header the vocabulary does not know, and a required
# quantity without a column is an error naming it, never a reading by position.
"$BIN" stromgren own.csv cols.csv --threads 1 --columns \
    Name=src,V=a,e_V=b,b-y=c,e_b-y=d,m1=e,e_m1=f,c1=g,e_c1=h,Hb=i,e_Hb=j,SpType=k,Plx=l,e_Plx=m,vsini=n \
    2>err.txt
[ $? -eq 0 ] && cmp -s cols.csv "$FIX/stars_uvbybeta.expected.csv" && grep -q 'V <- column "a"' err.txt
check "--columns maps a comma-separated file's own names" $?
"$BIN" stromgren own.csv cols.csv --columns V=a 2>err.txt
[ $? -eq 1 ] && grep -q 'no column for b-y' err.txt && grep -qF 'own.csv' err.txt
check "a quantity without a column is named (exit 1)" $?
"$BIN" stromgren own.csv cols.csv --columns V=zz 2>err.txt
[ $? -eq 1 ] && grep -q '"zz", which is not a column' err.txt
check "--columns naming no column of the file is refused" $?
cat own.csv | "$BIN" stromgren - cols.csv --columns V=a 2>err.txt
[ $? -eq 2 ] && grep -q 'standard input' err.txt
check "--columns with standard input is a usage error" $?

closechecks
