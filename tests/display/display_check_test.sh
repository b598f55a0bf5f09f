#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The program's start-up check of the display: it refuses, in one line and
# with exit code 1, only where no platform can be opened, and lets the
# program start wherever the toolkit can reach a display.
#
#   display_check_test.sh PROGRAM WORK_DIR
#
# Exit codes: 0 pass, 1 fail, 77 skipped (a tool is missing).
set -u
source "$(dirname -- "${BASH_SOURCE[0]}")/common.sh"

if (($# < 2)); then
    echo "usage: $0 PROGRAM WORK_DIR" >&2
    exit 1
fi
program=$1
need_tools Xvfb xdotool
make_work_dir "$2"
make_runtime_dir
cp -- "$program" "$work/lumask2" || exit 1

xvfb_pid=
app_pid=
cleanup() {
    stop "$app_pid"
    stop "$xvfb_pid"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

# The program with a clean display environment plus the given variables,
# and the given arguments. It replaces the shell it runs in, so that in
# the background $! is the program (under timeout) and stop ends it.
run() {  # VAR=VALUE... ARG...: in a subshell of its own
    local vars=()
    while (($#)) && [[ $1 == *=* ]]; do
        vars+=("$1")
        shift
    done
    cd "$work" && exec env -u DISPLAY -u WAYLAND_DISPLAY -u WAYLAND_SOCKET -u QT_QPA_PLATFORM \
        -u XDG_SESSION_TYPE XDG_RUNTIME_DIR="$work/runtime" "${vars[@]}" timeout 120 ./lumask2 "$@"
}

refused() {  # WHAT VAR=VALUE...: the one line and exit code 1
    local what=$1
    shift
    (run "$@") >"$work/out" 2>"$work/err"
    local status=$?
    [[ $status == 1 ]] || fail "$what: exit code $status, wanted 1; standard error: $(show_log "$work/err")"
    [[ ! -s $work/out ]] || fail "$what: it wrote to standard output: $(show_log "$work/out")"
    [[ $(wc -l <"$work/err") == 1 ]] || fail "$what: not one line on standard error: $(show_log "$work/err" -v)"
    grep -q '^lumask2: cannot open a display (' "$work/err" || fail "$what: $(show_log "$work/err")"
    echo "ok: $what: $(show_log "$work/err")"
}

refused "no display at all"
refused "a WAYLAND_DISPLAY that names no socket" WAYLAND_DISPLAY=lumask-test-nothing
refused "a Wayland session without a compositor" XDG_SESSION_TYPE=wayland
refused "the X platform named on the command line" -platform xcb

# A platform named on the command line counts before the environment: the
# offscreen one needs no display and paints all the same.
(run -platform offscreen) >"$work/app.log" 2>&1 &
app_pid=$!
if ! wait_until 60 test -s "$work/zzzLumask.txt"; then
    show_log "$work/app.log"
    fail "-platform offscreen: no points file"
fi
stop "$app_pid"
app_pid=
rm -f -- "$work/zzzLumask.txt"
echo "ok: -platform offscreen starts without a display"

# --- an X server reached through its abstract socket only ------------------
# As in a container with a /tmp of its own: the socket file is not there.
start_xvfb 800x600 -nolisten tcp -noreset
number=$display_number
rm -f "/tmp/.X11-unix/X$number"
[[ ! -e /tmp/.X11-unix/X$number ]] || fail "cannot remove the socket file of display :$number"

opens() {  # WHAT VAR=VALUE...: the program's window shows on display :$number
    local what=$1
    shift
    DISPLAY=:$number xdotool search --onlyvisible --name '^Lumask2$' >/dev/null 2>&1 &&
        fail "$what: a window of an earlier start is still there"
    (run "$@") >"$work/app.log" 2>&1 &
    app_pid=$!
    if ! DISPLAY=:$number window_named Lumask2 >/dev/null; then
        show_log "$work/app.log"
        fail "$what: no window"
    fi
    stop "$app_pid"
    app_pid=
    echo "ok: $what: the window opens"
}

opens "an X display through its abstract socket" DISPLAY=:$number
opens "Wayland tried first in vain, then the X display" DISPLAY=:$number WAYLAND_DISPLAY=lumask-test-nothing
opens "the X platform and its display named on the command line" -platform xcb -display :$number
opens "the X platform named on the command line, the display in DISPLAY" DISPLAY=:$number -platform xcb
echo "PASS"
