#!/bin/sh
# A whole backup and restore of a real tree with cwjob beside the backup
# programs a Linux user would pick for it, tar and the everyday compressors,
# all on the same tree:
#   - cwjob backing TREE up into an encrypted "cwa" archive (compression
#     Normal, security High), with 8 archive workers and with 1, and an
#     incremental job of the unchanged tree after the first;
#   - restic, and borg with zlib,5 and with lz4 (both encrypted), each a
#     first backup into a new repository, a second of the unchanged tree,
#     and a restore of the first;
#   - tar piped to gzip -5, to pigz -5 and to zstd -3 -T0;
#   - cwjob restoring its archive into a new folder, and gzip -dc piped to
#     tar x of the tar.gz;
#   - a job with an empty source, whose time is the fixed waits of a run;
#   - 20,000 files of 1 to 4 KB backed up by cwjob (8 workers), by tar
#     with gzip -5 and pigz -5, and by restic into a new repository (its
#     creation included), in files a second.
# The runs are interleaved: each of ROUNDS (default 3) rounds runs every line
# once, in the order above. Each line gives the median elapsed time over the
# rounds, and of that median round the processor time (user + system), the
# peak memory of the largest process, the bytes read (rchar: what this
# shell's /proc/self/io gains while it waits for the run, a reaped child's
# counts being added to its parent's) and the load average (1 minute) just
# before the run. The restored tree of the first round is compared with TREE
# byte for byte. A repository's creation (restic init, borg init) is not
# timed.
#
# cwjob's backups clear the archive attribute of what they copied (an
# extended attribute on each source file), as they do for every user: point
# TREE at a copy when the tree's files must stay as they are.
#
#     Backup/benchmarks/compare_tree_with_tar.sh build-release/program [TREE]
#
# PROGRAM_FOLDER is the program folder of a Release build with
# -DCW_BENCHMARKS=ON; TREE defaults to /usr/share. TREE is read in place
# (its files' archive attribute aside, see above); everything else happens
# in a temporary folder (TMPDIR), with settings, registry, data and lock
# folders of its own.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../scripts/run-world.sh"
. "$here/../../scripts/job-text.sh"
need_tools pigz zstd restic borg:borgbackup

program=$(cd "$1" && pwd)
tree=$(cd "${2:-/usr/share}" && pwd)
rounds=${ROUNDS:-3}
work=$(mktemp -d "${TMPDIR:-/tmp}/tree-compare-XXXXXX")
trap 'rm -rf "$work"' EXIT
case "$work/" in "$tree"/*) echo "the temporary folder lies inside $tree" >&2; exit 2 ;; esac

make_world "$work" own-folders
mkdir -p "$work/repos"

password=tree-bench
export RESTIC_PASSWORD="$password" BORG_PASSPHRASE="$password" BORG_BASE_DIR="$work/home/borg"
# The small set: 20,000 files of 1,024 to 4,095 bytes of text in 200 folders,
# the same on every run.
mkdir -p "$work/sets/empty"
text_files "$work/sets/small" 20000 200 1024 3072 23
echo "tree: $tree, $(du -sb "$tree" 2> /dev/null | cut -f1) bytes in $(find "$tree" -type f 2> /dev/null | wc -l) files"
echo "small: $(du -sb "$work/sets/small" | cut -f1) bytes in 20000 files"

archive_backup_job "tree" "$tree" "$work/out" tree.cwa Normal High "$password" "" > "$work/jobs/tree.xml"
# The second run: the same job, incremental, into an archive of its own.
incremental=$(open_node 4 "Backup"; node 6 "BackupType" "Incremental"; close_node 4)
archive_backup_job "tree_again" "$tree" "$work/again" tree.cwa Normal High "$password" "" |
    awk -v extra="$incremental" '{ print } /<node name="Settings">/ && !done { print extra; done = 1 }' \
        > "$work/jobs/tree_again.xml"
archive_backup_job "small" "$work/sets/small" "$work/out" small.cwa Normal High "$password" "" > "$work/jobs/small.xml"
archive_backup_job "empty" "$work/sets/empty" "$work/out" empty.cwa Normal High "$password" "" > "$work/jobs/empty.xml"
mkdir -p "$work/keep"
archive_restore_job "_restore_tree" "$work/keep/tree.cwa" "$work/out" "$password" > "$work/jobs/_restore_tree.xml"

# measure NAME COMMAND...: one run (timed_run), its output kept apart.
measure() {
    name=$1
    # A job's exit 2 is a run with warnings (a real tree has links to
    # folders, which are left out with a warning); restic's 3 is a backup
    # that could not read some files; more is a failure.
    status=0
    timed_run "$@" > "$work/run.out" 2>&1 || status=$?
    allowed=2
    [ "${name#restic_}" = "$name" ] || allowed=3
    if [ "$status" -gt "$allowed" ] || { [ "$status" = 1 ] && [ "${name#job_}" != "$name" ]; }; then
        echo "$name failed (exit $status):" >&2
        tail -n 5 "$work/run.out" >&2
        exit 1
    fi
}

# report: a line per run, in the order first run, of its median round;
# time_NAME is set to each median's seconds.
report() {
    echo "run                        time   processor        peak memory        bytes read  load"
    while read -r name; do
        read -r seconds cpu kib bytes load <<FIGURES
$(round_figures "$name" median)
FIGURES
        eval "time_$name=$seconds"
        printf "%-22s %8.2f s %8.2f s cpu %8.1f MB peak %10.1f MB read %5.2f\n" "$name" "$seconds" "$cpu" \
            "$(echo "scale=1; $kib / 1024" | bc)" "$(echo "scale=1; $bytes / 1000000" | bc)" "$load"
    done < "$work/figures/order"
}

# A job run with that many archive workers (time runs programs, not functions).
workers() { echo env CAIRNSTOW_ARCHIVE_WORKERS="$1" "$program/cwjob"; }

# The restored tree against TREE. A link to a file comes back as the file's
# bytes; a link to a folder and a dangling link are left out of the backup
# (with a warning each). Any other difference is a fault.
check_restore() {
    diff -r "$tree" "$work/out$tree" > "$work/diff" 2>&1 || true
    left_out=0
    : > "$work/differences"
    while IFS= read -r line; do
        case "$line" in
        "Only in $tree"*": "*) entry="${line#Only in }"; entry="${entry%%: *}/${entry#*: }" ;;
        "diff: $tree"*": No such file or directory") entry="${line#diff: }"; entry="${entry%: No such file or directory}" ;;
        *) entry="" ;;
        esac
        if [ -n "$entry" ] && [ -L "$entry" ] && { [ -d "$entry" ] || [ ! -e "$entry" ]; }; then
            left_out=$((left_out + 1))
        else
            echo "$line" >> "$work/differences"
        fi
    done < "$work/diff"
    if [ ! -s "$work/differences" ]; then
        echo "restored tree: byte for byte the same as $tree ($left_out links to folders or to nothing left out)"
    else
        echo "restored tree: $(wc -l < "$work/differences") differences from $tree, the first:"
        head -n 5 "$work/differences"
    fi
}

# restic_round and borg_round COMPRESSION: a first backup into a new
# repository, a second of the unchanged tree, a restore of the first.
restic_round() {
    export RESTIC_REPOSITORY="$work/repos/restic"
    rm -rf "$RESTIC_REPOSITORY"
    restic init --quiet > /dev/null
    measure restic_first restic backup --quiet "$tree"
    measure restic_again restic backup --quiet "$tree"
    measure restic_restore restic restore latest --quiet --target "$work/out"
}

borg_round() {
    label=$(echo "$1" | tr -c 'a-z0-9\n' '_')
    export BORG_REPO="$work/repos/borg_$label"
    rm -rf "$BORG_REPO"
    borg init --encryption=repokey > /dev/null 2>&1
    measure "borg_${label}_first" borg create --compression "$1" ::first "$tree"
    measure "borg_${label}_again" borg create --compression "$1" ::second "$tree"
    measure "borg_${label}_restore" sh -c "cd '$work/out' && borg extract ::first"
}

for round in $(seq "$rounds"); do
    echo "round $round of $rounds, load $(cut -d' ' -f1-3 /proc/loadavg)"
    measure job_empty $(workers 8) empty.xml
    measure job_tree_8 $(workers 8) tree.xml
    cp "$work/out/tree.cwa" "$work/keep/tree.cwa"
    rm -rf "$work/again" && mkdir "$work/again"
    measure job_tree_8_again $(workers 8) tree_again.xml
    measure job_tree_1 $(workers 1) tree.xml
    restic_round
    borg_round zlib,5
    borg_round lz4
    measure tar_gzip sh -c "tar cf - -C '$tree' . 2> /dev/null | gzip -5 > '$work/out/t.tar.gz'"
    measure tar_pigz sh -c "tar cf - -C '$tree' . 2> /dev/null | pigz -5 > '$work/out/t.tar.gz'"
    cp "$work/out/t.tar.gz" "$work/keep/t.tar.gz"
    measure tar_zstd sh -c "tar cf - -C '$tree' . 2> /dev/null | zstd -q -3 -T0 > '$work/out/t.tar.zst'"
    measure job_restore $(workers 8) _restore_tree.xml
    [ "$round" != 1 ] || check_restore
    measure gzip_tar_x sh -c "gzip -dc '$work/keep/t.tar.gz' | tar xf - -C '$work/out'"
    measure job_small_8 $(workers 8) small.xml
    measure tar_gzip_small sh -c "tar cf - -C '$work/sets' small | gzip -5 > '$work/out/t.tar.gz'"
    measure tar_pigz_small sh -c "tar cf - -C '$work/sets' small | pigz -5 > '$work/out/t.tar.gz'"
    rm -rf "$work/repos/restic_small"
    measure restic_small sh -c "restic --repo '$work/repos/restic_small' init --quiet > /dev/null &&
        restic --repo '$work/repos/restic_small' backup --quiet '$work/sets/small'"
done
echo
report

ratio() { echo "scale=2; $1 / $2" | bc; }
net() { echo "$1 - $time_job_empty" | bc; }
echo
echo "fixed waits of a job run (empty source): $time_job_empty s"
echo "backup, 8 workers: $(ratio "$time_job_tree_8" "$time_tar_pigz") x tar | pigz -5," \
    "$(ratio "$(net "$time_job_tree_8")" "$time_tar_pigz") x net of the fixed waits;" \
    "8 workers $(ratio "$(net "$time_job_tree_1")" "$(net "$time_job_tree_8")") x 1 worker (net)"
echo "restore: $(ratio "$time_job_restore" "$time_gzip_tar_x") x gzip -dc | tar x," \
    "$(ratio "$(net "$time_job_restore")" "$time_gzip_tar_x") x net of the fixed waits"
echo "against restic: first backup $(ratio "$time_job_tree_8" "$time_restic_first") x," \
    "$(ratio "$(net "$time_job_tree_8")" "$time_restic_first") x net; unchanged second run" \
    "$(ratio "$time_job_tree_8_again" "$time_restic_again") x, $(ratio "$(net "$time_job_tree_8_again")" "$time_restic_again") x net;" \
    "restore $(ratio "$time_job_restore" "$time_restic_restore") x, $(ratio "$(net "$time_job_restore")" "$time_restic_restore") x net"
echo "small files a second: cwjob $(echo "20000 / $time_job_small_8" | bc)" \
    "($(echo "20000 / $(net "$time_job_small_8")" | bc) net), tar | gzip -5 $(echo "20000 / $time_tar_gzip_small" | bc)," \
    "tar | pigz -5 $(echo "20000 / $time_tar_pigz_small" | bc), restic $(echo "20000 / $time_restic_small" | bc)" \
    "(its repository's creation included)"
