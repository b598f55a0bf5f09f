#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A newcomer's checkout, at a path that holds a blank, used as the README
# says:
#
#   checkout_test.sh STEP SOURCE_DIR WORK_DIR [EXPECTED_POINTS]
#
# STEP is one of
#   run    scripts/run.sh on an X server (bench/with_xvfb.sh starts one): the
#          window writes its start-up file; after it, the README's install
#          into ~/.local and the uninstall work as written; an install from
#          a build that lacks a program refuses before it copies anything
#   suite  the suite's quick part (all but the real-display tests and the
#          tests that build a checkout of their own) built and run there
#          with a temporary directory of its own, which it must leave empty
#
# WORK_DIR is emptied first. CMAKE and CTEST name the cmake and ctest to use
# (default: those on PATH). Exit codes: 0 pass, 1 fail, 77 skipped.
set -u
source "$(dirname -- "${BASH_SOURCE[0]}")/../display/common.sh"

if (($# < 3)); then
    echo "usage: $0 run|suite SOURCE_DIR WORK_DIR [EXPECTED_POINTS]" >&2
    exit 1
fi
step=$1 source=$2 work=$3 helper=${4:-}
cmake=${CMAKE:-cmake} ctest=${CTEST:-ctest}
jobs=4

make_own_dir "$work" .checkout_test
checkout="$work/a checkout"
copy_tree "$source" "$checkout"

run_step() {
    [[ ${QT_QPA_PLATFORM:-} == xcb && -n ${DISPLAY:-} ]] ||
        skip "no X server of its own (bench/with_xvfb.sh starts one where Xvfb is installed)"
    [[ -x $helper ]] || fail "no helper for the expected points: $helper"
    "$helper" 3 100 150 500 150 500 450 100 450 >"$work/expected" || fail "$helper failed"
    local home=$work/home points="$checkout/build/app/zzzLumask.txt"
    mkdir -p -- "$home" || fail "cannot make $home"

    # run.sh ends by starting the window in its own place (exec).
    app_pid=
    trap 'stop "$app_pid"' EXIT
    (cd "$checkout" && HOME=$home exec bash scripts/run.sh) >"$work/run.log" 2>&1 &
    app_pid=$!
    # The build comes first: bounded generously, for a loaded machine.
    local deadline=$((SECONDS + 1500))
    until cmp -s "$work/expected" "$points"; do
        kill -0 "$app_pid" 2>/dev/null || { tail -40 "$work/run.log"; fail "run.sh ended before the window wrote its file"; }
        ((SECONDS < deadline)) || { tail -40 "$work/run.log"; fail "no points file from run.sh within 1500 s"; }
        sleep 0.2
    done
    kill -TERM "$app_pid"
    wait "$app_pid"
    local status=$?
    app_pid=
    ((status == 0)) || fail "the window's exit status after SIGTERM: $status"
    echo "ok: run.sh built the program and started it"

    (cd "$checkout" && HOME=$home "$cmake" --install build --strip --prefix "$home/.local") >"$work/install.log" 2>&1 ||
        { cat "$work/install.log"; fail "cmake --install build --strip --prefix ~/.local after run.sh failed"; }
    local program
    for program in lumask2 lumask-smooth; do
        [[ -x $home/.local/bin/$program ]] || fail "no ~/.local/bin/$program"
    done
    [[ $("$home/.local/bin/lumask-smooth" --version) == "lumask-smooth "* ]] || fail "the installed lumask-smooth does not run"
    (cd "$checkout" && "$cmake" --build build --target uninstall) >"$work/uninstall.log" 2>&1 ||
        { cat "$work/uninstall.log"; fail "the uninstall target failed"; }
    [[ -z $(ls -A "$home") ]] || fail "left in the home after the uninstall: $(cd "$home" && find . | head -20)"
    echo "ok: the README's install and uninstall after run.sh"

    mv -- "$checkout/build/cli/lumask-smooth" "$work/lumask-smooth" || fail "cannot move the built lumask-smooth"
    if (cd "$checkout" && "$cmake" --install build --prefix "$home/.local") >"$work/install.log" 2>&1; then
        fail "an install from a build without lumask-smooth succeeded"
    fi
    # CMake wraps the message's lines.
    [[ $(tr -s '\n ' '  ' <"$work/install.log") == *"Nothing installed: not built yet: "*"/cli/lumask-smooth."* ]] ||
        fail "the refused install said: $(cat "$work/install.log")"
    [[ -z $(ls -A "$home") ]] || fail "a refused install left: $(cd "$home" && find . | head -20)"
    (cd "$checkout" && "$cmake" --build build --target uninstall) >"$work/uninstall.log" 2>&1 ||
        { cat "$work/uninstall.log"; fail "the uninstall target failed after a refused install"; }
    grep -q "Nothing to uninstall" "$work/uninstall.log" || fail "after a refused install: $(cat "$work/uninstall.log")"
    echo "ok: an install from a build without lumask-smooth copies nothing"
}

suite_step() {
    local build="$checkout/build"
    "$cmake" -S "$checkout" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON \
        >"$work/configure.log" 2>&1 || { cat "$work/configure.log"; fail "the configure with the tests failed"; }
    "$cmake" --build "$build" -j"$jobs" >"$work/build.log" 2>&1 || { tail -40 "$work/build.log"; fail "the build failed"; }

    # Beside the other temporary files, where another user can reach it as
    # the tests that run a program as nobody need; global, for the trap.
    tmp=$(mktemp -d "${TMPDIR:-/tmp}/quick suite.XXXXXX") || fail "no temporary directory"
    trap 'rm -rf -- "$tmp"' EXIT
    chmod 755 "$tmp"
    local left="RealDisplay.*|DisplayCheck|ProgramBuildsAlone|RunScriptThenInstall|QuickSuiteFromBlankPath"
    TMPDIR=$tmp "$ctest" --test-dir "$build" -j"$jobs" --output-on-failure -E "^($left)\$" >"$work/ctest.log" 2>&1 ||
        { tail -80 "$work/ctest.log"; fail "the quick part failed from a path with a blank"; }
    grep -E '^[0-9]+% tests passed' "$work/ctest.log"
    sed -n '/^The following tests did not run:/,/^$/p' "$work/ctest.log"
    local leftovers
    leftovers=$(cd "$tmp" && find . -mindepth 1 -maxdepth 2 | sort | head -20)
    [[ -z $leftovers ]] || fail "the tests left in their temporary directory:
$leftovers"
    echo "ok: the quick part passed from \"$checkout\", leaving nothing in its temporary directory"
}

case $step in
    run) run_step ;;
    suite) suite_step ;;
    *) fail "unknown step $step" ;;
esac
echo "PASS"
