#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The window under a Wayland compositor: weston, headless, on a socket of its
# own. The window test checks the decorated size, with the compositor's
# output at scale 2 and at 1, and under weston's kiosk shell that the window
# keeps the size the kiosk gives it; the real program, given only WAYLAND_DISPLAY,
# starts and writes the start-up curve.
#
#   wayland_test.sh WINDOW_TEST PROGRAM EXPECTED_POINTS QT_PLATFORM_PLUGINS WORK_DIR
#
# Exit codes: 0 pass, 1 fail, 77 skipped (weston or the toolkit's Wayland
# plugin is not installed: scripts/deps.sh leaves both out as too large).
set -u
source "$(dirname -- "${BASH_SOURCE[0]}")/common.sh"

if (($# < 5)); then
    echo "usage: $0 WINDOW_TEST PROGRAM EXPECTED_POINTS QT_PLATFORM_PLUGINS WORK_DIR" >&2
    exit 1
fi
window_test=$1 program=$2 helper=$3 plugins=$4 work=$5
if ! command -v weston >/dev/null 2>&1; then
    echo "SKIP: weston is not installed (Debian: weston; scripts/deps.sh leaves it out as too large)"
    exit 77
fi
if [[ ! -e $plugins/libqwayland-generic.so ]]; then
    echo "SKIP: the toolkit's Wayland plugin is not in $plugins (Debian: qt6-wayland)"
    exit 77
fi

make_work_dir "$work"
make_runtime_dir

weston_pid=
app_pid=
cleanup() {
    stop "$app_pid"
    if [[ -n $weston_pid && ${passed:-0} == 0 ]]; then
        echo "--- weston ---"
        tail -n 20 "$work/weston.log"
    fi
    stop "$weston_pid"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

export XDG_RUNTIME_DIR=$work/runtime
unset DISPLAY QT_QPA_PLATFORM XDG_SESSION_TYPE WAYLAND_SOCKET
start_weston() {  # SCALE [SHELL]: weston with an output of that scale, on a socket of its own
    stop "$weston_pid"
    export WAYLAND_DISPLAY=lumask-test-$1${2:+-$2}
    weston --backend=headless-backend.so --use-pixman --width=1280 --height=1024 --scale="$1" --idle-time=0 \
        --shell="${2:-desktop}-shell.so" --socket="$WAYLAND_DISPLAY" >"$work/weston.log" 2>&1 &
    weston_pid=$!
    local i
    for ((i = 0; i < 600; i++)); do
        [[ -S $XDG_RUNTIME_DIR/$WAYLAND_DISPLAY ]] && break
        kill -0 "$weston_pid" 2>/dev/null || fail "weston did not start"
        sleep 0.1
    done
    [[ -S $XDG_RUNTIME_DIR/$WAYLAND_DISPLAY ]] || fail "weston made no socket within 60 s"
    echo "weston at scale $1 on $WAYLAND_DISPLAY"
}

# In the sanitizer build: the toolkit's Wayland plugin leaves objects of
# the compositor's protocol allocated at exit, and is unloaded before the
# leak check could name it; the window's own code is leak-checked offscreen.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0

# At scale 2 the compositor's units are two pixels each: the window's outer
# size in them is its size in the toolkit's pixels.
start_weston 2
QT_QPA_PLATFORM=wayland LUMASK_TEST_SCALE=2 "$window_test" || fail "the window test under weston at scale 2"
start_weston 1
QT_QPA_PLATFORM=wayland LUMASK_TEST_SCALE=1 "$window_test" || fail "the window test under weston"
# A kiosk (weston's kiosk shell, as cage) gives the window the whole output.
start_weston 1 kiosk
QT_QPA_PLATFORM=wayland LUMASK_TEST_KIOSK=1 "$window_test" || fail "the window test under weston's kiosk shell"

cp -- "$program" "$work/lumask2" || fail "cannot copy $program"
"$helper" 3 100 150 500 150 500 450 100 450 >"$work/start.txt" || fail "$helper could not compute the start-up curve"
(cd "$work" && exec ./lumask2) >"$work/app.log" 2>&1 &
app_pid=$!
for ((i = 0; i < 600; i++)); do
    cmp -s "$work/start.txt" "$work/zzzLumask.txt" && break
    kill -0 "$app_pid" 2>/dev/null || { show_log "$work/app.log"; fail "the program exited"; }
    sleep 0.1
done
cmp -s "$work/start.txt" "$work/zzzLumask.txt" || { show_log "$work/app.log"; fail "no start-up curve within 60 s"; }
echo "ok: the program, given WAYLAND_DISPLAY only, wrote the start-up curve"
passed=1
echo "PASS"
