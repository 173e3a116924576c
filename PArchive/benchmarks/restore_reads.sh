#!/bin/sh
# Restores a generated tree out of an encrypted archive with cwfs and prints
# what the restore read against the archive's size, and its time against
# gzip -dc | tar x of the same tree. The tree's files were made in random
# order of their names (parchive_shuffled_tree), so a folder's entries come
# back from the system in another order than their names.
#
#     PArchive/benchmarks/restore_reads.sh build-release/program [FILES] [MIB]
#
# PROGRAM_FOLDER is the program folder of a Release build with
# -DCW_BENCHMARKS=ON; FILES (default 40000) and MIB (default 300) size the
# tree. The bytes read are the restore's rchar: what this shell's
# /proc/self/io gains while it waits for the run (a reaped child's counts are
# added to its parent's). Everything happens in a temporary folder.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../scripts/run-world.sh"
need_tools

program=$(cd "$1" && pwd)
files=${2:-40000}
mib=${3:-300}
rounds=${ROUNDS:-3}
work=$(mktemp -d "${TMPDIR:-/tmp}/parchive-restore-XXXXXX")
trap 'rm -rf "$work"' EXIT
make_world "$work/env" fresh-install

"$program/parchive_shuffled_tree" "$work/tree" "$files" "$mib" > /dev/null
echo "tree: $(du -sb "$work/tree" | cut -f1) bytes in $(find "$work/tree" -type f | wc -l) files"

"$program/cwfs" cp -r --encryption 5 --password bench "$work/tree" "cwa://file://$work/a.cwa"
tar cf - -C "$work" tree | gzip -5 > "$work/t.tar.gz"
archive=$(stat -c %s "$work/a.cwa")
echo "sizes: a.cwa $archive t.tar.gz $(stat -c %s "$work/t.tar.gz")"

# measure NAME COMMAND...: the fastest of the rounds (timed_rounds), its
# elapsed seconds and bytes read.
measure() {
    timed_rounds "$@"
    eval "bytes_$1=$bytes"
    printf "%-14s %8.2f s %14d bytes read\n" "$1" "$seconds" "$bytes"
}

measure restore "$program/cwfs" cp -r --password bench "cwa://file://$work/a.cwa/tree" "$work/out"
diff -r "$work/tree" "$work/out/tree" > /dev/null || { echo "restore differs"; exit 1; }
measure targz sh -c "gzip -dc '$work/t.tar.gz' | tar xf - -C '$work/out'"

printf "%-28s %8.2f x (target at most 1.2)\n" "restore read / archive size" \
    "$(echo "scale=3; $bytes_restore / $archive" | bc)"
printf "%-28s %8.2f x (target at most 1)\n" "restore time / gzip|tar" \
    "$(echo "scale=3; $time_restore / $time_targz" | bc)"
