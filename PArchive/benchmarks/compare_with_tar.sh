#!/bin/sh
# Writes and reads back a generated mixed tree through the archive (cwfs and
# File/PArchive.so) beside tar piped to gzip -5, to pigz -5 and to bzip2 -9,
# and prints the elapsed time and peak memory (/usr/bin/time) of each run,
# the best of ROUNDS runs (default 3), with the archive's time as a share of
# tar's. The archive is written at setting 5 with each worker count of
# WORKERS (default "1 8"); the other runs use the process's own count.
#
#     PArchive/benchmarks/compare_with_tar.sh build-release/program [MIB]
#
# PROGRAM_FOLDER is the program folder of a Release build with
# -DCW_BENCHMARKS=ON (cwfs, the plug-ins and parchive_mixed_tree); MIB is the
# size of the tree (default 256). Everything happens in a temporary folder.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../scripts/run-world.sh"
need_tools pigz

program=$(cd "$1" && pwd)
mib=${2:-256}
rounds=${ROUNDS:-3}
workers=${WORKERS:-1 8}
work=$(mktemp -d /tmp/parchive-compare-XXXXXX)
trap 'rm -rf "$work"' EXIT
make_world "$work/env" fresh-install

"$program/parchive_mixed_tree" "$work/tree" "$mib" > /dev/null
echo "tree: $(du -sb "$work/tree" | cut -f1) bytes in $(find "$work/tree" -type f | wc -l) files"

# measure NAME COMMAND...: the fastest of the rounds (timed_rounds), its
# elapsed seconds and peak KiB.
measure() {
    timed_rounds "$@"
    printf "%-22s %8.2f s %9d KiB peak\n" "$1" "$seconds" "$kib"
}

ratio() {
    printf "%-22s %8.2f x\n" "$1" "$(echo "scale=3; $2 / $3" | bc)"
}

for count in $workers; do
    rm -f "$work/a5.cwa"
    measure "archive5_write_$count" env CAIRNSTOW_ARCHIVE_WORKERS="$count" \
        "$program/cwfs" cp -r --compression 5 "$work/tree" "cwa://file://$work/a5.cwa"
    rm -f "$work/a5.cwa"
done
measure archive5_write "$program/cwfs" cp -r --compression 5 "$work/tree" "cwa://file://$work/a5.cwa"
measure targz_write sh -c "tar cf - -C '$work' tree | gzip -5 > '$work/t.tar.gz'"
measure tarpigz_write sh -c "tar cf - -C '$work' tree | pigz -5 > '$work/t.tar.pigz.gz'"
measure archive5_read "$program/cwfs" cp -r "cwa://file://$work/a5.cwa/tree" "$work/out"
diff -r "$work/tree" "$work/out/tree" > /dev/null || { echo "archive read differs"; exit 1; }
measure targz_read sh -c "gzip -dc '$work/t.tar.gz' | tar xf - -C '$work/out'"
measure archive9_write "$program/cwfs" cp -r --compression 9 "$work/tree" "cwa://file://$work/a9.cwa"
measure tarbz2_write sh -c "tar cf - -C '$work' tree | bzip2 -9 > '$work/t.tar.bz2'"
measure archive9_read "$program/cwfs" cp -r "cwa://file://$work/a9.cwa/tree" "$work/out"
diff -r "$work/tree" "$work/out/tree" > /dev/null || { echo "archive read differs"; exit 1; }
measure tarbz2_read sh -c "bzip2 -dc '$work/t.tar.bz2' | tar xf - -C '$work/out'"

echo "sizes: a5.cwa $(stat -c %s "$work/a5.cwa") t.tar.gz $(stat -c %s "$work/t.tar.gz")" \
     "a9.cwa $(stat -c %s "$work/a9.cwa") t.tar.bz2 $(stat -c %s "$work/t.tar.bz2")"
for count in $workers; do
    eval "seconds=\$time_archive5_write_$count"
    ratio "write 5, $count w / tar+gzip" "$seconds" "$time_targz_write"
    ratio "write 5, $count w / tar+pigz" "$seconds" "$time_tarpigz_write"
done
ratio "write 5 / tar+gzip" "$time_archive5_write" "$time_targz_write"
ratio "read 5 / tar+gzip" "$time_archive5_read" "$time_targz_read"
ratio "write 9 / tar+bzip2" "$time_archive9_write" "$time_tarbz2_write"
ratio "read 9 / tar+bzip2" "$time_archive9_read" "$time_tarbz2_read"
