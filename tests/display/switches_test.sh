#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The real program with the incremental refresh or the vectorised
# subdivision switched off gives what it gives by default: on an Xvfb of
# its own, the same edits (a new polygon, a change of the passes, a corner
# dragged in small steps, the check boxes flipped and back) once by
# default, once with LUMASK_FULL_REFRESH=1, once with
# LUMASK_PLAIN_SUBDIVISION=1 and once with both; each run's points
# file and the window's picture, as the X server holds it, must equal the
# default run's.
#
#   switches_test.sh PROGRAM EXPECTED_POINTS GRAB_WINDOW [WORK_DIR]
#
# EXPECTED_POINTS prints the points file for given corners, GRAB_WINDOW
# writes a window's picture to a file. WORK_DIR (emptied first) keeps each
# run's points file, picture and log.
#
# Exit codes: 0 pass, 1 fail, 77 skipped (a tool is missing).
set -u
source "$(dirname -- "${BASH_SOURCE[0]}")/common.sh"

if (($# < 3)); then
    echo "usage: $0 PROGRAM EXPECTED_POINTS GRAB_WINDOW [WORK_DIR]" >&2
    exit 1
fi
program=$1
helper=$2
grab=$3
need_tools Xvfb xdotool xwininfo
make_work_dir "${4:-}"
echo "work directory: $work"

serve_display 1280x1024
make_runtime_dir

# The corners drawn, then corner 2 dragged to its last place; at 5 passes.
corners=(150 200 250 170 330 210 400 300 360 400 250 420 170 380 130 300)
dragged=("${corners[@]}")
dragged[4]=370 dragged[5]=250
"$helper" 5 "${dragged[@]}" >"$work/expected.txt" || fail "$helper could not compute the points"

run() {  # NAME ENV...: one run of the edits, its points file and picture kept as NAME.*
    local name=$1 dir=$work/$1
    shift
    mkdir -p -- "$dir"
    cp -- "$program" "$dir/lumask2" || fail "cannot copy $program"
    (cd "$dir" && exec env -u WAYLAND_DISPLAY -u LUMASK_FULL_REFRESH -u LUMASK_PLAIN_SUBDIVISION \
        QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work/runtime" "$@" ./lumask2) >"$dir/app.log" 2>&1 &
    app_pid=$!
    local wid cx cy
    wid=$(window_named Lumask2)
    [[ -n $wid ]] || fail "$name: no visible window named Lumask2 within 60 s"
    read -r cx cy < <(xwininfo -id "$wid" | awk '/Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4}
                                                END {print x, y}')
    wait_until 60 test -s "$dir/zzzLumask.txt" || fail "$name: no points file at start"
    move() { xdotool mousemove --sync $((cx + $1)) $((cy + $2)); }
    click() { move "$2" "$3"; xdotool click "$1"; }

    click 1 106 91  # n
    local i
    for ((i = 0; i < ${#corners[@]}; i += 2)); do
        move 300 300  # the guide follows the pointer
        click 1 "${corners[i]}" "${corners[i + 1]}"
    done
    click 3 300 120  # ends the polygon
    click 1 280 31  # the passes
    xdotool key ctrl+a
    xdotool type 5
    click 1 136 91  # e
    move 330 210
    xdotool mousedown 1
    for p in 335,215 340,222 352,230 361,241 370,250; do move "${p%,*}" "${p#*,}"; done
    xdotool mouseup 1
    click 3 300 120  # ends edit mode
    for _ in 1 2; do click 1 232 78; click 1 232 58; done  # chkVertices, chkPolyline: off and on
    move 300 120
    wait_until 60 cmp -s "$work/expected.txt" "$dir/zzzLumask.txt" ||
        fail "$name: the points file is not the expected one: $(cmp "$work/expected.txt" "$dir/zzzLumask.txt" 2>&1)"
    grab_settled "$grab" "$wid" "$dir/picture.ppm"
    kill -TERM "$app_pid"
    wait "$app_pid"
    local code=$?
    app_pid=
    ((code == 0)) || fail "$name: the program exited with $code on SIGTERM"
    echo "ok: $name ran the edits"
}

run default
run full LUMASK_FULL_REFRESH=1
run plain LUMASK_PLAIN_SUBDIVISION=1
run both LUMASK_FULL_REFRESH=1 LUMASK_PLAIN_SUBDIVISION=1
for name in full plain both; do
    cmp -s "$work/default/zzzLumask.txt" "$work/$name/zzzLumask.txt" ||
        fail "$name: the points file differs from the default run's"
    cmp -s "$work/default/picture.ppm" "$work/$name/picture.ppm" ||
        fail "$name: the window's picture differs from the default run's ($work/$name/picture.ppm)"
    echo "ok: $name: the same points file and picture as the default run"
done
echo "PASS"
