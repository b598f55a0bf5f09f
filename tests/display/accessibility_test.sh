#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The program as a screen reader meets it: a D-Bus session of its own with
# the accessibility bus (at-spi2-core), the program on an Xvfb of its own
# with the toolkit's accessibility on, and its tree read and worked through
# pyatspi (accessibility_test.py beside this script).
#
#   accessibility_test.sh PROGRAM EXPECTED_POINTS [WORK_DIR]
#
# Exit codes: 0 pass, 1 fail, 77 skipped (a package is missing).
set -u
here=$(dirname -- "${BASH_SOURCE[0]}")
source "$here/common.sh"

if (($# < 2)); then
    echo "usage: $0 PROGRAM EXPECTED_POINTS [WORK_DIR]" >&2
    exit 1
fi
program=$1 helper=$2

# pyatspi is Debian's, for Debian's own Python.
python=/usr/bin/python3
if [[ -z ${LUMASK_IN_DBUS_SESSION:-} ]]; then
    need_tools Xvfb xdotool dbus-run-session
    if [[ ! -e /usr/share/dbus-1/services/org.a11y.Bus.service ]]; then
        echo "SKIP: the accessibility bus (at-spi2-core) is not installed (scripts/deps.sh installs it)"
        exit 77
    fi
    if ! "$python" -c 'import pyatspi' 2>/dev/null; then
        echo "SKIP: python3-pyatspi is not installed (scripts/deps.sh installs it)"
        exit 77
    fi
    make_work_dir "${3:-}"
    make_runtime_dir
    # A session bus of the test's own, on which the accessibility bus is
    # started when first asked for; both end with the session. The bus puts
    # its socket in the runtime directory, else in ~/.cache/at-spi, where
    # every other session's would replace it.
    exec env LUMASK_IN_DBUS_SESSION="$work" XDG_RUNTIME_DIR="$work/runtime" dbus-run-session -- bash "$0" "$@"
fi

work=$LUMASK_IN_DBUS_SESSION
echo "work directory: $work"
xvfb_pid= app_pid= reader_pid= passed=0
cleanup() {
    if [[ -n $app_pid ]] && command -v import >/dev/null 2>&1; then
        import -window root "$work/screenshot.png" 2>/dev/null
    fi
    stop "$reader_pid"
    stop "$app_pid"
    ((passed)) || { echo "--- program output ---"; show_log "$work/app.log"; }
    stop "$xvfb_pid"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

start_xvfb 1280x1024 -nolisten tcp
export DISPLAY=:$display_number

frame=(100 150 500 150 500 450 100 450)
"$helper" 3 "${frame[@]}" >"$work/start.txt" &&
    "$helper" 1 "${frame[@]}" >"$work/pass1.txt" &&
    "$helper" 10 "${frame[@]}" >"$work/pass10.txt" || fail "$helper could not compute the expected files"

cp -- "$program" "$work/lumask2" || fail "cannot copy $program"
make_runtime_dir
# The reader first, the program once it listens.
"$python" "$here/accessibility_test.py" "$work/zzzLumask.txt" "$work" &
reader_pid=$!
listening() { [[ -e $work/listening ]] || ! kill -0 "$reader_pid" 2>/dev/null; }
wait_until 60 listening && [[ -e $work/listening ]] || fail "the reader did not start listening within 60 s"
(cd "$work" && exec env -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 \
    XDG_RUNTIME_DIR="$work/runtime" ./lumask2) >"$work/app.log" 2>&1 &
app_pid=$!
wait "$reader_pid" || exit 1
reader_pid=

kill -TERM "$app_pid"
wait "$app_pid"
code=$?
app_pid=
((code == 0)) || fail "the program exited with $code on SIGTERM"
passed=1
echo "PASS"
