#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The program configured and built alone, as someone who has only Qt and a
# compiler does it: the test packages unfindable, the plain commands of the
# README. A first configure and build say nothing unexplained.
#
#   alone_test.sh SOURCE_DIR WORK_DIR GENERATOR CXX_COMPILER
#
# CMAKE and CTEST name the cmake and ctest to use (default: those on PATH).
# WORK_DIR is emptied first. Exit codes: 0 pass, 1 fail.
set -u
source "$(dirname -- "${BASH_SOURCE[0]}")/../display/common.sh"

if (($# != 4)); then
    echo "usage: $0 SOURCE_DIR WORK_DIR GENERATOR CXX_COMPILER" >&2
    exit 1
fi
src=$1 work=$2 generator=$3 compiler=$4
cmake=${CMAKE:-cmake} ctest=${CTEST:-ctest}

make_own_dir "$work" .alone_test
mkdir -p -- "$work/build" || fail "cannot make $work"
build=$work/build

"$cmake" -S "$src" -B "$build" -G "$generator" -DCMAKE_CXX_COMPILER="$compiler" --no-warn-unused-cli \
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON \
    -DCMAKE_DISABLE_FIND_PACKAGE_Qt6Test=ON >"$work/configure.log" 2>&1 ||
    { cat "$work/configure.log"; fail "configure failed with the test packages unfindable"; }
noise=$(grep -E -A3 'Could NOT find|CMake (Warning|Deprecation)' "$work/configure.log")
[[ -z $noise ]] || fail "the configure says more than it explains:
$noise"

"$cmake" --build "$build" >"$work/build.log" 2>&1 || { tail -n 40 "$work/build.log"; fail "the build failed"; }
noise=$(grep -E -A3 'warning:' "$work/build.log")
[[ -z $noise ]] || fail "the build warns:
$noise"
for program in app/lumask2 cli/lumask-smooth; do
    [[ -x $build/$program ]] || fail "no $program"
done
# Nothing of the tests: no test registered, no suite configured.
[[ ! -e $build/tests ]] || fail "tests/ was configured"
tests=$("$ctest" --test-dir "$build" -N 2>&1 | grep 'Total Tests:')
[[ $tests == "Total Tests: 0" ]] || fail "tests registered: $tests"
echo "ok: lumask2 and lumask-smooth built alone, nothing said in vain"
echo "PASS"
