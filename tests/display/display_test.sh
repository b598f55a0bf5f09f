#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Drives the real program on its own Xvfb server with synthesized X input, as
# a user would, and checks the points file it writes beside its executable.
#
#   display_test.sh MODE PROGRAM EXPECTED_POINTS [WORK_DIR]
#
# MODE is one of
#   bare    a bare X server, no window manager
#   wm      under a window manager (openbox)
#   scale2  under the window manager with QT_SCALE_FACTOR=2
#   dual15  under the window manager with QT_SCALE_FACTOR=1.5 on two
#           monitors side by side, the primary one on the right
#   dual    under the window manager on the same two monitors, neither
#           flagged primary: the first listed (the left one) is primary
#   small   under the window manager on a 640 x 480 screen, lower than the
#           window
#   icewm   under icewm on a 640 x 480 screen: icewm keeps a window inside
#           its work area, so it would push the title bar off the screen
#   icewm175 under icewm with QT_SCALE_FACTOR=1.75, the window taller than
#           the work area again
#   awesome, awesome2, wmaker, wmaker2
#           under awesome and Window Maker at scale factors 1 and 2: neither
#           takes a move-and-resize message, and Window Maker misreads the
#           window's gravity by a pixel
#   i3float, i3float2
#           under i3, which tiles the window, then made floating
#           (i3-msg floating enable), at scale factors 1 and 2
#   evilwm, evilwm2
#           under evilwm at scale factors 1 and 2: it takes a move-and-resize
#           message only from pagers, and borders a frame of the client's
#           size with an X border
#   cwm, cwm2
#           under cwm at scale factors 1 and 2: it publishes no extents and
#           borders the client itself with an X border
#   twm     under twm, which publishes no frame extents
#   twmcheck under twm announced as an EWMH manager (stub_wm, beside
#           EXPECTED_POINTS): the extents the program then waits for never
#           come, and it takes the frame from the window tree after all
#   late    under a manager (stub_wm) that publishes frame extents of none
#           as it maps the window and its frame's half a second later
#   shrink  under a manager (stub_wm) that keeps every window at most 500
#           pixels tall: the size the program asks for never comes, and a
#           start-up error box waits for the placement to end
#   norandr under the window manager with QT_SCALE_FACTOR=1.5 on a server
#           without RandR: the screen is the root window
# The first three run the whole session below; shrink checks the start-up
# box alone; the others check the window's outer size and place and a
# polygon drawn in it.
# PROGRAM is the built lumask2, EXPECTED_POINTS the helper that prints the
# points file for given corners. WORK_DIR (emptied first) receives the copy
# of the program, its points file, the logs and the final screenshot; without
# it a new temporary directory is used and kept. DISPLAY_TEST_WAIT sets how
# many seconds each expected file is waited for (default 60).
#
# Exit codes: 0 pass, 1 fail, 77 skipped (a tool is missing).
set -u
source "$(dirname -- "${BASH_SOURCE[0]}")/common.sh"

if (($# < 3)); then
    echo "usage: $0 bare|wm|scale2|dual15|dual|small|icewm|icewm175|awesome|awesome2|wmaker|wmaker2|i3float|i3float2|evilwm|evilwm2|cwm|cwm2|twm|twmcheck|late|shrink|norandr PROGRAM EXPECTED_POINTS [WORK_DIR]" >&2
    exit 1
fi
mode=$1
program=$2
helper=$3
work=${4:-}
screen=1280x1024 monitors=0 full=0 xvfb_options=()
case $mode in
    bare) wm= scale=1 full=1 ;;
    wm) wm=openbox scale=1 full=1 ;;
    scale2) wm=openbox scale=2 full=1 ;;
    dual15) wm=openbox scale=1.5 screen=2304x1024 monitors=1 ;;
    dual) wm=openbox scale=1 screen=2304x1024 monitors=2 ;;
    small) wm=openbox scale=1 screen=640x480 ;;
    icewm) wm=icewm scale=1 screen=640x480 ;;
    icewm175) wm=icewm scale=1.75 ;;
    awesome) wm=awesome scale=1 ;;
    awesome2) wm=awesome scale=2 ;;
    wmaker) wm=wmaker scale=1 ;;
    wmaker2) wm=wmaker scale=2 ;;
    i3float) wm=i3 scale=1 ;;
    i3float2) wm=i3 scale=2 ;;
    evilwm) wm=evilwm scale=1 ;;
    evilwm2) wm=evilwm scale=2 ;;
    # cwm keeps a window within the screen: at 2 the window fits one of
    # 1920 x 1200.
    cwm) wm=cwm scale=1 ;;
    cwm2) wm=cwm scale=2 screen=1920x1200 ;;
    twm | twmcheck) wm=twm scale=1 ;;
    late | shrink) wm= scale=1 ;;
    norandr) wm=openbox scale=1.5 xvfb_options=(-extension RANDR) ;;
    *) echo "unknown mode $mode" >&2; exit 1 ;;
esac
screen_w=${screen%x*} screen_h=${screen#*x}
# The scale in hundredths, and in whole device pixels.
scale100=$(awk -v s="$scale" 'BEGIN {print int(s * 100 + 0.5)}')
step=$((scale100 / 100))

need_tools Xvfb xdotool xwininfo xprop xev $wm
[[ $wm == i3 ]] && need_tools i3-msg
((monitors)) && need_tools xrandr

make_work_dir "$work"
points=$work/zzzLumask.txt
echo "mode $mode, work directory: $work"

xvfb_pid=
wm_pid=
stub_pid=
app_pid=
cover_pid=
passed=0

screenshot() {
    command -v import >/dev/null 2>&1 || return 0
    [[ -n ${DISPLAY:-} ]] || return 0
    if import -window root "$work/screenshot.png" 2>"$work/import.log"; then
        echo "screenshot: $work/screenshot.png"
    fi
}

cleanup() {
    [[ -n $app_pid ]] && screenshot
    stop "$cover_pid"
    stop "$app_pid"
    if ((!passed)) && [[ -s $work/app.log ]]; then
        echo "--- program output ---"
        show_log "$work/app.log"
    fi
    stop "$stub_pid"
    stop "$wm_pid"
    stop "$xvfb_pid"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

# --- the X server ------------------------------------------------------------
# -noreset: the monitors set below last beyond the client that set them.
start_xvfb "$screen" -nolisten tcp -noreset "${xvfb_options[@]}"
export DISPLAY=:$display_number
echo "Xvfb on $DISPLAY"

# The primary monitor's left, top, width and height.
if ((monitors)); then
    # A smaller monitor on the left: the primary one's top left is not the
    # screen's, and the toolkit keeps it in device pixels at any scale.
    # Or neither flagged primary: then the first that RandR lists counts,
    # the left one, as the toolkit takes it.
    flag='*'
    ((monitors == 2)) && flag=
    xrandr --setmonitor LEFT 1024/270x768/200+0+0 none &&
        xrandr --setmonitor "${flag}RIGHT" 1280/340x1024/270+1024+0 none || fail "cannot set up two monitors"
    if [[ -n $flag ]]; then primary=(1024 0 1280 1024); else primary=(0 0 1024 768); fi
else
    primary=(0 0 "$screen_w" "$screen_h")
fi

if [[ -n $wm ]]; then
    # A home of its own, so that no configuration of the user's counts and
    # the managers that write one on their first start (Window Maker) write
    # it here; i3 with an empty configuration asks nothing at its start,
    # and puts its socket in the runtime directory (else in a new folder of
    # /tmp that outlives it).
    mkdir -p -- "$work/home" "$work/run"
    chmod 700 -- "$work/run"
    wm_env=(env HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_RUNTIME_DIR="$work/run")
    case $wm in
        openbox) "${wm_env[@]}" "$wm" --sm-disable >"$work/wm.log" 2>&1 & ;;
        # Its title font is a core X font of the server's own.
        evilwm) "${wm_env[@]}" "$wm" -fn fixed >"$work/wm.log" 2>&1 & ;;
        i3) : >"$work/i3.config"
            "${wm_env[@]}" "$wm" -c "$work/i3.config" >"$work/wm.log" 2>&1 & ;;
        *) "${wm_env[@]}" "$wm" >"$work/wm.log" 2>&1 & ;;
    esac
    wm_pid=$!
    # A window manager announces itself with a check window on the root,
    # icewm once it knows its work area too; twm announces nothing of the
    # kind but sets its colour priorities on the root at start.
    wm_ready() {
        case $wm in
            twm) xprop -root _MIT_PRIORITY_COLORS 2>/dev/null | grep -q CARDINAL ;;
            *) xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' &&
                { [[ $wm != icewm ]] || xprop -root _NET_WORKAREA 2>/dev/null | grep -q CARDINAL; } ;;
        esac
    }
    wait_until 60 wm_ready || { show_log "$work/wm.log"; fail "$wm did not start"; }
    echo "$wm is managing the screen"
fi
if [[ $mode == twmcheck || $mode == late || $mode == shrink ]]; then
    stub=()
    [[ $mode == shrink ]] && stub=(shrink 500)
    [[ $mode == late ]] && stub=(late)
    "$(dirname -- "$helper")/stub_wm" "${stub[@]}" >"$work/stub_wm.log" 2>&1 &
    stub_pid=$!
    wait_until 60 sh -c "xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'" ||
        { show_log "$work/stub_wm.log"; fail "stub_wm did not announce a manager"; }
    echo "stub_wm ${stub[*]} is announced as an EWMH manager"
fi

# --- expected points files ------------------------------------------------
expect() {  # NAME X0 Y0 X1 Y1 ...: the file for those corners at 3 passes
    local name=$1
    shift
    "$helper" 3 "$@" >"$work/$name" || fail "$helper could not compute $name"
}
snap() { echo $(($1 / 10 * 10)); }  # the grid: toward zero, multiples of 10

expect start.txt 100 150 500 150 500 450 100 450

# --- the program, from its own directory ----------------------------------
start_program() {  # DIR: runs the program copied into DIR; sets app_pid
    cp -- "$program" "$1/lumask2" || fail "cannot copy $program"
    make_runtime_dir
    (cd "$1" && exec env -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=$scale \
        XDG_RUNTIME_DIR="$work/runtime" ./lumask2) >>"$work/app.log" 2>&1 &
    app_pid=$!
}

# Waits until the points file holds exactly the bytes of $work/$1.
wait_for_points() {
    local want=$work/$1 what=$2 deadline=$((SECONDS + ${DISPLAY_TEST_WAIT:-60}))
    while ! cmp -s "$want" "$points"; do
        kill -0 "$app_pid" 2>/dev/null || fail "the program exited while waiting for $what"
        if ((SECONDS >= deadline)); then
            echo "FAIL: $what: the points file did not become the expected one within ${DISPLAY_TEST_WAIT:-60} s"
            echo "--- expected ($want), ^M is CR ---"
            show_log "$want" -v
            echo "--- actual ($points) ---"
            if [[ -e $points ]]; then show_log "$points" -v; else echo "(no file)"; fi
            echo "---"
            cmp "$want" "$points"
            exit 1
        fi
        sleep 0.05
    done
    echo "ok: $what"
}

# Waits until the paints under way are over: the points file (or its
# absence) the same for a whole second, within 60 s. A busy machine only
# makes this wait longer.
points_settled() {
    local deadline=$((SECONDS + 60)) was now
    was=$(stat -c '%i %.9Y %s' -- "$points" 2>/dev/null)
    while :; do
        sleep 1
        now=$(stat -c '%i %.9Y %s' -- "$points" 2>/dev/null)
        [[ $now == "$was" ]] && return 0
        ((SECONDS < deadline)) || fail "the program went on painting for 60 s"
        was=$now
    done
}

# The X server's own answers about a window: its place and size, border
# included (xwininfo's upper left is the border's), or its inside alone;
# and the extents of the frame around the inside: those the window manager
# publishes, else those of the frame window it reparented the window into
# or the X border it gave the window itself (cwm), else 0 0 0 0.
client_geometry() {  # WINDOW: prints X Y W H
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4}
                             /Width:/ {w = $2} /Height:/ {h = $2} /Border width:/ {b = $3}
                             END {print x, y, w + 2 * b, h + 2 * b}'
}
inside_geometry() {  # WINDOW: prints X Y W H
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4}
                             /Width:/ {w = $2} /Height:/ {h = $2} /Border width:/ {b = $3}
                             END {print x + b, y + b, w, h}'
}
parent() { xwininfo -children -id "$1" | awk '/Parent window id:/ {print $4}'; }
frame_extents() {  # WINDOW: prints LEFT RIGHT TOP BOTTOM
    local e top=$1 root up
    e=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ,)
    if [[ -n $e ]]; then
        echo "$e"
        return
    fi
    root=$(xwininfo -root | awk '/Window id:/ {print $4}')
    while up=$(parent "$top") && [[ -n $up && $up != "$root" && $up != 0x0 ]]; do top=$up; done
    local fx fy fw fh x y w h
    read -r fx fy fw fh < <(client_geometry "$top")
    read -r x y w h < <(inside_geometry "$1")
    echo $((x - fx)) $((fx + fw - x - w)) $((y - fy)) $((fy + fh - y - h))
}
# The visible top-level windows titled Lumask2 besides the main window: the
# error boxes, which carry the application title.
boxes() { windows_named Lumask2 | grep -vx "$wid"; }
no_box() { [[ -z $(boxes) ]]; }
has_box() { [[ -n $(boxes) ]]; }
two_windows() { (($(windows_named Lumask2 | wc -l) >= 2)); }  # the main window and a box

# SIGTERM quits the program as closing its window does: exit code 0, which
# under the sanitizers also means that they reported nothing (a leak).
quits_cleanly() {
    screenshot
    kill -TERM "$app_pid"
    # Until it has exited (a zombie, not yet waited for); one that does not
    # quit is killed after a while, and fails.
    local deadline=$((SECONDS + 60)) code
    while [[ -r /proc/$app_pid/stat && $(awk '{print $3}' "/proc/$app_pid/stat" 2>/dev/null) != Z ]]; do
        ((SECONDS < deadline)) || break
        sleep 0.05
    done
    kill -KILL "$app_pid" 2>/dev/null
    wait "$app_pid"
    code=$?
    app_pid=
    ((code != 137)) || fail "the program did not quit within 60 s of SIGTERM"
    ((code == 0)) || fail "the program exited with $code on SIGTERM"
    echo "ok: SIGTERM quit the program with exit code 0"
}

# --- a manager that shrinks the window: the placement ends all the same ---
# The size the program asks for never comes, so its placement ends after its
# wait; an error box of the start-up shows only then, and it must.
if [[ $mode == shrink ]]; then
    mkdir -- "$points"
    start_program "$work"
    window_named Lumask2 >/dev/null || fail "no visible window named Lumask2 within 60 s"
    wait_until 60 two_windows || fail "no error box at the start: the placement did not end"
    tallest=0
    for w in $(windows_named Lumask2); do
        read -r _ _ _ h < <(client_geometry "$w")
        ((h > tallest)) && tallest=$h
    done
    ((tallest == 500)) || fail "the main window is $tallest pixels tall, not the 500 the manager gives it"
    echo "ok: the start-up box shows though the manager gave the window a size of its own"
    quits_cleanly
    passed=1
    echo "PASS"
    exit 0
fi

start_program "$work"
wid=$(window_named Lumask2)
[[ -n $wid ]] || fail "no visible window named Lumask2 within 60 s"
# The first paint writes the start-up curve.
wait_for_points start.txt "start-up curve"
if [[ $mode == late ]]; then
    wait_until 60 sh -c "xprop -id $wid _NET_FRAME_EXTENTS | grep -q '= 4, 4, 30, 4'" ||
        fail "stub_wm did not publish its frame's extents"
fi
if [[ $wm == i3 ]]; then
    # Tiled, the window takes the size i3 gives it; floating, the outer size.
    i3-msg "[id=$wid] floating enable" >"$work/i3-msg.log" 2>&1 || fail "i3-msg: $(show_log "$work/i3-msg.log")"
fi

# --- the window's outer size and place, in the screen's own pixels --------
# Outer 596 x 575 (times the scale, rounded), centred on the primary
# monitor, each offset raised to 0: to the device pixel, whatever the frame.
device() { echo $((($1 * scale100 + 50) / 100)); }
outer_w=$(device 596) outer_h=$(device 575)
read -r px py pw ph <<<"${primary[*]}"
offset_x=$(((pw - outer_w) / 2)) offset_y=$(((ph - outer_h) / 2))
want_x=$((px + (offset_x > 0 ? offset_x : 0))) want_y=$((py + (offset_y > 0 ? offset_y : 0)))
if [[ $wm == icewm ]]; then
    # Taller than the work area, icewm would move the window up until its
    # client fits, title bar and all: it gets the work area's height instead.
    read -r wx wy ww wh < <(xprop -root _NET_WORKAREA | sed -n 's/.*= *//p' | tr -d , | cut -d' ' -f1-4)
    if ((outer_h > wh)); then outer_h=$wh want_y=$wy; fi
fi
placed() {
    read -r cx cy cw ch < <(inside_geometry "$wid")
    read -r el er et eb < <(frame_extents "$wid")
    local want_cw=$((outer_w - el - er)) want_ch=$((outer_h - et - eb))
    [[ $((cx - el)) == "$want_x" && $((cy - et)) == "$want_y" && $cw == "$want_cw" && $ch == "$want_ch" ]]
}
if ! wait_until 60 placed; then
    fail "client ${cw}x$ch at ($cx, $cy) with frame extents $el $er $et $eb: outer $((cw + el + er))x$((ch + et + eb)) at ($((cx - el)), $((cy - et))), wanted ${outer_w}x$outer_h at ($want_x, $want_y)"
fi
if [[ -n $wm || $mode == late ]]; then
    ((et > 0)) || fail "no frame: the window manager reports extents $el $er $et $eb"
    ((cy - et >= 0)) || fail "the title bar is above the screen: frame top $((cy - et))"
fi
echo "ok: outer $((cw + el + er))x$((ch + et + eb)) at ($((cx - el)), $((cy - et))), client ${cw}x$ch at ($cx, $cy)"

# Pointer actions in client coordinates of the window, in its own pixels; at
# a scale above 1 on the last device pixel of that pixel, where rounding in
# place of flooring would land in the next one.
dev() { echo $(((($1 + 1) * scale100 + 99) / 100 - 1)); }
move() { xdotool mousemove --sync $((cx + $(dev "$1"))) $((cy + $(dev "$2"))) || fail "mousemove $1 $2"; }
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
free_surface() { click 3 300 120; }  # between the controls and the drawing area

# --- new-polygon mode: four corners off the grid --------------------------
# At a scale above 1 each lies on the last pixel of its grid cell.
if ((scale100 > 100)); then raw=(159 209 409 189 439 399 189 409); else raw=(152 203 407 188 433 391 187 402); fi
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
if ((!full)); then
    quits_cleanly
    passed=1
    echo "PASS"
    exit 0
fi

# Idle now: a left click must not add a fifth corner (the next check shows it).
click 1 273 317

# --- edit mode: drag corner 2 by hovering onto it first -------------------
e_button
moved=("${snapped[@]}")
moved[4]=$(snap 466) moved[5]=$(snap 428)
expect moved.txt "${moved[@]}"
drag "${snapped[4]}" "${snapped[5]}"  445 402  455 413  466 428
wait_for_points moved.txt "corner 2 dragged in edit mode, snapped"
free_surface

# Idle again: dragging corner 0 must not move it. Edit mode comes back with
# the next e click, which would instead end it had the right click not.
drag "${snapped[0]}" "${snapped[1]}"  140 190  123 177
e_button
moved[2]=$(snap 373) moved[3]=$(snap 236)
expect moved2.txt "${moved[@]}"
drag "${snapped[2]}" "${snapped[3]}"  390 210  373 236
wait_for_points moved2.txt "corner 1 dragged in a second edit mode, corner 0 untouched while idle"
free_surface

# --- uncovering runs the whole paint, the points file included ------------
# A window over part of the drawing area goes away; nothing else happens, and
# the pointer stays off both windows. The paints the pointer's last moves
# started are over first; then none may come in the second the window
# stays covered.
xdotool mousemove --sync 2 2
xev -geometry 200x150+$((cx + $(dev 250)))+$((cy + $(dev 250))) -name cover >/dev/null 2>&1 &
cover_pid=$!
window_named cover >/dev/null || fail "the covering window did not appear"
points_settled
rm -f -- "$points"
sleep 1
[[ ! -e $points ]] || fail "the points file came back while the window was covered, before it was uncovered"
stop "$cover_pid"
cover_pid=
wait_for_points moved2.txt "the points file rewritten when the covering window went away"

if [[ -n $wm ]]; then
    # --- minimised, no paint runs; restored, the whole paint runs ---------
    # Once the paints of the uncovering are over, none in a second.
    points_settled
    rm -f -- "$points"
    xdotool windowminimize --sync "$wid" || fail "cannot minimise the window"
    sleep 1
    [[ ! -e $points ]] || fail "a paint ran while the window was minimised"
    xdotool windowactivate --sync "$wid" || fail "cannot restore the window"
    wait_for_points moved2.txt "the points file rewritten when the window was restored"
fi

# --- a failing save while a new polygon is drawn: one report --------------
# A directory in the file's place. The first polygon's second corner fails the
# save and the box says so; the same failure is not reported again, neither
# at the next corner nor at the second corner of the next polygon, and the
# clicks go on working. The paints under way are over first, so that none
# of them meets the directory.
points_settled
rm -f -- "$points"
mkdir -- "$points" || fail "cannot put a directory in the points file's place"
n_button
click 1 203 253
click 1 303 253
wait_until 60 has_box || fail "no error box for the failing save"
box=$(boxes)
[[ $(wc -l <<<"$box") == 1 ]] || fail "more than one error box: $box"
read -r bx by bw bh < <(client_geometry "$box")
xdotool mousemove --sync $((bx + bw / 2)) $((by + bh / 2))
xdotool key Return  # OK
wait_until 60 no_box || fail "the error box did not close"
click 1 303 353
free_surface
n_button
click 1 213 263
click 1 313 263
click 1 313 363
free_surface
sleep 1
no_box || fail "the same failing save was reported again during the next polygon"
echo "ok: one report for the failing save across two polygons"
rmdir -- "$points"
n_button
click 1 213 263
click 1 313 263
click 1 313 363
free_surface
expect last.txt 210 260 310 260 310 360
wait_for_points last.txt "saving again once the directory is gone"

if [[ -n $wm ]]; then
    # --- the start-up box stands over the main window ---------------------
    stop "$app_pid"
    app_pid=
    second=$work/second
    mkdir -p -- "$second/zzzLumask.txt"
    start_program "$second"
    wid=$(window_named Lumask2)
    wait_until 60 two_windows || fail "no error box at the start of a program whose points file cannot be written"
    mapfile -t wins < <(windows_named Lumask2)
    main= box=
    for w in "${wins[@]}"; do  # the box is transient for the main window
        if xprop -id "$w" WM_TRANSIENT_FOR | grep -q 'window id'; then
            box=$(client_geometry "$w")
        else
            main=$(client_geometry "$w")
        fi
    done
    [[ -n $main && -n $box ]] || fail "cannot tell the main window from the box: ${wins[*]}: main ($main) box ($box)"
    read -r mx my mw mh <<<"$main"
    read -r bx by bw bh <<<"$box"
    dx=$((bx + bw / 2 - (mx + mw / 2))) dy=$((by + bh / 2 - (my + mh / 2)))
    ((dx * dx + dy * dy <= 40 * 40 * step * step)) ||
        fail "the start-up box at ($bx, $by) ${bw}x$bh is not centred over the main window at ($mx, $my) ${mw}x$mh"
    echo "ok: the start-up box is centred over the main window (off by $dx, $dy)"
fi

quits_cleanly
passed=1
echo "PASS"
