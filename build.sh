#!/usr/bin/env bash
# Sets up a Debian or Ubuntu machine for Quillery, builds it, then runs it or its tests.
#   ./build.sh run    install what is missing, build, start Quillery
#   ./build.sh test   install what is missing, build, run every test headless
# Extra arguments after "run" go to the program (for example --device DIR).
set -euo pipefail
cd "$(dirname "$0")"

mode=${1:-run}
[ $# -gt 0 ] && shift

packages=(cmake g++ make pkg-config qt6-base-dev qt6-base-dev-tools qt6-svg-dev libsqlite3-dev sqlite3
          libgtest-dev libbenchmark-dev fonts-dejavu-core)
[ "$mode" = test ] && packages+=(clang libclang-rt-14-dev)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo=sudo
    $sudo apt-get update
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

jobs=$(nproc)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"

case "$mode" in
run)
    exec build/quillery "$@"
    ;;
test)
    export QT_QPA_PLATFORM=offscreen
    # A short fuzzing run of the note reader first, so the test summary closes the output.
    if command -v clang++ >/dev/null 2>&1; then
        cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DQUILLERY_FUZZ=ON \
              -DBUILD_TESTING=OFF -DQUILLERY_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
        cmake --build build-fuzz -j "$jobs" --target fuzz_targets
        cmake --build build-fuzz --target fuzz_run
    fi
    ctest --test-dir build --output-on-failure -j "$jobs" --timeout 300
    ;;
*)
    echo "usage: $0 run|test [program arguments]" >&2
    exit 2
    ;;
esac
