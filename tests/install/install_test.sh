#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The install as a user gets it, in a prefix of its own:
#
#   install_test.sh STEP BUILD_DIR PREFIX VERSION APP_ID [EXPECTED_POINTS]
#
# STEP is one of
#   install   cmake --install BUILD_DIR into PREFIX (emptied first); the files
#             a desktop looks for are there, each picture of the icon at the
#             size its directory names
#   data      the desktop entry and the metainfo pass their validators and the
#             man pages render without a warning, each where its tool exists
#   fields    the desktop entry's and the metainfo's fields say what this
#             program needs, whatever their validators accept
#   options   the installed lumask2's --version, --help and refusals, without
#             a display
#   run       the desktop entry launched as a menu launches it (gio), on an
#             X server of its own, outside a session: the installed program
#             writes the start-up curve's points file beside itself
#             (EXPECTED_POINTS prints it), says nothing, and its window has
#             the entry's StartupWMClass
#
# CMAKE names the cmake to install with (default: cmake on PATH).
# Exit codes: 0 pass, 1 fail, 77 skipped (a tool is missing).
set -u
source "$(dirname -- "${BASH_SOURCE[0]}")/../display/common.sh"

if (($# < 5)); then
    echo "usage: $0 install|data|fields|options|run BUILD_DIR PREFIX VERSION APP_ID [EXPECTED_POINTS]" >&2
    exit 1
fi
step=$1 build=$2 prefix=$3 version=$4 id=$5 helper=${6:-}
desktop=$prefix/share/applications/$id.desktop
metainfo=$prefix/share/metainfo/$id.metainfo.xml
man_pages=("$prefix/share/man/man1/lumask2.1" "$prefix/share/man/man1/lumask-smooth.1")


# The width and height a PNG file's header gives, as "W H".
png_size() {
    local bytes
    bytes=$(od -An -tu1 -j16 -N8 -- "$1" 2>/dev/null) || return 1
    read -r w3 w2 w1 w0 h3 h2 h1 h0 <<<"$bytes"
    echo $(((w3 << 24) | (w2 << 16) | (w1 << 8) | w0)) $(((h3 << 24) | (h2 << 16) | (h1 << 8) | h0))
}

# A key's value in the desktop entry's main group, as a desktop reads it;
# nothing where the key is absent.
entry_value() {  # KEY
    awk -v key="$1" '/^\[/ { main = ($0 == "[Desktop Entry]") }
        main && index($0, key "=") == 1 { print substr($0, length(key) + 2); exit }' "$desktop"
}

install_step() {
    make_own_dir "$prefix" .install_test
    "${CMAKE:-cmake}" --install "$build" --prefix "$prefix" >"$prefix/.install.log" 2>&1 ||
        { cat "$prefix/.install.log"; fail "cmake --install failed"; }

    local f
    for f in bin/lumask2 bin/lumask-smooth; do
        [[ -x $prefix/$f ]] || fail "no executable $f"
    done
    for f in "$desktop" "$metainfo" "${man_pages[@]}" "$prefix/share/icons/hicolor/scalable/apps/$id.svg"; do
        [[ -s $f ]] || fail "no ${f#"$prefix"/}"
    done
    grep -q '<svg' "$prefix/share/icons/hicolor/scalable/apps/$id.svg" || fail "the scalable icon is no SVG"

    local pictures=0 dir size
    for f in "$prefix"/share/icons/hicolor/*x*/apps/"$id".png; do
        [[ -e $f ]] || break
        dir=${f%/apps/*}
        dir=${dir##*/}
        size=$(png_size "$f") || fail "cannot read ${f#"$prefix"/}"
        [[ $size == "${dir%x*} ${dir#*x}" ]] || fail "${f#"$prefix"/} is $size, not $dir"
        pictures=$((pictures + 1))
    done
    for size in 16x16 32x32 48x48 256x256; do
        [[ -e $prefix/share/icons/hicolor/$size/apps/$id.png ]] || fail "no $size picture of the icon"
    done
    grep -qx "Icon=$id" "$desktop" || fail "the desktop entry does not name the icon $id"
    echo "ok: installed into $prefix with $pictures pictures of the icon"
}

data_step() {
    local checked=0 out
    if have desktop-file-validate; then
        out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $out"
        [[ -z $out ]] || fail "desktop-file-validate: $out"
        echo "ok: desktop-file-validate"
        checked=$((checked + 1))
    fi
    if have appstreamcli; then
        out=$(appstreamcli validate --no-net --pedantic "$metainfo" 2>&1) || fail "appstreamcli: $out"
        echo "ok: appstreamcli validate --no-net --pedantic"
        checked=$((checked + 1))
    fi
    if have man; then
        local page text long
        for page in "${man_pages[@]}"; do
            # man renders at the terminal's width: 80 columns, every groff warning on.
            text=$prefix/.$(basename "$page").txt
            out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >"$text") ||
                fail "man -l $(basename "$page"): $out"
            [[ -z $out ]] || fail "man -l $(basename "$page") warns: $out"
            grep -q '^NAME' "$text" && grep -q '^EXIT STATUS' "$text" ||
                fail "$(basename "$page") lacks its sections: $(head -c 400 "$text")"
            long=$(awk 'length($0) > 80' "$text")
            [[ -z $long ]] || fail "$(basename "$page") runs past 80 columns: $long"
        done
        echo "ok: man -l on ${#man_pages[@]} pages"
        checked=$((checked + 1))
    fi
    ((checked > 0)) || skip "none of desktop-file-validate, appstreamcli and man is installed"
}

fields_step() {
    # What each field must say for this program: a window of its own, with
    # no terminal opened beside it; in the menu's graphics section; the icon
    # it installs; its windows grouped under the class the window sets
    # (the run step compares it with the window's).
    local row key want got
    for row in Type=Application Terminal=false "Categories=Graphics;2DGraphics;" "Icon=$id" \
        StartupWMClass=lumask2 NoDisplay= Hidden= DBusActivatable=; do
        key=${row%%=*} want=${row#*=}
        got=$(entry_value "$key")
        [[ $got == "$want" ]] || fail "the desktop entry's $key is \"$got\", not \"$want\""
    done
    # The window opens no file it is given: a field code would hand it one.
    got=$(entry_value Exec)
    [[ $got != *%[fFuUdDnNickvm]* ]] || fail "the desktop entry's Exec has a field code: $got"
    echo "ok: the desktop entry's fields"

    have python3 || skip "no python3 to read the metainfo"
    got=$(python3 - "$metainfo" <<'PY'
import sys
import xml.etree.ElementTree as ET
c = ET.parse(sys.argv[1]).getroot()
print(c.get("type"))
print(c.findtext("id"))
print(" ".join(f"{l.get('type')}:{l.text}" for l in c.findall("launchable")))
print(" ".join(b.text for b in c.findall("provides/binary")))
print(c.find("releases/release").get("version"))
PY
) || fail "cannot read the metainfo"
    want="desktop-application
$id
desktop-id:$(basename "$desktop")
lumask2 lumask-smooth
$version"
    [[ $got == "$want" ]] || fail "the metainfo's type, id, launchable, binaries and newest release differ:
$(diff <(echo "$want") <(echo "$got"))"
    local binary
    for binary in lumask2 lumask-smooth; do
        [[ -x $prefix/bin/$binary ]] || fail "the metainfo provides $binary, which is not installed"
    done
    echo "ok: the metainfo launches the installed entry, provides the installed programs, names $version"
}

# Runs the installed lumask2 with ARGS and no display; sets out, err, code.
without_display() {
    local dir
    dir=$(mktemp -d) || fail "no temporary directory"
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/lumask2" "$@" >"$dir/out" 2>"$dir/err" </dev/null
    code=$?
    out=$(cat "$dir/out") err=$(cat "$dir/err")
    rm -rf -- "$dir"
}

options_step() {
    without_display --version
    [[ $code == 0 && $out == "lumask2 $version" && -z $err ]] ||
        fail "--version: exit $code, output \"$out\", errors \"$err\""
    without_display -v
    [[ $code == 0 && $out == "lumask2 $version" ]] || fail "-v: exit $code, output \"$out\""
    without_display --help
    [[ $code == 0 && $out == "Usage: "*"lumask2 [options]"* && $out == *--version* && -z $err ]] ||
        fail "--help: exit $code, output \"$out\", errors \"$err\""
    # A refusal is one line on standard error and exit 2, whatever the display.
    local args
    for args in "--frob" "-x" "--version=1" "points.txt" "-platform"; do
        read -ra argv <<<"$args"
        without_display "${argv[@]}"
        [[ $code == 2 && -z $out && $err == "lumask2: "* && $err != *$'\n'* ]] ||
            fail "$args: exit $code, output \"$out\", errors \"$err\""
    done
    without_display --frob
    [[ $err == "lumask2: Unknown option 'frob'." ]] || fail "--frob: \"$err\""
    # Without arguments it goes for the display, as it always has.
    without_display
    [[ $code == 1 && -n $err ]] || fail "no arguments, no display: exit $code, \"$err\""
    # The toolkit's own options pass on to it, each with its value or none:
    # past them it goes for the display too.
    for args in "-platform xcb" "-display :65000" "-platformpluginpath /nowhere" "-platformtheme none" \
        "-plugin none" "-qwindowgeometry 10x10" "-qwindowicon none" "-qwindowtitle T" "-session none" \
        "-geometry 10x10" "-style Windows" "-stylesheet none.qss" "-qmljsdebugger port:1" "-reverse" \
        "-widgetcount"; do
        read -ra argv <<<"$args"
        without_display "${argv[@]}"
        [[ $code == 1 && $err == "lumask2: cannot open a display"* ]] || fail "$args: exit $code, errors \"$err\""
    done
    local smooth
    smooth=$("$prefix/bin/lumask-smooth" --version) || fail "lumask-smooth --version failed"
    [[ $smooth == "lumask-smooth $version" ]] || fail "lumask-smooth --version: \"$smooth\""
    echo "ok: --version, --help and refusals without a display"
}

run_step() {
    [[ ${QT_QPA_PLATFORM:-} == xcb && -n ${DISPLAY:-} ]] ||
        skip "no X server of its own (bench/with_xvfb.sh starts one where Xvfb is installed)"
    have gio || skip "no gio, the launcher of desktops' menus (scripts/deps.sh --tests installs libglib2.0-bin)"
    need_tools xdotool xprop
    [[ -x $helper ]] || fail "no helper for the expected points: $helper"
    local work=$prefix/.run points=$prefix/bin/zzzLumask.txt
    rm -rf -- "$work" "$points"
    mkdir -p -- "$work/tmp" || fail "cannot make $work"
    "$helper" 3 100 150 500 150 500 450 100 450 >"$work/expected" || fail "$helper failed"

    # Launched as a menu launches it: GLib's launcher reads the entry's Exec,
    # its quoting and field codes. From elsewhere, outside a desktop session
    # (no runtime directory); the program is no child of this script, and is
    # known by a variable of its environment.
    app_pid=
    trap 'stop "$app_pid"' EXIT
    (cd / && exec env -u XDG_RUNTIME_DIR TMPDIR="$work/tmp" LUMASK_LAUNCHED_FOR="$work" gio launch "$desktop") \
        >"$work/app.log" 2>&1 || fail "gio launch failed: $(cat "$work/app.log")"
    local deadline=$((SECONDS + 60)) p
    while [[ -z $app_pid ]]; do
        for p in /proc/[0-9]*; do
            grep -qzxF "LUMASK_LAUNCHED_FOR=$work" "$p/environ" 2>/dev/null && app_pid=${p#/proc/}
        done
        [[ -n $app_pid ]] || ((SECONDS < deadline)) || fail "nothing launched within 60 s: $(cat "$work/app.log")"
        sleep 0.1
    done
    [[ $(readlink "/proc/$app_pid/exe") == "$prefix/bin/lumask2" ]] ||
        fail "the menu's launch ran $(readlink "/proc/$app_pid/exe"), not $prefix/bin/lumask2"
    await_points_file "$work/expected" "$points" "$work/app.log" "beside the installed executable"

    local wid class
    wait_until 30 sh -c "xdotool search --onlyvisible --name '^Lumask2\$' >/dev/null" || fail "no window shown"
    wid=$(xdotool search --onlyvisible --name '^Lumask2$' | head -n1)
    class=$(xprop -id "$wid" WM_CLASS | sed -n 's/.*", "\(.*\)"$/\1/p')
    [[ $class == "$(entry_value StartupWMClass)" ]] ||
        fail "the window's class is \"$class\", the entry's StartupWMClass \"$(entry_value StartupWMClass)\""
    [[ ! -s $work/app.log ]] || fail "the program said: $(cat "$work/app.log")"
    echo "ok: the menu's launch wrote ${points#"$prefix"/}; the window's class is the entry's"
}

case $step in
    install) install_step ;;
    data) data_step ;;
    fields) fields_step ;;
    options) options_step ;;
    run) run_step ;;
    *) fail "unknown step $step" ;;
esac
echo "PASS"
