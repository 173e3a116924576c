#!/bin/sh
# Lists one Maildir folder of 10,000 messages three ways: the store's own
# listing and the file system (pmailfs_listing_benchmark), and mailutils'
# frm. Run from a Release build with benchmarks:
#   cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DCW_BENCHMARKS=ON -DCW_TESTS=OFF
#   cmake --build build-release -j 3 --target pmailfs_listing_benchmark PMailFS PLocalFS
#   filesystems/mail/benchmarks/compare_listing_with_frm.sh build-release/program
set -eu
program=${1:?usage: compare_listing_with_frm.sh PROGRAM_FOLDER}
store=$(mktemp -d)/Maildir
trap 'rm -rf "$(dirname "$store")"' EXIT
CW_MAIL_BENCH_STORE=$store "$program/pmailfs_listing_benchmark" --benchmark_repetitions=5 \
    --benchmark_report_aggregates_only=true
runs=5
start=$(date +%s%N)
i=0
while [ $i -lt $runs ]; do
    frm "maildir:$store" > /dev/null || true  # its status tells whether the mail is new
    i=$((i + 1))
done
end=$(date +%s%N)
echo "frm maildir: mean $(( (end - start) / runs / 1000000 )) ms over $runs runs"
