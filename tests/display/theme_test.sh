#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The window keeps its own look whatever the desktop says: the same pixels,
# grabbed from the X server, as without the desktop's setting.
#
#   theme_test.sh theme|dpi PROGRAM GRAB_WINDOW THEME_PLUGIN_DIR [WORK_DIR]
#
# theme: under a platform theme that sets another font and a dark colour
# scheme (qt6ct, configured in a directory of the test's own). dpi: with a
# font resolution below 96 in the X resources (Xft.dpi 75, Enlightenment's
# default), and one above it, which scales the whole window as the scale
# factor does (Xft.dpi 192 against QT_SCALE_FACTOR=2).
# THEME_PLUGIN_DIR is the toolkit's platformthemes directory, where qt6ct
# installs its plugin. Exit codes: 0 pass, 1 fail, 77 skipped (qt6ct or a
# tool is missing).
set -u
source "$(dirname -- "${BASH_SOURCE[0]}")/common.sh"

if (($# < 4)); then
    echo "usage: $0 theme|dpi PROGRAM GRAB_WINDOW THEME_PLUGIN_DIR [WORK_DIR]" >&2
    exit 1
fi
mode=$1 program=$2 grab=$3 plugins=$4
need_tools Xvfb xdotool
case $mode in
    theme)
        if [[ ! -e $plugins/libqt6ct.so ]]; then
            echo "SKIP: qt6ct is not installed (no $plugins/libqt6ct.so; scripts/deps.sh installs it)"
            exit 77
        fi ;;
    dpi) need_tools xrdb ;;
    *) echo "unknown mode $mode" >&2; exit 1 ;;
esac

make_work_dir "${5:-}"
echo "work directory: $work"
# Room for the window at scale 2.
serve_display 2560x1600

# A larger bold serif, and a dark colour scheme.
write_theme() {
    mkdir -p "$work/config/qt6ct" || fail "cannot make $work/config/qt6ct"
    cat >"$work/config/qt6ct/qt6ct.conf" <<CONF
[Appearance]
color_scheme_path=$work/config/qt6ct/dark.conf
custom_palette=true
style=Fusion

[Fonts]
fixed="DejaVu Sans Mono,14,-1,5,400,0,0,0,0,0,0,0,0,0,0,1"
general="DejaVu Serif,14,-1,5,700,0,0,0,0,0,0,0,0,0,0,1"
CONF
    cat >"$work/config/qt6ct/dark.conf" <<CONF
[ColorScheme]
active_colors=#ffffffff, #ff303030, #ff505050, #ff404040, #ff101010, #ff202020, #ffffffff, #ffffffff, #ffffffff, #ff181818, #ff282828, #ff000000, #ff2060c0, #ffffffff, #ff80a0ff, #ffc080ff, #ff202020, #ffffffff, #ff303030, #ffffffff, #80ffffff, #ff2060c0
disabled_colors=#ff808080, #ff303030, #ff505050, #ff404040, #ff101010, #ff202020, #ff808080, #ffffffff, #ff808080, #ff181818, #ff282828, #ff000000, #ff303030, #ff808080, #ff80a0ff, #ffc080ff, #ff202020, #ffffffff, #ff303030, #ffffffff, #80ffffff, #ff303030
inactive_colors=#ffffffff, #ff303030, #ff505050, #ff404040, #ff101010, #ff202020, #ffffffff, #ffffffff, #ffffffff, #ff181818, #ff282828, #ff000000, #ff2060c0, #ffffffff, #ff80a0ff, #ffc080ff, #ff202020, #ffffffff, #ff303030, #ffffffff, #80ffffff, #ff2060c0
CONF
}

# Runs the program once with the environment given, the window alone on the
# screen, and grabs its picture to $work/NAME.ppm once the first paints are
# over.
run() {  # NAME VAR=VALUE...
    local name=$1 dir=$work/$1
    shift
    mkdir -p "$dir" && cp -- "$program" "$dir/lumask2" || fail "cannot copy $program"
    make_runtime_dir
    (cd "$dir" && exec env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORMTHEME QT_QPA_PLATFORM=xcb \
        XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/config" "$@" ./lumask2) >"$dir/app.log" 2>&1 &
    app_pid=$!
    local wid
    wid=$(window_named Lumask2)
    [[ -n $wid ]] || { show_log "$dir/app.log"; fail "$name: no visible window named Lumask2 within 60 s"; }
    wait_until 60 test -s "$dir/zzzLumask.txt" || fail "$name: no points file at start"
    grab_settled "$grab" "$wid" "$work/$name.ppm"
    stop "$app_pid"
    app_pid=
}

# The font resolution in the X resources, where the toolkit reads it at
# start; none for the default, 96.
font_resolution() {  # [DPI]
    if [[ -n ${1:-} ]]; then
        printf 'Xft.dpi:\t%s\n' "$1" | xrdb -nocpp -merge
    else
        xrdb -nocpp -load /dev/null
    fi || fail "xrdb could not set the font resolution ${1:-}"
}

if [[ $mode == theme ]]; then
    write_theme
    run plain
    # The theme's plugin is loaded: the toolkit's plugin log names it.
    run themed QT_QPA_PLATFORMTHEME=qt6ct QT_DEBUG_PLUGINS=1
    grep -q 'libqt6ct.so' "$work/themed/app.log" || fail "qt6ct was not loaded: $(tail -n 5 "$work/themed/app.log")"
    cmp -s "$work/plain.ppm" "$work/themed.ppm" ||
        fail "under qt6ct the window shows other pixels: $work/themed.ppm, without it $work/plain.ppm"
    echo "ok: under qt6ct with another font and a dark scheme the window shows the same pixels"
else
    run plain
    font_resolution 75
    run dpi75
    cmp -s "$work/plain.ppm" "$work/dpi75.ppm" ||
        fail "at Xft.dpi 75 the window shows other pixels: $work/dpi75.ppm, at 96 $work/plain.ppm"
    echo "ok: at Xft.dpi 75 the window shows the same pixels as at 96"
    font_resolution
    run scale2 QT_SCALE_FACTOR=2
    font_resolution 192
    run dpi192
    cmp -s "$work/scale2.ppm" "$work/dpi192.ppm" ||
        fail "at Xft.dpi 192 the window shows other pixels than at scale 2: $work/dpi192.ppm, $work/scale2.ppm"
    cmp -s "$work/plain.ppm" "$work/dpi192.ppm" && fail "at Xft.dpi 192 the window is not scaled"
    echo "ok: at Xft.dpi 192 the window shows the pixels of scale factor 2"
fi
echo "PASS"
