#!/bin/sh
# The long form of the single-byte flip check of archive restores: FLIPS
# flips (default 200) spread over a plain and over an encrypted archive, each
# restored through cwjob; no restore may exit 0 with a wrong or short file,
# no wrong file may be left without a WARNING naming it, and no file may be
# lost without a line naming it. A third of that many flips more go into the
# index and values blocks of each archive, whose data blocks stay whole:
# each restores every file, with exit 2 and the warning that the index was
# rebuilt (or with exit 0 where the byte is one no reader looks at). The
# flips run in SHARES processes side by side (default 3), each in worlds of
# its own.
#
#     scripts/flip-check.sh [build folder]
#
# Prints each share's counts (exits 0, 2 and 1; files lost unnamed; index
# flips and how they ended) and the totals; exits non-zero when a restore
# broke a rule.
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
    grep -E '^\[ *(OK|FAILED) *\]|^exit 0:|^index flips:' "$log" || true
    grep -q '^\[  PASSED  \] 4 tests' "$log" || failed=1
done
cat "$logs"/*.log | awk '
    /^exit 0:/ { gsub(",", ""); clean += $3; warned += $6; broken += $9; unnamed += $12 }
    /^index flips:/ { gsub(",", ""); index_flips += $3; index_2 += $6; index_0 += $13 }
    END {
        printf "total: exit 0: %d, exit 2: %d, exit 1: %d, lost unnamed: %d\n", clean, warned, broken, unnamed
        printf "total index flips: %d, exit 2 with every file: %d, exit 0 (a byte nobody reads): %d\n", index_flips, index_2, index_0
    }'
[ "$failed" -eq 0 ] && rm -rf "$logs" || echo "logs kept in $logs"
exit "$failed"
