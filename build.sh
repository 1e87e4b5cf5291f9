#!/usr/bin/env bash
# Set-up, build and run of Quorvel Kest on Debian.
#
#   ./build.sh run        install what is missing, build, start the program
#                         (the window when a display is present, otherwise the
#                         command-line tool on the bundled example catalogue)
#   ./build.sh test       install what is missing, build, run every test
#   ./build.sh clang      the C++ tests again, built with clang (build-clang/)
#   ./build.sh tidy       clang-tidy over the core, failing on findings not in its baseline
#                         (scripts/run_clang_tidy.sh)
#   ./build.sh sanitize   the tests again under AddressSanitizer + UBSan
#   ./build.sh bench      build and run the benchmarks
#
# QK_JOBS sets the number of parallel compiler and test jobs (default: the processors).
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(cmake make g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev qt6-base-dev
          qt6-charts-dev libqt6opengl6-dev qt6-svg-dev libcfitsio-dev libexpat1-dev zlib1g-dev libyaml-cpp-dev python3
          python3-astropy python3-pytest pybind11-dev python3-dev python3-numpy python3-pandas
          python3-dask python3-distributed python3-matplotlib clang libclang-rt-dev clang-tidy
          clang-format fitsverify stilts)
JOBS=${QK_JOBS:-$(nproc 2>/dev/null || echo 2)}

install_missing() {
    local missing=()
    for p in "${PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# Configures and builds one preset of CMakePresets.json (release: build/, clang:
# build-clang/, sanitize: build-asan/, bench: build-bench/). Python is Debian's
# /usr/bin/python3, which sees Debian's python3-* packages.
configure_and_build() {  # preset, extra cmake options...
    local preset=$1
    shift
    local launcher=()
    command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    cmake --preset "$preset" -DPython3_EXECUTABLE=/usr/bin/python3 "${launcher[@]}" "$@" >/dev/null
    cmake --build --preset "$preset" -j "$JOBS"
}

case "${1:-run}" in
    run)
        install_missing
        configure_and_build release
        if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x build/bin/quorvel-kest-gui ]; then
            exec build/bin/quorvel-kest-gui
        fi
        echo "No display: reducing the bundled example catalogue with the command-line tool." >&2
        exec build/bin/quorvel-kest stromgren build/bin/data/example_stromgren.csv - \
            --calibrations uvbybeta,ribas,balona,moon,castelli --errors
        ;;
    test)
        # Every test: C++ (core, command line, window offscreen), Python, and short
        # fuzz runs of every fuzz target.
        install_missing
        configure_and_build release
        ctest --preset release -j "$JOBS"
        if [ -x scripts/run_fuzz.sh ]; then
            # Short, repeatable fuzz runs (fixed seed, bounded executions); longer ones:
            # scripts/run_fuzz.sh SECONDS.
            QK_FUZZ_SEED=${QK_FUZZ_SEED:-1} QK_FUZZ_RUNS=${QK_FUZZ_RUNS:-1500} \
                scripts/run_fuzz.sh "${QK_FUZZ_SECONDS:-120}"
        fi
        ;;
    clang)
        # The same build and tests with clang++ (warnings as errors): clang warns of what
        # g++ lets pass. Its compile commands are the ones clang-tidy reads.
        install_missing
        configure_and_build clang
        ctest --preset clang -j "$JOBS"
        ;;
    tidy)
        install_missing
        QK_TIDY_JOBS=${QK_TIDY_JOBS:-$JOBS} scripts/run_clang_tidy.sh build-clang
        ;;
    sanitize)
        install_missing
        configure_and_build sanitize
        ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
            ctest --preset sanitize -j "$JOBS"
        ;;
    bench)
        install_missing
        configure_and_build bench
        build-bench/bin/quorvel_bench
        BIN=build-bench/bin/quorvel-kest scripts/bench_cli.sh "${2:-1000000}"
        ;;
    *)
        echo "usage: ./build.sh run|test|clang|tidy|sanitize|bench" >&2
        exit 2
        ;;
esac
