#!/bin/sh
# Runs the kill -9 test for many rounds by hand (the test command runs 3) and prints its tally.
# Usage: tests/e2e/kill_loop.sh [rounds] [build folder]; 200 rounds take about half an hour.
set -eu
rounds=${1:-200}
build=${2:-build}
test="$build/tests/e2e/crash_e2e_test"
if [ ! -x "$test" ]; then
    echo "build the tests first: $test is missing" >&2
    exit 2
fi
# One test function runs every round: lift Qt Test's five-minute limit on it.
QT_QPA_PLATFORM=offscreen QUILLERY_KILL_ROUNDS=$rounds QTEST_FUNCTION_TIMEOUT=36000000 \
    "$test" -maxwarnings 0 2>&1 |
    grep -E "kill -9 rounds|FAIL|Loc:|Totals"
