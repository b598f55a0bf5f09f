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
#   options   the installed lumask2's --version, --help and refusals, without
#             a display
#   run       the desktop entry's command on an X server of its own writes the
#             start-up curve's points file beside the installed executable
#             (EXPECTED_POINTS prints it)
#
# CMAKE names the cmake to install with (default: cmake on PATH).
# Exit codes: 0 pass, 1 fail, 77 skipped (a tool is missing).
set -u
source "$(dirname -- "${BASH_SOURCE[0]}")/../display/common.sh"

if (($# < 5)); then
    echo "usage: $0 install|data|options|run BUILD_DIR PREFIX VERSION APP_ID [EXPECTED_POINTS]" >&2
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

# The program that the desktop entry's Exec line names: the line without
# the entry's own escapes, then without the quotes and backslashes of its
# quoting.
exec_program() {
    local line quoted=0 escaped=0 out= c i
    line=$(sed -n 's/^Exec=//p' "$desktop")
    line=${line//\\\\/\\}
    line=${line//%%/%}
    for ((i = 0; i < ${#line}; i++)); do
        c=${line:i:1}
        if ((escaped)); then
            out+=$c escaped=0
        elif ((quoted)) && [[ $c == \\ ]]; then
            escaped=1
        elif [[ $c == \" ]]; then
            quoted=$((!quoted))
        elif ((!quoted)) && [[ $c == " " ]]; then
            break  # the program takes no arguments
        else
            out+=$c
        fi
    done
    printf '%s\n' "$out"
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
    [[ -x $helper ]] || fail "no helper for the expected points: $helper"
    local program work points=$prefix/bin/zzzLumask.txt
    program=$(exec_program)
    [[ $program == "$prefix/bin/lumask2" ]] || fail "the desktop entry runs \"$program\", not $prefix/bin/lumask2"
    work=$prefix/.run
    rm -rf -- "$work" "$points"
    mkdir -p -- "$work" || fail "cannot make $work"
    "$helper" 3 100 150 500 150 500 450 100 450 >"$work/expected" || fail "$helper failed"

    # Started from elsewhere, the way a desktop starts it; its first paint
    # writes the file.
    (cd / && exec "$program") >"$work/app.log" 2>&1 &
    app_pid=$!
    trap 'kill "$app_pid" 2>/dev/null; wait "$app_pid" 2>/dev/null' EXIT
    await_points_file "$work/expected" "$points" "$work/app.log" "beside the installed executable"
    echo "ok: the desktop entry's command wrote ${points#"$prefix"/}"
}

case $step in
    install) install_step ;;
    data) data_step ;;
    options) options_step ;;
    run) run_step ;;
    *) fail "unknown step $step" ;;
esac
echo "PASS"
