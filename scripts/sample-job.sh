#!/bin/sh
# The main job on a fresh machine: sets the machine up, builds the Release
# configuration in build-release/, makes a sample folder and backs it up with
# cwjob into an encrypted "cwa" archive (compression Normal, security High,
# a password, secure verification; cwjob ends once the verify run it starts
# has ended, with its result), restores the archive into a new folder,
# compares it byte for byte with the sample and prints a summary. Exits non-zero on any difference or
# failed step.
#
#     scripts/sample-job.sh
#     scripts/sample-job.sh --program build/program
#
# --program DIR runs the programs of DIR, a program folder already built (as
# scripts/test.sh does with the build it tests): nothing is set up or built,
# and the run writes into sample-job/ beside DIR.
# JOBS sets the build's parallel jobs (default: the number of processors).
# Everything the run writes lies in build-release/sample-job/, made anew each
# time: the sample, the archive, the restored copy, and settings, registry,
# data and lock folders of its own, so no setting of this machine takes part.
set -eu
program=""
case "${1:-}" in
--program)
    [ $# -eq 2 ] || { echo "usage: $0 [--program DIR]" >&2; exit 2; }
    program=$(cd "$2" && pwd)
    ;;
"") ;;
*)
    echo "usage: $0 [--program DIR]" >&2
    exit 2
    ;;
esac
cd "$(dirname "$0")/.."
root=$(pwd)

if [ -z "$program" ]; then
    scripts/setup.sh
    jobs=${JOBS:-$(nproc)}
    cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DCW_TESTS=OFF > /dev/null
    cmake --build build-release -j "$jobs"
    program="$root/build-release/program"
fi
[ -x "$program/cwjob" ] || { echo "no cwjob in $program" >&2; exit 2; }

work="$(dirname "$program")/sample-job"
rm -rf "$work"
. "$root/scripts/run-world.sh"
make_world "$work" own-folders

# The sample: text, binary, empty and large files, names with blanks and
# letters beyond ASCII, nested folders, an empty folder and one that holds
# only an empty folder.
sample="$work/sample"
mkdir -p "$sample/Documents/Year Report" "$sample/Fotos/Märchen" "$sample/data" \
    "$sample/Fotos/Leer" "$sample/Archiv/2025/Dezember"
for n in $(seq 1 40); do
    seq "$n" 3000 | sed "s/^/line $n of a sample text: /" > "$sample/Documents/notes $n.txt"
done
printf 'Grüße aus Köln\nÅngström, naïve café, 東京\n' > "$sample/Documents/Year Report/résumé.txt"
head -c 300000 /dev/urandom > "$sample/Fotos/Märchen/bild 1.jpg"
head -c 70000 /dev/urandom > "$sample/data/blob.bin"
: > "$sample/data/empty.dat"
head -c 24000000 /dev/urandom > "$sample/data/large random.bin"
seq 1 2000000 > "$sample/data/large counting.txt"
files=$(find "$sample" -type f | wc -l)
empty_folders=$(find "$sample" -type d -empty | wc -l)
bytes=$(find "$sample" -type f -printf '%s\n' | awk '{ s += $1 } END { print s + 0 }')

# Job files as the editor writes them (scripts/job-text.sh). The password is
# written plain; the run stores it scrambled when it saves the job.
. "$root/scripts/job-text.sh"
password="sample-Passw0rd"
backup_job="Sample Backup"
archive="$work/backup/sample.cwa"
archive_backup_job "$backup_job" "$sample" "$work/backup" sample.cwa Normal High "$password" Secure \
    > "$work/jobs/$backup_job.xml"

restore_job="_restore_sample"
archive_restore_job "$restore_job" "$archive" "$work/restored" "$password" > "$work/jobs/$restore_job.xml"
chmod 600 "$work/jobs/"*.xml

now() { date +%s.%N; }
seconds() { awk "BEGIN { printf \"%.1f\", $2 - $1 }"; }
lock="$work/locks/global/Cairnstow Job Process.lock"
verdict=0
fail() {
    echo "FAILED: $*" >&2
    verdict=1
}

started=$(now)
status=0
"$program/cwjob" "$backup_job.xml" || status=$?
verified=$(now)
[ "$status" -eq 0 ] || fail "the backup or its verify ended with status $status"

# cwjob has waited for the verify run it started: its closing line is in the
# log, and the job lock is free for the restore.
log="$work/logs/cairnstow.log"
grep -q 'STATUS(286): Verify Completed' "$log" || fail "the verify run did not complete"
flock -n "$lock" true || fail "a job still holds the job lock"

status=0
"$program/cwjob" "$restore_job.xml" || status=$?
restored_at=$(now)
[ "$status" -eq 0 ] || fail "the restore ended with status $status"

# Names keep their place below the restore folder, without the leading "/".
copy="$work/restored$sample"
if diff -r "$sample" "$copy" > "$work/differences.txt" 2>&1; then
    same="identical"
else
    same="DIFFERENT (see $work/differences.txt)"
    fail "the restored files differ from the sample"
fi
if grep -rqF -e "$password" "$work/logs" "$work/temp" "$data" "$work/backup" 2>/dev/null; then
    fail "the password was written to a log, data or target file"
fi

echo
echo "Sample job summary"
echo "  files:          $files"
echo "  empty folders:  $empty_folders"
echo "  bytes:          $bytes"
echo "  archive size:   $(stat -c %s "$archive" 2>/dev/null || echo missing) bytes"
echo "  backup, verify: $(seconds "$started" "$verified") s (the verify a run of its own, started by the backup)"
echo "  restore:        $(seconds "$verified" "$restored_at") s"
echo "  restored files: $same"
echo "  logs:           $work/logs"
if [ "$verdict" -eq 0 ]; then
    echo "  verdict:        PASSED"
else
    echo "  verdict:        FAILED"
fi
exit "$verdict"
