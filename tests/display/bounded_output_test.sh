#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A display test's output stays bounded whatever goes wrong: an X server that
# cannot make its socket writes a line for every display number it tries
# (some 300,000) and ends, and the display test shows the ends of its log.
#
#   bounded_output_test.sh DISPLAY_TEST PROGRAM EXPECTED_POINTS [WORK_DIR]
#
# Exit codes: 0 pass, 1 fail, 77 skipped (the display test's tools are
# missing).
set -u
source "$(dirname -- "${BASH_SOURCE[0]}")/common.sh"

if (($# < 3)); then
    echo "usage: $0 DISPLAY_TEST PROGRAM EXPECTED_POINTS [WORK_DIR]" >&2
    exit 1
fi
display_test=$1 program=$2 helper=$3
make_work_dir "${4:-}"

# Found before the real one on PATH.
mkdir -p "$work/bin" || fail "cannot make $work/bin"
cat >"$work/bin/Xvfb" <<'SERVER'
#!/bin/sh
yes '_XSERVTransSocketUNIXCreateListener: ...SocketCreateListener() failed' | head -n 300000 >&2
echo 'Fatal server error: Cannot establish any listening sockets - Make sure an X server isn'"'"'t already running' >&2
exit 1
SERVER
chmod +x "$work/bin/Xvfb"

PATH="$work/bin:$PATH" bash "$display_test" bare "$program" "$helper" "$work/run" >"$work/out" 2>&1
status=$?
((status == 77)) && skip "the display test skips: $(tail -n 1 "$work/out")"
lines=$(wc -l <"$work/out")
((status == 1)) || fail "the display test exited with $status, wanted 1: $(show_log "$work/out")"
grep -q 'FAIL: Xvfb did not start' "$work/out" || fail "the display test did not say why: $(show_log "$work/out")"
((lines <= 200)) || fail "the display test wrote $lines lines"
echo "ok: Xvfb without a socket: the display test fails in $lines lines"
echo "PASS"
