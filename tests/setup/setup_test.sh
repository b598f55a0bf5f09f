#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The set-up scripts in a world of fakes: who the user is (id), which
# packages are installed (dpkg-query), whether sudo exists and how it
# answers, and an apt-get that only records what it was asked. The scripts
# run in a session without a terminal, as in CI: the package script
# (deps.sh), and run.sh where it can tell that there is no display.
#
#   setup_test.sh SCRIPTS_DIR
#
# Exit codes: 0 pass, 1 fail.
set -u

if (($# != 1)); then
    echo "usage: $0 SCRIPTS_DIR" >&2
    exit 1
fi
scripts=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/setup_test.XXXXXX") || exit 1
trap 'rm -rf -- "$work"' EXIT
failures=0

tool() {  # NAME BODY: a fake command in the fake world's only PATH entry
    printf '#!/bin/bash\n%s\n' "$2" >"$work/bin/$1"
    chmod +x "$work/bin/$1"
}
mkdir "$work/bin"
for real in grep env dirname awk; do
    ln -s "$(command -v "$real")" "$work/bin/$real"
done
tool id '[[ $1 == -u ]] && echo "$FAKE_UID"'
tool dpkg-query 'for p in $FAKE_MISSING; do [[ $p == "${!#}" ]] && { echo "dpkg-query: no packages found matching $p" >&2; exit 1; }; done
echo "install ok installed"'
tool apt-get 'echo "apt-get $*" >>"$FAKE_LOG"'
sudo_nopasswd='[[ $1 == -n && $2 == true ]] && exit 0
echo "sudo $*" >>"$FAKE_LOG"
exec "$@"'
sudo_password='if [[ $1 == -n ]]; then echo "sudo: a password is required" >&2; exit 1; fi
echo "sudo $*" >>"$FAKE_LOG"
echo "sudo: a terminal is required to read the password" >&2
exit 1'

# CASE: a row of the tables below. Prints what failed.
check() {
    local name=$1 script=$2 uid=$3 sudo=$4 args=$5 missing=$6 display=$7 want_code=$8 want_log=$9 want_err=${10}
    rm -f "$work/bin/sudo" "$work/log"
    touch "$work/log"
    case $sudo in
        none) ;;
        nopasswd) tool sudo "$sudo_nopasswd" ;;
        password) tool sudo "$sudo_password" ;;
    esac
    # A new session has no controlling terminal: /dev/tty cannot be opened.
    setsid -w env -i PATH="$work/bin" FAKE_UID="$uid" FAKE_MISSING="$missing" FAKE_LOG="$work/log" \
        ${display:+DISPLAY="$display"} "$BASH" "$scripts/$script" $args >"$work/out" 2>"$work/err" </dev/null
    local code=$?
    local log err out
    log=$(cat "$work/log") err=$(cat "$work/err") out=$(cat "$work/out")
    if [[ $code != "$want_code" || $log != "$want_log" || $err != "$want_err" ]]; then
        echo "FAIL: $name"
        echo "  exit $code, wanted $want_code"
        echo "  commands run:"; sed 's/^/    /' "$work/log"
        echo "  wanted:"; sed 's/^/    /' <<<"$want_log"
        echo "  standard error:"; sed 's/^/    /' "$work/err"
        echo "  wanted:"; sed 's/^/    /' <<<"$want_err"
        echo "  standard output:"; sed 's/^/    /' <<<"$out"
        failures=$((failures + 1))
    else
        echo "ok: $name"
    fi
}

apt='env DEBIAN_FRONTEND=noninteractive apt-get'
refusal() {  # PACKAGES: what the script says when it cannot install them
    printf '%s\n  %s' "These packages are missing, and installing them needs root. As root, run:" \
        "apt-get install --no-install-recommends $1"
}

#     case                                      script  uid   sudo      args     missing              display
#           exit  commands run / standard error
check "root installs what is missing"           deps.sh 0     none      ""       "cmake qt6-base-dev" "" \
      0 "apt-get update -qq
apt-get install -y -qq --no-install-recommends cmake qt6-base-dev" ""
check "a user with sudo without a password"     deps.sh 1000  nopasswd  ""       "libxkbcommon-dev"   "" \
      0 "sudo $apt update -qq
apt-get update -qq
sudo $apt install -y -qq --no-install-recommends libxkbcommon-dev
apt-get install -y -qq --no-install-recommends libxkbcommon-dev" ""
check "a user without sudo gets the command"    deps.sh 1000  none      ""       "g++ qt6-base-dev"   "" \
      1 "" "$(refusal "g++ qt6-base-dev")"
check "sudo would ask, with no terminal"        deps.sh 1000  password  ""       "qt6-base-dev"       "" \
      1 "" "$(refusal qt6-base-dev)"
check "the tests' packages only with --tests"   deps.sh 1000  none      --tests  "cmake xvfb"         "" \
      1 "" "$(refusal "cmake xvfb")"
check "without --tests they are not wanted"     deps.sh 1000  none      ""       "xvfb"               "" \
      0 "" ""
check "nothing missing, nothing to do"          deps.sh 1000  none      --tests  ""                   "" \
      0 "" ""

# run.sh says there is no display before it installs anything. No X server
# has a display number this high.
no_display='run.sh: no display to show the window on (DISPLAY is "%s"); run it in a desktop session.
To build without a display: bash scripts/deps.sh (installs what is missing of: '"$(bash "$scripts/deps.sh" --list)"'),
then cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release && cmake --build build --target lumask2 lumask-smooth icons'
check "run.sh with no display named"            run.sh  0     none      ""       "cmake"              "" \
      1 "" "$(printf "$no_display" "")"
check "run.sh with no server on the display"    run.sh  0     none      ""       "cmake"              ":65432" \
      1 "" "$(printf "$no_display" ":65432")"

((failures == 0)) || exit 1
echo "PASS"
