#!/usr/bin/env bash
# The installed program finds its data wherever it is installed: installs the command-line
# tool and the data files into a temporary prefix, runs the installed quorvel-kest from an
# unrelated folder and compares its results with those of the build tree's binary; then
# --data-dir pointing at a copy of the tables, bad --data-dir folders, the notice of a
# table taken from the current folder, and the plot command with its drawing program in
# libexec/quorvel-kest.
#   installed_layout.sh CMAKE BUILD_DIR BUILD_TREE_BINARY FIXTURE_FOLDER
# Prints one line per case and "N passed, M failed"; exits non-zero on any failure.
set -u
. "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/checks.sh"
CMAKE=$1
BUILD=$2
BUILDBIN=$3
FIX=$4
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
unset QUORVEL_KEST_DATA

PREFIX=$WORK/prefix
SHARE=$PREFIX/share/quorvel-kest
# Only the command-line tool and its data (not the window or the Python module).
for component in cli data; do
    "$CMAKE" --install "$BUILD" --prefix "$PREFIX" --component $component >/dev/null ||
        { echo "FAILED  cmake --install --component $component"; exit 1; }
done
BIN=$PREFIX/bin/quorvel-kest
[ -x "$BIN" ] && [ -f "$SHARE/crawford1978.cal" ] && [ -f "$SHARE/geneva_parameters.csv" ] &&
    [ ! -e "$PREFIX/bin/data" ]
check "install puts the program in bin and the tables in share/quorvel-kest" $?

# The build tree's results, made in a folder of their own.
mkdir "$WORK/reference" "$WORK/elsewhere"
cd "$WORK/reference" || exit 1
STROMGREN_ARGS=(--calibrations uvbybeta,ribas,balona,moon,castelli --errors --threads 2)
"$BUILDBIN" stromgren "$FIX/stars.csv" stromgren.csv "${STROMGREN_ARGS[@]}" 2>/dev/null
"$BUILDBIN" geneva "$FIX/geneva_stars.csv" geneva.csv 2>/dev/null
STAR_ARGS=(star --V 7.4 --by 0.29 --m1 0.16 --c1 0.45 --hbeta 2.66 --json)
"$BUILDBIN" "${STAR_ARGS[@]}" >star.json 2>/dev/null
PLOT_ARGS=(plot kiel "$FIX/stars_uvbybeta.expected.csv")
"$BUILDBIN" "${PLOT_ARGS[@]}" kiel.svg 2>/dev/null

# 1. The installed program in an unrelated folder without data, without QUORVEL_KEST_DATA.
cd "$WORK/elsewhere" || exit 1
"$BIN" stromgren "$FIX/stars.csv" stromgren.csv "${STROMGREN_ARGS[@]}" 2>err.txt &&
    cmp -s stromgren.csv "$WORK/reference/stromgren.csv" && ! grep -q "taken from" err.txt
check "installed stromgren run equals the build tree's, no notices" $?
"$BIN" geneva "$FIX/geneva_stars.csv" geneva.csv 2>/dev/null &&
    cmp -s geneva.csv "$WORK/reference/geneva.csv"
check "installed geneva run equals the build tree's" $?
# Through a symbolic link in another folder: the program's own folder is that of the file.
mkdir "$WORK/links"
ln -s "$BIN" "$WORK/links/qk"
"$WORK/links/qk" "${STAR_ARGS[@]}" >star.json 2>/dev/null && cmp -s star.json "$WORK/reference/star.json"
check "installed star through a symbolic link equals the build tree's" $?

# 2. --data-dir and QUORVEL_KEST_DATA with a copy of the tables, the installed ones hidden.
cp -r "$SHARE" "$WORK/copy"
mv "$SHARE" "$SHARE.hidden"
"$BIN" stromgren "$FIX/stars.csv" nodata.csv 2>err.txt
rc=$?
[ $rc -eq 1 ] && grep -q "Calibration table \"crawford1975.cal\" not found (searched: $WORK/elsewhere, .*$SHARE" err.txt
check "without the installed tables: exit 1, the message names the folders searched" $?
"$BIN" stromgren "$FIX/stars.csv" copy.csv "${STROMGREN_ARGS[@]}" --data-dir "$WORK/copy" 2>/dev/null &&
    cmp -s copy.csv "$WORK/reference/stromgren.csv"
check "--data-dir with a copy of the tables gives the same results" $?
"$BIN" geneva "$FIX/geneva_stars.csv" copy_geneva.csv --data-dir=../copy 2>/dev/null &&
    cmp -s copy_geneva.csv "$WORK/reference/geneva.csv"
check "--data-dir=RELATIVE for geneva gives the same results" $?
QUORVEL_KEST_DATA=$WORK/copy "$BIN" "${STAR_ARGS[@]}" >env.json 2>/dev/null &&
    cmp -s env.json "$WORK/reference/star.json"
check "QUORVEL_KEST_DATA with a copy of the tables gives the same results" $?
# A --data-dir with one table replaces QUORVEL_KEST_DATA: the others are missing.
mkdir "$WORK/partial"
cp "$WORK/copy/olsen1984.cal" "$WORK/partial/"
QUORVEL_KEST_DATA=$WORK/copy "$BIN" "${STAR_ARGS[@]}" --data-dir "$WORK/partial" >/dev/null 2>err.txt
[ $? -eq 1 ] && grep -q "\"crawford1975.cal\" not found (searched: $WORK/partial, $WORK/elsewhere," err.txt &&
    ! grep -q "\"olsen1984.cal\" not found" err.txt && ! grep -q "$WORK/copy" err.txt
check "--data-dir takes precedence over QUORVEL_KEST_DATA" $?
mv "$SHARE.hidden" "$SHARE"

# 3. A bad --data-dir is an error naming the folder, never a fall-back to the bundled tables.
mkdir "$WORK/empty"
echo "not a table" >"$WORK/empty/notes.txt"
for dir in "$WORK/no-such-folder" "$WORK/empty" "$WORK/empty/notes.txt"; do
    for cmd in stromgren geneva; do
        input=$FIX/stars.csv
        [ $cmd = geneva ] && input=$FIX/geneva_stars.csv
        rm -f bad.csv
        "$BIN" $cmd "$input" bad.csv --data-dir "$dir" 2>err.txt
        rc=$?
        [ $rc -eq 1 ] && grep -q -- "--data-dir: .*\"$dir\"" err.txt && [ ! -e bad.csv ]
        check "$cmd --data-dir ${dir#"$WORK"/}: exit 1 naming the folder, no output" $?
    done
done
"$BIN" star --V 7.4 --by 0.29 --m1 0.16 --c1 0.45 --data-dir "$WORK/no-such-folder" >out.txt 2>err.txt
[ $? -eq 1 ] && grep -q "no-such-folder\" does not exist" err.txt && [ ! -s out.txt ]
check "star with a missing --data-dir: exit 1, nothing reduced" $?
"$BIN" star --V 7.4 --by 0.29 --m1 0.16 --c1 0.45 --data-dir= 2>err.txt
[ $? -eq 2 ] && grep -q -- "--data-dir needs a folder" err.txt
check "an empty --data-dir is a usage error" $?

# 4. A table in the current folder overrides the bundled one and is named, one line per
# table, whatever the thread count.
mkdir "$WORK/override"
cd "$WORK/override" || exit 1
cp "$SHARE/olsen1984.cal" "$SHARE/crawford1978.cal" .
"$BIN" stromgren "$FIX/stars.csv" local.csv "${STROMGREN_ARGS[@]}" 2>err.txt &&
    cmp -s local.csv "$WORK/reference/stromgren.csv"
rc=$?
notice="taken from the current folder ($WORK/override/olsen1984.cal), not the bundled $SHARE/olsen1984.cal"
[ $rc -eq 0 ] && [ "$(grep -c "taken from the current folder" err.txt)" -eq 2 ] &&
    grep -qF "Data file \"olsen1984.cal\" $notice" err.txt &&
    grep -qF "Data file \"crawford1978.cal\" taken from the current folder" err.txt
check "tables taken from the current folder are named once each" $?
"$BIN" "${STAR_ARGS[@]}" >star.json 2>err.txt && grep -qF "$notice" err.txt &&
    cmp -s star.json "$WORK/reference/star.json"
check "star names the table taken from the current folder on standard error" $?
"$BIN" "${STAR_ARGS[@]}" --data-dir "$WORK/copy" >/dev/null 2>err.txt && ! grep -q "taken from" err.txt
check "with --data-dir holding the tables, the current folder's are not used" $?

# 5. plot: the installed program runs the installed drawing program (or, in a build without
# Qt, says that it cannot draw); the reducing program itself links no Qt.
cd "$WORK/elsewhere" || exit 1
PLOTBIN=$PREFIX/libexec/quorvel-kest/quorvel-kest-plot
! ldd "$BIN" | grep -q libQt
check "the installed quorvel-kest links no Qt" $?
if [ -x "$BUILD/bin/quorvel-kest-plot" ]; then
    [ -x "$PLOTBIN" ] && [ ! -e "$PREFIX/bin/quorvel-kest-plot" ]
    check "install puts the drawing program in libexec/quorvel-kest" $?
    "$BIN" "${PLOT_ARGS[@]}" kiel.svg 2>err.txt && cmp -s kiel.svg "$WORK/reference/kiel.svg" &&
        grep -qF "stars_uvbybeta.expected.csv: Kiel diagram: 7 stars;" err.txt
    check "installed plot draws the build tree's picture, its caption on standard error" $?
    rm -f kiel.svg
    "$WORK/links/qk" "${PLOT_ARGS[@]}" kiel.svg 2>/dev/null && cmp -s kiel.svg "$WORK/reference/kiel.svg"
    check "installed plot through a symbolic link finds the drawing program" $?
    mv "$PLOTBIN" "$PLOTBIN.hidden"
    rm -f kiel.svg
    "$BIN" "${PLOT_ARGS[@]}" kiel.svg 2>err.txt
    rc=$?
    [ $rc -eq 1 ] && [ ! -e kiel.svg ] &&
        grep -qF "drawing program quorvel-kest-plot was not found (searched: $PREFIX/bin, $PREFIX/libexec/quorvel-kest)" err.txt
    check "plot without its drawing program: exit 1, the message names the folders searched" $?
    mv "$PLOTBIN.hidden" "$PLOTBIN"
else
    "$BIN" "${PLOT_ARGS[@]}" kiel.svg 2>err.txt
    [ $? -eq 1 ] && grep -q "built without Qt" err.txt && [ ! -e kiel.svg ] && [ ! -e "$PLOTBIN" ]
    check "installed plot of a build without Qt says that it cannot draw" $?
fi

closechecks
