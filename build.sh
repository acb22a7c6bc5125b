#!/usr/bin/env bash
# Sets up a Debian or Ubuntu machine for Quillery, builds it, then runs it or its tests.
#   ./build.sh run    install what is missing, build the program alone, start Quillery
#   ./build.sh test   install what is missing, build everything, run every test headless
# Extra arguments after "run" go to the program (for example --device DIR).
set -euo pipefail
cd "$(dirname "$0")"

mode=${1:-run}
[ $# -gt 0 ] && shift

packages=(cmake g++ make pkg-config qt6-base-dev qt6-base-dev-tools qt6-svg-dev libsqlite3-dev
          sqlite3 libgtest-dev libbenchmark-dev fonts-dejavu-core)
# What the tests check the installed files, exports and the package with.
test_packages=(desktop-file-utils appstream shared-mime-info xdg-utils libfile-mimeinfo-perl
               poppler-utils dpkg-dev file)

sudo=""
[ "$(id -u)" -ne 0 ] && sudo=sudo
updated=""
install() {
    local missing=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ -z "$updated" ]; then
        $sudo apt-get update
        updated=1
    fi
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
}
install "${packages[@]}"

# The fuzzer needs clang and its runtime; where the distribution lacks them, fuzzing is skipped.
fuzzing=""
if [ "$mode" = test ]; then
    install "${test_packages[@]}"
    install clang || true
    if command -v clang++ >/dev/null 2>&1; then
        major=$(clang++ -dumpversion | cut -d. -f1)
        if apt-cache show "libclang-rt-$major-dev" >/dev/null 2>&1; then
            install "libclang-rt-$major-dev" || true
        fi
        probe=$(mktemp -d)
        printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' \
            > "$probe/probe.cpp"
        clang++ -fsanitize=fuzzer "$probe/probe.cpp" -o "$probe/probe" >/dev/null 2>&1 && fuzzing=1
        rm -rf "$probe"
    fi
fi

jobs=$(nproc)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo

case "$mode" in
run)
    cmake --build build -j "$jobs" --target quillery
    exec build/quillery "$@"
    ;;
test)
    cmake --build build -j "$jobs"
    export QT_QPA_PLATFORM=offscreen
    # A short fuzzing run of the note reader first, so the test summary closes the output.
    if [ -n "$fuzzing" ]; then
        cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DQUILLERY_FUZZ=ON \
              -DBUILD_TESTING=OFF -DQUILLERY_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
        cmake --build build-fuzz -j "$jobs" --target fuzz_targets
        cmake --build build-fuzz --target fuzz_run
    else
        echo "clang with libFuzzer is not available: the fuzzing run is skipped"
    fi
    ctest --test-dir build --output-on-failure -j "$jobs" --timeout 300
    ;;
*)
    echo "usage: $0 run|test [program arguments]" >&2
    exit 2
    ;;
esac
