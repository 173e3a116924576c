#!/bin/sh
# The editor's start and idle cost beside a bare Qt program, on fixed
# workloads, from a Release build folder (see the README):
#   1. the time from the start of cwmain until its main window shows the jobs
#      page, beside a bare Qt program showing one window (5 runs each, the
#      median);
#   2. the processor time an idle editor uses over 60 s, beside the bare
#      program's idle event loop, in percent of one core.
# The editor runs from a program folder of its own with the frame, the real
# schedule page, the engine and the test pages, on the offscreen platform,
# with a registry, data and lock folder of its own.
# Usage: editor_benchmark.sh <build folder> [idle seconds]
set -eu
build=$(cd "${1:?build folder}" && pwd)
idle=${2:-60}
staged="$build/program"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

program="$work/program"
mkdir -p "$program/UI" "$work/common" "$work/locks" "$work/home/.config" "$work/run"
cp "$staged/cwmain" "$staged/cairnstow.ini" "$staged/colors.ini" "$staged/libschedcore.so" "$program/"
cp -r "$staged/Doc" "$staged/help" "$program/"
cp "$staged/UI/PShellFrame.so" "$staged/UI/PTimetable.so" "$staged/UI/PJobRunner.so" "$program/UI/"
for page in "$staged"/tests/pages/*.so; do
    [ "$(basename "$page")" = PTestSlowClose.so ] || cp "$page" "$program/UI/"
done
mkdir -p "$work/common/Morvane/Cairnstow/2/jobs"
{ cat "$staged/cairnstow.ini"; printf 'gui/show_welcome=0\r\n'; } > "$work/common/Morvane/Cairnstow/2/cairnstow.ini"

export CAIRNSTOW_REGISTRY_DIR="$work/registry" CAIRNSTOW_COMMON_APPDATA="$work/common" \
    CAIRNSTOW_LOCK_DIR="$work/locks" HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" \
    XDG_DATA_HOME="$work/home/.local/share" LD_LIBRARY_PATH="$staged" QT_QPA_PLATFORM=offscreen
unset DISPLAY WAYLAND_DISPLAY
marker="$work/shown"
export CW_TEST_SHOWN_MARKER="$marker"

now_ms() { date +%s%3N; }

# Starts "$@" in the background, waits for the marker; leaves its pid in $pid
# and the milliseconds it took in $took.
start_shown() {
    rm -f "$marker"
    started=$(now_ms)
    (cd "$work/run" && exec "$@" >/dev/null 2>&1) &
    pid=$!
    while [ ! -e "$marker" ]; do sleep 0.005; done
    took=$(( $(now_ms) - started ))
}

stop() { kill -TERM "$1"; wait "$1" 2>/dev/null || true; }

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Clock ticks of processor time (user + system) the process has used.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

idle_percent() {
    before=$(cpu_ticks "$1")
    sleep "$idle"
    after=$(cpu_ticks "$1")
    awk -v t=$((after - before)) -v hz="$(getconf CLK_TCK)" -v s="$idle" 'BEGIN { printf "%.2f", 100 * t / hz / s }'
}

editor_times=""
bare_times=""
for run in 1 2 3 4 5; do
    start_shown "$program/cwmain"; stop "$pid"; editor_times="$editor_times $took"
    start_shown "$staged/frame_bare_window" "$marker"; stop "$pid"; bare_times="$bare_times $took"
done
editor=$(echo $editor_times | tr ' ' '\n' | median)
bare=$(echo $bare_times | tr ' ' '\n' | median)
echo "start until the window shows: editor ${editor} ms, bare Qt window ${bare} ms, ratio $(awk -v a="$editor" -v b="$bare" 'BEGIN { printf "%.1f", a / b }')"
# The start waits 200 ms by design: 100 ms before the logs are trimmed, and
# 100 ms from the main window's construction to its start-up step.
echo "  without the start's 200 ms of fixed waits: editor $((editor - 200)) ms, ratio $(awk -v a="$editor" -v b="$bare" 'BEGIN { printf "%.1f", (a - 200) / b }')"

start_shown "$program/cwmain"
editor_idle=$(idle_percent "$pid")
stop "$pid"
start_shown "$staged/frame_bare_window" "$marker"
bare_idle=$(idle_percent "$pid")
stop "$pid"
echo "idle processor use over ${idle} s: editor ${editor_idle} % of a core, bare event loop ${bare_idle} %"
