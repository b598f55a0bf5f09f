#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The real program on an X server that resets whenever its last client
# leaves, as Xvfb without -noreset does and X under xinit with the program
# as its only client: the connection that finds the server at start stays
# open until the toolkit has its own, so the server never resets under the
# program (its audit log shows the second connection before the first
# leaves), and the window writes its start-up points file.
#
#   resetting_server_test.sh LUMASK2 EXPECTED_POINTS
#
# Exit codes: 0 pass, 1 fail, 77 skipped (no Xvfb).
set -u
program=$1 helper=$2

source "$(dirname -- "${BASH_SOURCE[0]}")/../display/common.sh"
need_tools Xvfb

work=$(mktemp -d) || fail "no temporary directory"
xvfb_pid= app_pid=
trap 'stop "$app_pid"; stop "$xvfb_pid"; rm -rf -- "$work"' EXIT
mkdir -m 700 "$work/runtime"
"$helper" 3 100 150 500 150 500 450 100 450 >"$work/expected" || fail "$helper failed"

Xvfb -displayfd 3 -audit 4 -screen 0 800x600x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
wait_until 60 grep -q '[0-9]' "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"

(cd "$work" && exec env DISPLAY=":$(tr -dc 0-9 <"$work/display")" QT_QPA_PLATFORM=xcb \
    XDG_RUNTIME_DIR="$work/runtime" "$program" --points-file points.txt) >"$work/app.log" 2>&1 &
app_pid=$!
await_points_file "$work/expected" "$work/points.txt" "$work/app.log" "on a server that resets"
kill -TERM "$app_pid"
wait "$app_pid"
status=$?
app_pid=
((status == 0)) || fail "exit status $status after SIGTERM: $(cat "$work/app.log")"

# Every connection of the program has left once the log says so.
clients() { grep -c "client [0-9]* $1" "$work/xvfb.log"; }
wait_until 30 test "$(clients connected)" -le "$(clients disconnected)" ||
    fail "the server still counts the program's clients: $(cat "$work/xvfb.log")"
order=$(grep -o 'client [0-9]* \(connected\|disconnected\)' "$work/xvfb.log" | awk '{ print $3 }' | head -n 2 | tr '\n' ' ')
[[ $order == "connected connected " ]] ||
    fail "the server was left without a client before the toolkit connected: $(grep AUDIT "$work/xvfb.log")"
echo "ok: one connection held until the toolkit's came; the window wrote its file"
echo "PASS"
