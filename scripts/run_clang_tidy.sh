#!/usr/bin/env bash
# Runs clang-tidy (the checks of .clang-tidy) over the core's sources -- common/, tables/,
# engines/, stromgren/, johnson-geneva/, tools/, cli/ -- with the compile commands of the
# clang build (build-clang/, configured here when it is missing), QK_TIDY_JOBS at a time
# (default: the number of processors), and fails when it reports a finding that is not in
# the baseline (scripts/clang_tidy_baseline.txt), printing the finding.
#
# The baseline holds the findings accepted when it was made, one per line as
# "file<TAB>check<TAB>message" (the file relative to the source folder, no line number, so
# that code moving inside a file does not change it); a key may occur several times, and
# more findings of a key than the baseline holds are new. Findings of the baseline that are
# gone are listed and do not fail the run.
#
#   scripts/run_clang_tidy.sh [--update-baseline] [BUILD_FOLDER]
#
# --update-baseline writes the findings of this run as the baseline (after sources moved
# from one folder to another, or when a finding is accepted on purpose).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

update=0
if [ "${1:-}" = "--update-baseline" ]; then
    update=1
    shift
fi
build="${1:-build-clang}"
baseline="$root/scripts/clang_tidy_baseline.txt"
jobs="${QK_TIDY_JOBS:-$(nproc 2>/dev/null || echo 2)}"

if ! command -v clang-tidy >/dev/null; then
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends clang-tidy
fi
if [ ! -f "$build/compile_commands.json" ]; then
    # Compile commands are all clang-tidy needs: the core has no generated sources.
    cmake --preset clang -B "$build" -DPython3_EXECUTABLE=/usr/bin/python3 >/dev/null
fi
build=$(cd "$build" && pwd)

folders=()
for d in common tables engines stromgren johnson-geneva tools cli; do
    [ -d "$d" ] && folders+=("$d")
done
mapfile -t sources < <(git ls-files "${folders[@]/%//*.cpp}")
[ ${#sources[@]} -gt 0 ] || { echo "clang-tidy: no sources found" >&2; exit 1; }

log=$(mktemp)
trap 'rm -f "$log"' EXIT
start=$(date +%s)
rc=0
runner=$(command -v run-clang-tidy-14 || command -v run-clang-tidy || true)
if [ -n "$runner" ]; then
    # run-clang-tidy takes regular expressions of the files' paths.
    patterns=()
    for s in "${sources[@]}"; do patterns+=("^$(printf '%s' "$root/$s" | sed 's/[.[\*^$+?(){}|]/\\&/g')\$"); done
    "$runner" -p "$build" -j "$jobs" -quiet "${patterns[@]}" >"$log" 2>&1 || rc=$?
else
    printf '%s\n' "${sources[@]/#/$root/}" |
        xargs -P "$jobs" -n 1 clang-tidy -p "$build" --quiet >"$log" 2>&1 || rc=$?
fi
echo "clang-tidy: ${#sources[@]} files, $jobs at a time, $(($(date +%s) - start)) s"

/usr/bin/python3 - "$log" "$root" "$baseline" "$update" "$rc" <<'EOF'
import collections, os, re, sys

log, root, baseline, update, rc = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4] == "1", int(sys.argv[5])
colour = re.compile(r"\x1b\[[0-9;]*m")
finding = re.compile(r"^(/[^:]+):(\d+):(\d+): (warning|error): (.*) \[([^\]]+)\]$")

# One finding per place: a header's finding is reported by every file that includes it.
found = set()
with open(log, errors="replace") as f:
    for line in f:
        m = finding.match(colour.sub("", line.rstrip("\n")))
        if m:
            path = os.path.relpath(os.path.realpath(m.group(1)), root)
            found.add((path, int(m.group(2)), int(m.group(3)), m.group(6), m.group(5)))

def key(f):
    return f"{f[0]}\t{f[3]}\t{f[4]}"

now = collections.Counter(key(f) for f in found)
if update:
    with open(baseline, "w") as out:
        out.write("# Accepted clang-tidy findings (file, check, message), written by\n"
                  "# scripts/run_clang_tidy.sh --update-baseline.\n")
        for k in sorted(now.elements()):
            out.write(k + "\n")
    print(f"clang-tidy: baseline written with {len(found)} findings ({os.path.relpath(baseline, root)})")
    sys.exit(0)

accepted = collections.Counter()
if os.path.exists(baseline):
    with open(baseline) as f:
        accepted.update(l.rstrip("\n") for l in f if l.strip() and not l.startswith("#"))
new = {k for k in now if now[k] > accepted[k]}
gone = sorted((accepted - now).elements())
for k in gone:
    print("clang-tidy: no longer found (scripts/run_clang_tidy.sh --update-baseline drops it):", k.replace("\t", ": "))
if new:
    for f in sorted(x for x in found if key(x) in new):
        print(f"{f[0]}:{f[1]}:{f[2]}: {f[4]} [{f[3]}]")
    n = sum(now[k] - accepted[k] for k in new)
    print(f"clang-tidy: {n} new finding(s) (the lines above show every finding of the same file, check and message)")
    sys.exit(1)
if rc != 0:
    print(f"clang-tidy: the run failed (exit {rc}) without a finding; its output:")
    print(open(log, errors="replace").read()[-4000:])
    sys.exit(1)
print(f"clang-tidy: no new findings ({len(found)} findings, all in the baseline)")
EOF
