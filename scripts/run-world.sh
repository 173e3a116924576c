# Shell functions for the scripts that run this system's programs apart from
# the machine's own settings and time them: the main job
# (scripts/sample-job.sh) and the benchmarks beside tar. Source it:
#
#     . scripts/run-world.sh
#     need_tools pigz zstd borg:borgbackup
#     work=$(mktemp -d)
#     make_world "$work" own-folders
#     timed_run job_tree "$program/cwjob" tree.xml
#     round_figures job_tree median
#
# The timing functions keep their files in "$work" (the calling script's
# scratch folder): "out", made anew before each run, and "figures".

# need_tools COMMAND[:PACKAGE]...: installs with apt-get the Debian packages
# of the commands that are missing (PACKAGE where its name is not the
# command's), and /usr/bin/time and bc, which the timed runs need.
need_tools() {
    missing=""
    [ -x /usr/bin/time ] || missing="$missing time"
    command -v bc > /dev/null || missing="$missing bc"
    for tool in "$@"; do
        command -v "${tool%%:*}" > /dev/null || missing="$missing ${tool#*:}"
    done
    [ -n "$missing" ] || return 0
    sudo=""
    [ "$(id -u)" = 0 ] || sudo=sudo
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing > /dev/null
}

# make_world FOLDER own-folders|fresh-install: the runs that follow find
# their registry, data and lock folders, home, configuration and runtime
# folder below FOLDER (the CAIRNSTOW_* and XDG variables, HOME), and no
# display, so that no setting of this machine takes part. "data" is set to
# the data folder. With fresh-install nothing more is written: the first run
# makes the data folder and its settings as on a new machine. With
# own-folders the data folder holds a "cairnstow.ini" that puts the logs,
# jobs and temporary files in FOLDER/logs, FOLDER/jobs and FOLDER/temp.
make_world() {
    mkdir -p "$1/registry" "$1/common" "$1/locks" "$1/home/.config"
    mkdir -m 700 "$1/runtime"
    export CAIRNSTOW_REGISTRY_DIR="$1/registry" CAIRNSTOW_COMMON_APPDATA="$1/common" CAIRNSTOW_LOCK_DIR="$1/locks"
    export HOME="$1/home" XDG_CONFIG_HOME="$1/home/.config" XDG_DATA_HOME="$1/home/.local/share"
    export XDG_RUNTIME_DIR="$1/runtime"
    unset DISPLAY WAYLAND_DISPLAY || true
    data="$1/common/Morvane/Cairnstow/2"
    case "$2" in
    fresh-install) ;;
    own-folders)
        mkdir -p "$1/jobs" "$1/logs" "$1/temp" "$data"
        printf 'log_dir=%s\r\njob_dir=%s\r\ntemp_dir=%s\r\nappdata=%s\r\n' "$1/logs" "$1/jobs" "$1/temp" "$data" \
            > "$data/cairnstow.ini"
        chmod 600 "$data/cairnstow.ini"
        ;;
    *)
        echo "make_world: own-folders or fresh-install, not \"$2\"" >&2
        return 2
        ;;
    esac
}

# text_files FOLDER COUNT FOLDERS SMALLEST SPREAD SEED: COUNT files of
# SMALLEST to SMALLEST + SPREAD - 1 bytes of text records, "file N.txt" in
# FOLDERS folders "folder N" below FOLDER, the same for the same SEED.
text_files() {
    awk -v root="$1" -v files="$2" -v folders="$3" -v smallest="$4" -v spread="$5" -v seed="$6" 'BEGIN {
        srand(seed)
        for (d = 0; d < folders; d++) system("mkdir -p \"" root "/folder " d "\"")
        for (f = 0; f < files; f++) {
            path = root "/folder " (f % folders) "/file " f ".txt"
            size = smallest + int(rand() * spread)
            text = ""
            while (length(text) < size) text = text "record " f " value " int(rand() * 100000) "\n"
            printf "%s", substr(text, 1, size) > path
            close(path)
        }
    }'
}

# rchar: the bytes this shell has read (/proc/self/io), a reaped child's
# counts added to its parent's: what it gains while the shell waits for a
# run is what the run read.
rchar() { sed -n 's/^rchar: //p' /proc/$$/io; }

# timed_run NAME COMMAND...: one run of COMMAND under /usr/bin/time, after
# "$work/out" is made anew and the disk cache written back. Adds a line to
# NAME's figures: elapsed seconds, processor seconds (user + system), peak
# KiB of the largest process, bytes read, and the load average (1 minute)
# just before the run; the figures are added whatever COMMAND exits with,
# and the function returns COMMAND's exit status.
timed_run() {
    timed_name=$1
    shift
    rm -rf "$work/out" && mkdir "$work/out"
    mkdir -p "$work/figures"
    sync
    timed_load=$(cut -d' ' -f1 /proc/loadavg)
    timed_before=$(rchar)
    timed_status=0
    /usr/bin/time -f "%e %U %S %M" -o "$work/figures/time" "$@" || timed_status=$?
    timed_read=$(($(rchar) - timed_before))
    # time puts a line of its own before the figures of a non-zero exit.
    read -r timed_seconds timed_user timed_system timed_kib <<FIGURES
$(tail -n 1 "$work/figures/time")
FIGURES
    [ -f "$work/figures/$timed_name" ] || echo "$timed_name" >> "$work/figures/order"
    echo "$timed_seconds $(echo "$timed_user + $timed_system" | bc) $timed_kib $timed_read $timed_load" \
        >> "$work/figures/$timed_name"
    return "$timed_status"
}

# round_figures NAME fastest|median: the figures line of NAME's fastest
# round (the first of equal ones), or of its median round by elapsed time
# (the lower of the two middle rounds for an even count).
round_figures() {
    figures_line=1
    [ "$2" = fastest ] || figures_line=$((($(wc -l < "$work/figures/$1") + 1) / 2))
    sort -s -n -k1,1 "$work/figures/$1" | sed -n "${figures_line}p"
}

# timed_rounds NAME COMMAND...: ROUNDS runs of COMMAND one after another
# ("rounds" runs, 1 if unset); sets seconds, cpu, kib, bytes and load to
# the fastest round's figures and time_NAME to its seconds.
timed_rounds() {
    timed_rounds_name=$1
    for timed_round in $(seq "${rounds:-1}"); do
        timed_run "$@"
    done
    read -r seconds cpu kib bytes load <<FIGURES
$(round_figures "$timed_rounds_name" fastest)
FIGURES
    eval "time_$timed_rounds_name=$seconds"
}
