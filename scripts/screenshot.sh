#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the README's pictures from the real programs:
#   docs/lumask2.png   the window under a window manager (openbox) on an Xvfb
#                      of its own, after a polygon is drawn as a user draws it
#   docs/triangle.svg  the picture of the README's lumask-smooth example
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

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target lumask2 lumask-smooth

work=$(mktemp -d "${TMPDIR:-/tmp}/screenshot.XXXXXX")
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
  rm -rf -- "$work"
}
trap cleanup EXIT

until_true() {  # SECONDS COMMAND...: waits until the command succeeds
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
}

Xvfb -displayfd 3 -screen 0 800x700x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
until_true 30 grep -q '[0-9]' "$work/display" || { cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=:$(tr -dc 0-9 <"$work/display")
openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)
until_true 30 sh -c "xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'"

# The program runs from a copy, so that its points file lands in the
# scratch directory and not in the build.
mkdir -m 700 "$work/runtime"
cp build/app/lumask2 "$work/lumask2"
(cd "$work" && exec env -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work/runtime" ./lumask2) \
  >"$work/app.log" 2>&1 &
pids+=($!)
wid=$(timeout 30 xdotool search --sync --onlyvisible --name '^Lumask2$' | head -n 1)
[[ -n $wid ]] || { cat "$work/app.log" >&2; exit 1; }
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
until_true 30 test -s "$work/zzzLumask.txt"
sleep 1

mkdir -p docs
import -frame -window "$wid" docs/lumask2.png
printf '100 150\n250 150\n100 300\n' | build/cli/lumask-smooth -p 1 --svg docs/triangle.svg >/dev/null
echo "wrote docs/lumask2.png and docs/triangle.svg"
