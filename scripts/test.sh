#!/bin/sh
# Sets up the machine, builds the test configuration (AddressSanitizer and
# UndefinedBehaviorSanitizer), runs every test under ctest (arguments go to
# ctest), then the README's main job (scripts/sample-job.sh) against the
# programs of this build: a main job that fails fails the test command.
set -eu
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs=$(nproc)
# Most end-to-end cases wait for the programs they start and the pauses of
# those: on a small machine 4 of them at once keep its cores busy; on a
# machine with many cores more than 8 at once crowd each other past their
# waits.
test_jobs=$jobs
if [ "$test_jobs" -lt 4 ]; then
    test_jobs=4
elif [ "$test_jobs" -gt 8 ]; then
    test_jobs=8
fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCW_SANITIZE=ON
cmake --build build -j "$jobs"
(cd build && ctest --output-on-failure -j "$test_jobs" --timeout 600 "$@")
scripts/sample-job.sh --program build/program
