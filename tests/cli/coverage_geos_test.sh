#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# lumask-smooth --shared-edges checked by GEOS (coverage_check.py, through
# Debian's python3-shapely): coverages from random label rasters (on the
# grid, and with every corner moved a little, which gives angles other than
# right ones) and the hand-made cases in coverages/, at several pass counts:
# every polygon valid, no two overlapping, no new hole in the union,
# neighbours sharing the same points. The per-polygon smoothing of the same
# rasters must fail the same check, or the check checks nothing.
#
#   coverage_geos_test.sh LUMASK_SMOOTH LABEL_RASTER
set -euo pipefail
smooth=$1 raster=$2
here=$(cd "$(dirname "$0")" && pwd)
python=/usr/bin/python3
check=$here/coverage_check.py
if ! "$python" -c 'import shapely' 2>/dev/null; then
    echo "SKIP: python3-shapely is not installed (scripts/deps.sh installs it)"
    exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

run() {  # INPUT PASSES [OPTION...]: smooths INPUT as a coverage and checks it
    local input=$1 passes=$2
    shift 2
    if ! "$smooth" --format wkt --shared-edges -p "$passes" "$@" "$input" >"$work/out.wkt" 2>"$work/err"; then
        echo "FAIL: $(basename "$input") at $passes passes: exit $?: $(cat "$work/err")"
        failed=1
        return
    fi
    if ! summary=$("$python" "$check" "$input" "$work/out.wkt" 2>&1); then
        echo "FAIL: $(basename "$input") at $passes passes: $summary"
        failed=1
        return
    fi
    echo "ok: $(basename "$input") at $passes passes: ${summary%%$'\n'*}"
}

for case in "$here"/coverages/*.wkt; do
    for passes in 1 2 3 5; do run "$case" "$passes"; done
done

for seed in 1 2 3 4 5 6; do
    for jitter in 0 2; do
        "$raster" --width 30 --height 24 --labels 3 --seed "$seed" --jitter "$jitter" >"$work/raster-$seed-$jitter.wkt"
        for passes in 1 3; do run "$work/raster-$seed-$jitter.wkt" "$passes"; done
    done
done

# The same output whatever the threads.
"$smooth" --format wkt --shared-edges -p 3 -j 1 "$work/raster-1-2.wkt" >"$work/one.wkt"
"$smooth" --format wkt --shared-edges -p 3 -j 8 "$work/raster-1-2.wkt" >"$work/eight.wkt"
if ! cmp -s "$work/one.wkt" "$work/eight.wkt"; then
    echo "FAIL: -j 1 and -j 8 differ"
    failed=1
fi

# Polygon by polygon the same rasters open gaps: the check must see them.
"$smooth" --format wkt -p 1 "$work/raster-1-0.wkt" >"$work/plain.wkt"
if summary=$("$python" "$check" "$work/raster-1-0.wkt" "$work/plain.wkt" 2>&1); then
    echo "FAIL: the per-polygon smoothing passed the check: $summary"
    failed=1
else
    echo "ok: the per-polygon smoothing fails the check: ${summary%%$'\n'*}"
fi
exit "$failed"
