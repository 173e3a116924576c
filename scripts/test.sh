#!/bin/sh
# Sets up the machine, builds the test configuration (AddressSanitizer and
# UndefinedBehaviorSanitizer), runs every test under ctest (arguments go to
# ctest), then the README's main job (scripts/sample-job.sh) against the
# programs of this build: a main job that fails fails the test command.
set -eu
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs=$(nproc)
# The end-to-end cases time the programs they start: on a machine with many
# cores, more of them at once than 8 crowd each other past their waits.
test_jobs=$jobs
if [ "$test_jobs" -gt 8 ]; then
    test_jobs=8
fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCW_SANITIZE=ON
cmake --build build -j "$jobs"
(cd build && ctest --output-on-failure -j "$test_jobs" --timeout 600 "$@")
scripts/sample-job.sh --program build/program
