#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Sets up what the program needs, builds it and starts it. Where it can tell
# that there is no display to show the window on, it says so first, before
# anything is installed or built.
set -euo pipefail
cd "$(dirname "$0")/.."

# Everything `cmake --install build` copies: both programs and the icons,
# not the tests where the build has them configured.
programs="lumask2 lumask-smooth icons"

# True when no display can be reached: neither a Wayland nor an X display is
# named, or the local X display named has no socket, neither in the file
# system nor among the abstract ones. A remote X display (host:N, as ssh
# forwards it) is left to the program to try.
display_missing() {
  [[ -n ${QT_QPA_PLATFORM:-} || -n ${WAYLAND_DISPLAY:-} ]] && return 1
  [[ -n ${DISPLAY:-} ]] || return 0
  [[ $DISPLAY =~ ^(unix)?:([0-9]+) && -r /proc/net/unix ]] || return 1
  local socket=/tmp/.X11-unix/X${BASH_REMATCH[2]}
  [[ ! -S $socket ]] && ! awk -v s="@$socket" '$NF == s { found = 1 } END { exit !found }' /proc/net/unix
}
if display_missing; then
  {
    echo "run.sh: no display to show the window on (DISPLAY is \"${DISPLAY:-}\"); run it in a desktop session."
    echo "To build without a display: bash scripts/deps.sh (installs what is missing of: $("$BASH" scripts/deps.sh --list)),"
    echo "then cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release && cmake --build build --target $programs"
  } >&2
  exit 1
fi

bash scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target $programs
echo "Starting build/app/lumask2; its points file is build/app/zzzLumask.txt, rewritten at every repaint."
exec ./build/app/lumask2
