#!/bin/sh
# The stress check of the test suite: the whole suite several times in a row
# (3 unless STRESS_RUNS says), each run with twice as many cases at once as
# the machine has cores, beside a processor hog on every core. Every case
# must pass in every run; a case that passes alone but fails here waits for a
# fixed time or meets another case's processes.
#
# Builds the test configuration first (as scripts/test.sh does), unless
# STRESS_BUILD=no says to take build/ as it stands. Extra arguments go to
# every ctest run (for example -R or -L). Each run's figures
# (its time, how many cases passed, failed and were skipped, and the failing
# cases) are printed and kept, with ctest's whole output, in
# build/stress/; the status is 0 only when no case failed in any run.
#
# Not part of .ci/run: it takes several times as long as the suite.
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)

runs=${STRESS_RUNS:-3}
cores=$(nproc)
parallel=$((cores * 2))

[ "${STRESS_BUILD:-yes}" = no ] || scripts/setup.sh
# stress-ng loads the cores; where it cannot be had, a busy shell loop per
# core does.
if ! command -v stress-ng >/dev/null 2>&1; then
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    $SUDO apt-get update -qq || true
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends stress-ng || true
fi

if [ "${STRESS_BUILD:-yes}" != no ]; then
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCW_SANITIZE=ON
    cmake --build build -j "$cores"
fi

out="$root/build/stress"
mkdir -p "$out"

hog_pids=""
start_hog() {
    if command -v stress-ng >/dev/null 2>&1; then
        stress-ng --cpu "$cores" --timeout 0 --quiet &
        hog_pids=$!
        echo "CPU hog: stress-ng --cpu $cores (pid $hog_pids)"
    else
        i=0
        while [ "$i" -lt "$cores" ]; do
            sh -c 'while :; do :; done' &
            hog_pids="$hog_pids $!"
            i=$((i + 1))
        done
        echo "CPU hog: $cores busy shell loops (pids$hog_pids)"
    fi
}
stop_hog() {
    for pid in $hog_pids; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in $hog_pids; do
        wait "$pid" 2>/dev/null || true
    done
    hog_pids=""
}
trap stop_hog EXIT
trap 'stop_hog; exit 130' INT TERM

start_hog
failed_runs=0
run=1
cd build
while [ "$run" -le "$runs" ]; do
    log="$out/run-$run.log"
    echo "Run $run of $runs: ctest -j $parallel $*"
    begin=$(date +%s)
    status=0
    ctest --output-on-failure -j "$parallel" --timeout 900 "$@" >"$log" 2>&1 || status=$?
    seconds=$(($(date +%s) - begin))
    total=$(sed -n 's/.* tests passed, [0-9]* tests failed out of \([0-9]*\).*/\1/p' "$log" | tail -n 1)
    failing=$(sed -n 's/.* tests passed, \([0-9]*\) tests failed out of .*/\1/p' "$log" | tail -n 1)
    skipped=$(grep -c -- '\*\*\*Skipped' "$log" || true)
    echo "Run $run: ${seconds}s, ${total:-?} cases, ${failing:-?} failed, $skipped skipped (ctest status $status; $log)"
    sed -n '/The following tests FAILED:/,$p' "$log" | grep -E '^[[:space:]]+[0-9]+ - ' || true
    if [ "$status" -ne 0 ]; then
        failed_runs=$((failed_runs + 1))
    fi
    run=$((run + 1))
done
stop_hog

if [ "$failed_runs" -ne 0 ]; then
    echo "Stress check failed: $failed_runs of $runs runs had failing cases."
    exit 1
fi
echo "Stress check passed: $runs runs, every case passed in each."
