#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The real program's --points-file, run as a user other than root on an X
# server of its own:
#
#   points_file_option.sh LUMASK2 EXPECTED_POINTS
#
# A relative path (from the working directory at start) and an absolute one
# get the start-up curve's file, and nothing goes beside the executable.
# Where the save cannot be made (a directory that does not exist, a
# read-only one, a FIFO without a reader) the error box opens over the
# window, nothing is made, and the program goes on until SIGTERM ends it
# with status 0. The box's texts are the window tests'.
# Exit codes: 0 pass, 1 fail, 77 skipped (no X server or no xdotool).
set -u
program=$1 helper=$2

source "$(dirname -- "${BASH_SOURCE[0]}")/../display/common.sh"
[[ ${QT_QPA_PLATFORM:-} == xcb && -n ${DISPLAY:-} ]] || skip "no X server of its own"
have xdotool || skip "no xdotool"

work=$(mktemp -d) || fail "no temporary directory"
app_pid=
trap '[[ -n $app_pid ]] && kill "$app_pid" 2>/dev/null; rm -rf -- "$work"' EXIT
chmod 755 "$work"
mkdir -p "$work/bin" "$work/cwd/rel" "$work/abs" "$work/ro" "$work/runtime"
cp -- "$program" "$work/bin/lumask2" || fail "cannot copy $program"
mkfifo "$work/fifo"
as_user=()
if (($(id -u) == 0)); then
    chown 65534:65534 "$work/cwd/rel" "$work/abs" "$work/ro" "$work/runtime" "$work/fifo"
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
chmod 555 "$work/ro"
# A sanitized build reads its leak suppressions as the user it runs as,
# who may not reach the tree's copy: one where every user can read it.
if [[ ${LSAN_OPTIONS:-} =~ suppressions=\"([^\"]*)\" ]]; then
    cp -- "${BASH_REMATCH[1]}" "$work/lsan.supp" && chmod 644 "$work/lsan.supp" || fail "cannot copy the suppressions"
    LSAN_OPTIONS=${LSAN_OPTIONS/"${BASH_REMATCH[0]}"/suppressions=\"$work/lsan.supp\"}
    export LSAN_OPTIONS
fi
chmod 700 "$work/runtime"
"$helper" 3 100 150 500 150 500 450 100 450 >"$work/expected" || fail "$helper failed"

# The windows of the program's class on the screen: the main window, and
# the error box while it is open.
windows() { xdotool search --onlyvisible --class '^lumask2$' 2>/dev/null | wc -l; }

# name | the --points-file value | what becomes of it: the file saved at
# PATH, or the box
rows=(
    "relative|rel/points.txt|saved $work/cwd/rel/points.txt"
    "absolute|$work/abs/points.txt|saved $work/abs/points.txt"
    "a directory that does not exist|$work/gone/points.txt|box"
    "a read-only directory|$work/ro/points.txt|box"
    "a FIFO without a reader|$work/fifo|box"
)
for row in "${rows[@]}"; do
    IFS='|' read -r name value outcome <<<"$row"
    (cd "$work/cwd" && XDG_RUNTIME_DIR=$work/runtime exec "${as_user[@]}" "$work/bin/lumask2" --points-file "$value") \
        >"$work/log" 2>&1 &
    app_pid=$!
    deadline=$((SECONDS + 60))
    while if [[ $outcome == saved* ]]; then ! cmp -s "$work/expected" "${outcome#saved }"; else (($(windows) < 2)); fi; do
        kill -0 "$app_pid" 2>/dev/null || { cat "$work/log"; fail "$name: the program ended"; }
        ((SECONDS < deadline)) || { cat "$work/log"; fail "$name: no ${outcome%% *} within 60 s"; }
        sleep 0.1
    done
    kill -TERM "$app_pid"
    wait "$app_pid"
    status=$?
    app_pid=
    ((status == 0)) || { cat "$work/log"; fail "$name: exit status $status after SIGTERM"; }
    [[ $(ls -A "$work/bin") == lumask2 ]] || fail "$name: beside the executable: $(ls -A "$work/bin")"
    echo "ok: $name: ${outcome%% *}"
done
[[ ! -e $work/gone && -z $(ls -A "$work/ro") && -p $work/fifo ]] || fail "a place that failed was changed"
echo "PASS"
