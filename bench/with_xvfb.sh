#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a command on an Xvfb server of its own, with the toolkit on the X
# platform and a runtime directory of its own, and stops the server
# afterwards:
#
#   with_xvfb.sh COMMAND [ARG ...]
#
# Where no Xvfb can be started, the command runs on the offscreen platform
# instead (what needs a real X server then says it skips). Exits with the
# command's status.
set -u

run_offscreen() {
    echo "with_xvfb.sh: $1; running on the offscreen platform" >&2
    shift
    QT_QPA_PLATFORM=offscreen "$@"
    exit
}

dir=$(mktemp -d "${TMPDIR:-/tmp}/with_xvfb.XXXXXX") || run_offscreen "no temporary directory" "$@"
xvfb=
trap '[[ -n $xvfb ]] && { kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; }; rm -rf -- "$dir"' EXIT
mkdir -m 700 "$dir/runtime"
export XDG_RUNTIME_DIR=$dir/runtime

command -v Xvfb >/dev/null 2>&1 || run_offscreen "no Xvfb" "$@"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$dir/display" >"$dir/xvfb.log" 2>&1 &
xvfb=$!
for ((i = 0; i < 300; i++)); do
    [[ $(cat "$dir/display" 2>/dev/null) == *[0-9]* ]] && break
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.1
done
number=$(tr -dc 0-9 <"$dir/display")
[[ -n $number ]] || run_offscreen "Xvfb did not start ($(head -c 200 "$dir/xvfb.log"))" "$@"
DISPLAY=:$number QT_QPA_PLATFORM=xcb "$@"
