#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the README's pictures from the real programs:
#   docs/lumask2.png   the window under a window manager (openbox) on an Xvfb
#                      of its own, after a polygon is drawn as a user draws it
#   docs/triangle.svg  the picture of the README's lumask-smooth example
#   docs/coverage.svg  a small coverage (tests/cli/coverages/raster_9x6.wkt)
#                      smoothed polygon by polygon beside --shared-edges, at
#                      2 passes: the command's two pictures side by side
# Builds both programs in build first. Needs Xvfb, xdotool, openbox, xprop
# (x11-utils) and ImageMagick's import; scripts/deps.sh --tests installs all
# but ImageMagick (apt-get install imagemagick).
set -euo pipefail
cd "$(dirname "$0")/.."

for tool in Xvfb xdotool openbox xprop import; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "screenshot.sh: $tool is missing" >&2
    exit 1
  fi
done

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target lumask2 lumask-smooth

# The display tests' helpers: Xvfb on a free display, waiting, stopping.
source tests/display/common.sh
make_work_dir ""
xvfb_pid= wm_pid= app_pid=
trap 'stop "$app_pid"; stop "$wm_pid"; stop "$xvfb_pid"; rm -rf -- "$work"' EXIT

start_xvfb 800x700 -nolisten tcp
export DISPLAY=:$display_number
openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm_pid=$!
wait_until 30 sh -c "xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'" || fail "openbox did not start"

# The program runs from a copy, so that its points file lands in the
# scratch directory and not in the build.
make_runtime_dir
cp build/app/lumask2 "$work/lumask2"
(cd "$work" && exec env -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work/runtime" ./lumask2) \
  >"$work/app.log" 2>&1 &
app_pid=$!
wid=$(timeout 30 xdotool search --sync --onlyvisible --name '^Lumask2$' | head -n 1)
[[ -n $wid ]] || { cat "$work/app.log" >&2; fail "no window named Lumask2"; }
sleep 1

# Pointer actions at client coordinates of the window.
click() {  # BUTTON X Y
  xdotool mousemove --window "$wid" --sync "$2" "$3" click "$1"
  sleep 0.2
}
click 1 106 91  # n: a new polygon
for corner in "160 210" "310 170" "460 230" "430 410" "270 430" "140 350"; do
  read -r x y <<<"$corner"
  click 1 "$x" "$y"
done
click 3 300 520  # ends it, below the drawing area
xdotool mousemove --window "$wid" --sync 380 60  # shows its position in the label
wait_until 30 test -s "$work/zzzLumask.txt" || fail "the program wrote no points file"
sleep 1

mkdir -p docs
import -frame -window "$wid" docs/lumask2.png
printf '100 150\n250 150\n100 300\n' | build/cli/lumask-smooth -p 1 --svg docs/triangle.svg >/dev/null

# Each picture goes in as an svg element of its own, its view box kept,
# under a caption.
coverage=tests/cli/coverages/raster_9x6.wkt
build/cli/lumask-smooth --format wkt -p 2 --svg "$work/apart.svg" "$coverage" >/dev/null
build/cli/lumask-smooth --format wkt -p 2 --shared-edges --svg "$work/shared.svg" "$coverage" >/dev/null
w=$(sed -n 's/^<svg [^>]*width="\([0-9]*\)".*/\1/p' "$work/apart.svg")
h=$(sed -n 's/^<svg [^>]*height="\([0-9]*\)".*/\1/p' "$work/apart.svg")
caption() { echo "<text x=\"$1\" y=\"18\" text-anchor=\"middle\" font-family=\"DejaVu Sans, sans-serif\" font-size=\"14\">$2</text>"; }
{
  echo '<?xml version="1.0" encoding="UTF-8"?>'
  echo "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"$((2 * w + 20))\" height=\"$((h + 28))\">"
  echo "<rect width=\"$((2 * w + 20))\" height=\"$((h + 28))\" fill=\"#ffffff\"/>"
  caption $((w / 2)) "polygon by polygon"
  caption $((w + 20 + w / 2)) "--shared-edges"
  sed '1d; s/^<svg /<svg x="0" y="28" /' "$work/apart.svg"
  sed "1d; s/^<svg /<svg x=\"$((w + 20))\" y=\"28\" /" "$work/shared.svg"
  echo '</svg>'
} >docs/coverage.svg
echo "wrote docs/lumask2.png, docs/triangle.svg and docs/coverage.svg"
