#!/usr/bin/env bash
# Drives the real program on its own Xvfb server with synthesized X input, as
# a user would, and checks the points file it writes beside its executable.
#
#   display_test.sh PROGRAM EXPECTED_POINTS [WORK_DIR]
#
# PROGRAM is the built lumask2, EXPECTED_POINTS the helper that prints the
# points file for given corners. WORK_DIR (emptied first) receives the copy
# of the program, its points file, the logs and the final screenshot; without
# it a new temporary directory is used and kept. DISPLAY_TEST_WAIT sets how
# many seconds each expected file is waited for (default 60).
#
# Exit codes: 0 pass, 1 fail, 77 skipped (no Xvfb or xdotool).
set -u

if (($# < 2)); then
    echo "usage: $0 PROGRAM EXPECTED_POINTS [WORK_DIR]" >&2
    exit 1
fi
program=$1
helper=$2
work=${3:-}

for tool in Xvfb xdotool; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIP: $tool is not installed (scripts/deps.sh installs xvfb and xdotool)"
        exit 77
    fi
done

# Only a directory this script made itself is ever emptied.
marker=.display_test_work
if [[ -n $work ]]; then
    if [[ -e $work && ! -e $work/$marker && -n $(ls -A -- "$work" 2>/dev/null) ]]; then
        echo "FAIL: $work exists and was not made by this test; not touching it"
        exit 1
    fi
    rm -rf -- "$work"
    mkdir -p -- "$work" || exit 1
else
    work=$(mktemp -d "${TMPDIR:-/tmp}/display_test.XXXXXX") || exit 1
fi
work=$(cd -- "$work" && pwd)
touch "$work/$marker"
points=$work/zzzLumask.txt
echo "work directory: $work"

xvfb_pid=
app_pid=
passed=0

screenshot() {
    command -v import >/dev/null 2>&1 || return 0
    [[ -n ${DISPLAY:-} ]] || return 0
    if import -window root "$work/screenshot.png" 2>"$work/import.log"; then
        echo "screenshot: $work/screenshot.png"
    fi
}

cleanup() {
    if [[ -n $app_pid ]]; then
        screenshot
        kill "$app_pid" 2>/dev/null
        wait "$app_pid" 2>/dev/null
    fi
    if ((!passed)) && [[ -s $work/app.log ]]; then
        echo "--- program output ---"
        cat "$work/app.log"
    fi
    if [[ -n $xvfb_pid ]]; then
        kill "$xvfb_pid" 2>/dev/null
        wait "$xvfb_pid" 2>/dev/null
    fi
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

fail() {
    echo "FAIL: $*"
    exit 1
}

# --- the X server: Xvfb picks a free display number and reports it ---------
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset \
    3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for ((i = 0; i < 600; i++)); do
    [[ $(cat "$work/display" 2>/dev/null) == *[0-9]* ]] && break
    kill -0 "$xvfb_pid" 2>/dev/null || { cat "$work/xvfb.log"; fail "Xvfb did not start"; }
    sleep 0.1
done
display_number=$(tr -dc 0-9 <"$work/display")
[[ -n $display_number ]] || fail "Xvfb reported no display number within 60 s"
export DISPLAY=:$display_number
echo "Xvfb on $DISPLAY"

# --- expected points files ------------------------------------------------
expect() {  # NAME X0 Y0 X1 Y1 ...: the file for those corners at 3 passes
    local name=$1
    shift
    "$helper" 3 "$@" >"$work/$name" || fail "$helper could not compute $name"
}
snap() { echo $(($1 / 10 * 10)); }  # the grid: toward zero, multiples of 10

expect start.txt 100 150 500 150 500 450 100 450

# --- the program, from its own directory ----------------------------------
cp -- "$program" "$work/lumask2" || fail "cannot copy $program"
mkdir -m 700 "$work/runtime"
(cd "$work" && exec env -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work/runtime" ./lumask2) >"$work/app.log" 2>&1 &
app_pid=$!

# Waits until the points file holds exactly the bytes of $work/$1.
wait_for_points() {
    local want=$work/$1 what=$2 deadline=$((SECONDS + ${DISPLAY_TEST_WAIT:-60}))
    while ! cmp -s "$want" "$points"; do
        kill -0 "$app_pid" 2>/dev/null || fail "the program exited while waiting for $what"
        if ((SECONDS >= deadline)); then
            echo "FAIL: $what: the points file did not become the expected one within ${DISPLAY_TEST_WAIT:-60} s"
            echo "--- expected ($want), ^M is CR ---"
            cat -v "$want"
            echo "--- actual ($points) ---"
            if [[ -e $points ]]; then cat -v "$points"; else echo "(no file)"; fi
            echo "---"
            cmp "$want" "$points"
            exit 1
        fi
        sleep 0.05
    done
    echo "ok: $what"
}

wid=$(timeout 60 xdotool search --sync --onlyvisible --name '^Lumask2$' | head -n 1)
[[ -n $wid ]] || fail "no visible window named Lumask2 within 60 s"
# The first paint writes the start-up curve; after it the window has also
# been placed, so its position is final.
wait_for_points start.txt "start-up curve"

eval "$(xdotool getwindowgeometry --shell "$wid")"
wx=$X wy=$Y
echo "window $wid at ($wx, $wy), ${WIDTH}x$HEIGHT"
[[ $WIDTH == 596 && $HEIGHT == 575 ]] || fail "window is ${WIDTH}x$HEIGHT, not 596x575"

# Pointer actions in client coordinates.
move() { xdotool mousemove --sync $((wx + $1)) $((wy + $2)) || fail "mousemove $1 $2"; }
click() { move "$2" "$3"; xdotool click "$1" || fail "click $1 at $2 $3"; }
drag() {  # X0 Y0 X1 Y1 ...: hover at the first point, left button down, move through the rest
    move "$1" "$2"
    shift 2
    xdotool mousedown 1 || fail "mousedown"
    while (($# >= 2)); do
        move "$1" "$2"
        shift 2
    done
    xdotool mouseup 1 || fail "mouseup"
}
n_button() { click 1 $((95 + 11)) $((80 + 11)); }
e_button() { click 1 $((125 + 11)) $((80 + 11)); }
free_surface() { click 3 300 520; }  # below the drawing area, on no control

# --- new-polygon mode: four corners off the grid --------------------------
raw=(152 203 407 188 433 391 187 402)
snapped=()
for v in "${raw[@]}"; do snapped+=("$(snap "$v")"); done
expect polygon.txt "${snapped[@]}"

n_button
for ((i = 0; i < ${#raw[@]}; i += 2)); do
    move 300 300  # the guide follows the pointer between corners
    click 1 "${raw[i]}" "${raw[i + 1]}"
done
free_surface
wait_for_points polygon.txt "four corners drawn in new-polygon mode, snapped"

# Idle now: a left click must not add a fifth corner (the next check shows it).
click 1 273 317

# --- edit mode: drag corner 2 by hovering onto it first -------------------
e_button
moved=("${snapped[@]}")
moved[4]=$(snap 466) moved[5]=$(snap 428)
expect moved.txt "${moved[@]}"
drag 436 394  445 402  455 413  466 428
wait_for_points moved.txt "corner 2 dragged in edit mode, snapped"
free_surface

# Idle again: dragging corner 0 must not move it. Edit mode comes back with
# the next e click, which would instead end it had the right click not.
drag 152 204  140 190  123 177
e_button
moved[2]=$(snap 373) moved[3]=$(snap 236)
expect moved2.txt "${moved[@]}"
drag 404 184  390 210  373 236
wait_for_points moved2.txt "corner 1 dragged in a second edit mode, corner 0 untouched while idle"
free_surface

passed=1
echo "PASS"
