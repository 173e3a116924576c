#!/bin/sh
# Backs up two fixed workloads with cwjob into a "cwa" archive (compression
# Normal, no security, no verification) beside tar piped to gzip -5 and to
# pigz -5 on the same files: 10,000 small files, and about 1 GiB of mixed
# large files from the archive benchmark's generator. A run over an empty
# source measures the fixed waits of a job run, which are taken off cwjob's
# times. Prints the elapsed time and peak memory of each run (the best of
# ROUNDS, default 1), small files a second and MB/s (10^6 bytes). cwjob runs
# with each archive worker count of WORKERS (default "1 8") and with the
# process's own count.
#
#     Backup/benchmarks/compare_job_with_tar.sh build-release/program [MIB]
#
# PROGRAM_FOLDER is the program folder of a Release build with
# -DCW_BENCHMARKS=ON (cwjob, the plug-ins and parchive_mixed_tree); MIB is the
# size of the large set (default 1024). Everything happens in a temporary
# folder, with settings, registry, data and lock folders of its own.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../scripts/run-world.sh"
. "$here/../../scripts/job-text.sh"
need_tools pigz

program=$(cd "$1" && pwd)
mib=${2:-1024}
rounds=${ROUNDS:-1}
workers=${WORKERS:-1 8}
work=$(mktemp -d /tmp/job-compare-XXXXXX)
trap 'rm -rf "$work"' EXIT

make_world "$work" own-folders

# The workloads: 10,000 small files of 200 to 4,200 bytes of text in 100
# folders, the same on every run; the generator's mixed tree; nothing.
mkdir -p "$work/sets/empty"
text_files "$work/sets/small" 10000 100 200 4000 17
"$program/parchive_mixed_tree" "$work/sets/large" "$mib" > /dev/null
for set in small large; do
    echo "$set: $(du -sb "$work/sets/$set" | cut -f1) bytes in $(find "$work/sets/$set" -type f | wc -l) files"
done

# measure NAME COMMAND...: the fastest of the rounds (timed_rounds), its
# elapsed seconds and peak KiB.
measure() {
    timed_rounds "$@"
    printf "%-26s %8.2f s %9d KiB peak\n" "$1" "$seconds" "$kib"
}

# One job a set, backing it up into "out/bench.cwa".
for set in empty small large; do
    archive_backup_job "bench $set" "$work/sets/$set" "$work/out" bench.cwa Normal None "" "" \
        > "$work/jobs/bench $set.xml"
done

measure job_empty env -u CAIRNSTOW_ARCHIVE_WORKERS "$program/cwjob" "bench empty.xml"
for set in small large; do
    for count in $workers; do
        measure "job_${set}_$count" env CAIRNSTOW_ARCHIVE_WORKERS="$count" "$program/cwjob" "bench $set.xml"
    done
    measure "job_$set" env -u CAIRNSTOW_ARCHIVE_WORKERS "$program/cwjob" "bench $set.xml"
    measure "targz_$set" sh -c "tar cf - -C '$work/sets' $set | gzip -5 > '$work/out/t.tar.gz'"
    measure "tarpigz_$set" sh -c "tar cf - -C '$work/sets' $set | pigz -5 > '$work/out/t.tar.gz'"
done

# rate NAME SECONDS AMOUNT UNIT: AMOUNT a second, the fixed waits taken off
# cwjob's runs.
rate() {
    case $1 in
    job_*) net=$(echo "$2 - $time_job_empty" | bc) ;;
    *) net=$2 ;;
    esac
    printf "%-26s %10.1f %s\n" "$1" "$(echo "scale=3; $3 / $net" | bc)" "$4"
}

echo "fixed waits of a job run (empty source): $time_job_empty s, taken off cwjob's times"
small_bytes=$(du -sb "$work/sets/small" | cut -f1)
large_bytes=$(du -sb "$work/sets/large" | cut -f1)
for name in $(for count in $workers; do echo "job_small_$count"; done) job_small targz_small tarpigz_small; do
    eval "seconds=\$time_$name"
    rate "$name" "$seconds" 10000 "files/s"
    rate "$name" "$seconds" "$(echo "scale=3; $small_bytes / 1000000" | bc)" "MB/s"
done
for name in $(for count in $workers; do echo "job_large_$count"; done) job_large targz_large tarpigz_large; do
    eval "seconds=\$time_$name"
    rate "$name" "$seconds" "$(echo "scale=3; $large_bytes / 1000000" | bc)" "MB/s"
done
