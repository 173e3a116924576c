#!/bin/sh
# The long form of the single-byte flip check of archive restores: FLIPS
# flips (default 200) spread over a plain and over an encrypted archive, each
# restored through cwjob; no restore may exit 0 with a wrong or short file,
# and no wrong file may be left without a WARNING naming it. The flips run
# in SHARES processes side by side (default 3), each in worlds of its own.
#
#     scripts/flip-check.sh [build folder]
#
# Prints each share's counts of exits 0, 2 and 1; exits non-zero when a
# restore broke the rule.
set -eu
cd "$(dirname "$0")/.."
build=${1:-build}
flips=${FLIPS:-200}
shares=${SHARES:-3}
tests="$build/tests/e2e/e2e_tests"
[ -x "$tests" ] || tests=$(find "$build" -name e2e_tests -type f -perm -u+x | head -n 1)
logs=$(mktemp -d)
share=0
while [ "$share" -lt "$shares" ]; do
    CAIRNSTOW_TEST_FLIPS=$flips CAIRNSTOW_TEST_FLIP_SHARE="$share/$shares" \
        "$tests" --gtest_filter='*SingleByteFlip*' > "$logs/$share.log" 2>&1 &
    share=$((share + 1))
done
failed=0
wait || failed=1
for log in "$logs"/*.log; do
    grep -E '^\[ *(OK|FAILED) *\]|^exit 0:' "$log" || true
    grep -q '^\[  PASSED  \] 2 tests' "$log" || failed=1
done
[ "$failed" -eq 0 ] && rm -rf "$logs" || echo "logs kept in $logs"
exit "$failed"
