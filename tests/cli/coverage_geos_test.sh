#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# lumask-smooth --shared-edges checked by GEOS (coverage_check.py, through
# Debian's python3-shapely): coverages from random label rasters (on the
# grid, and with every corner moved a little, which gives angles other than
# right ones; and the same scaled to doubles, in WKT, CSV and GeoJSON) and
# the hand-made cases in coverages/, at several pass counts:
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

verdict() {  # INPUT OUTPUT WHAT [CHECK OPTION]: the check's verdict on OUTPUT
    local summary
    if ! summary=$("$python" "$check" ${4:-} "$1" "$2" 2>&1); then
        echo "FAIL: $3: $summary"
        failed=1
        return
    fi
    echo "ok: $3: ${summary%%$'\n'*}"
}

run() {  # INPUT PASSES [OPTION...]: smooths INPUT as a coverage and checks it
    local input=$1 passes=$2
    shift 2
    if ! "$smooth" --format wkt --shared-edges -p "$passes" "$@" "$input" >"$work/out.wkt" 2>"$work/err"; then
        echo "FAIL: $(basename "$input") at $passes passes: exit $?: $(cat "$work/err")"
        failed=1
        return
    fi
    verdict "$input" "$work/out.wkt" "$(basename "$input") at $passes passes $*" "$([[ " $* " == *" double "* ]] && echo --doubles)"
}


for case in "$here"/coverages/*.wkt; do
    for passes in 1 2 3 5; do run "$case" "$passes"; done
done

for seed in 1 2 3 4 5 6; do
    for jitter in 0 2; do
        "$raster" --width 30 --height 24 --labels 3 --seed "$seed" --jitter "$jitter" >"$work/raster-$seed-$jitter.wkt"
        for passes in 1 3; do run "$work/raster-$seed-$jitter.wkt" "$passes"; done
        "$raster" --width 30 --height 24 --labels 3 --seed "$seed" --jitter "$jitter" --scale 0.001 \
            >"$work/real-$seed-$jitter.wkt"
        run "$work/real-$seed-$jitter.wkt" 3 --arithmetic double
    done
done

# The same in CSV, an attribute beside each geometry, and in a GeoJSON
# FeatureCollection with properties: each record's attributes and place
# kept, the geometries those of WKT.
"$smooth" --format wkt --arithmetic double --shared-edges -p 3 "$work/real-2-2.wkt" >"$work/real.wkt"
"$python" - "$work" <<'PY'
import json, sys
from shapely import wkt
from shapely.geometry import mapping
work = sys.argv[1]
lines = [l.strip() for l in open(f"{work}/real-2-2.wkt") if l.strip()]
with open(f"{work}/in.csv", "w") as f:
    f.write("id,WKT,name\n")
    for i, l in enumerate(lines):
        f.write(f'{i},"{l}",p{i}\n')
features = [{"type": "Feature", "properties": {"id": i}, "geometry": mapping(wkt.loads(l))} for i, l in enumerate(lines)]
json.dump({"type": "FeatureCollection", "name": "raster", "features": features}, open(f"{work}/in.geojson", "w"))
PY
"$smooth" --format csv --shared-edges -p 3 "$work/in.csv" >"$work/out.csv"
"$smooth" --format geojson --shared-edges -p 3 "$work/in.geojson" >"$work/out.geojson"
if ! "$python" - "$work" <<'PY'
import csv, json, sys
from shapely import wkt
from shapely.geometry import shape
work = sys.argv[1]
want = [wkt.loads(l) for l in open(f"{work}/real.wkt") if l.strip()]
rows = list(csv.DictReader(open(f"{work}/out.csv")))
assert [r["id"] for r in rows] == [str(i) for i in range(len(want))], "CSV ids out of order"
assert all(r["name"] == f"p{i}" for i, r in enumerate(rows)), "CSV names changed"
assert all(wkt.loads(r["WKT"]).equals_exact(w, 0) for r, w in zip(rows, want)), "CSV geometries differ from WKT's"
doc = json.load(open(f"{work}/out.geojson"))
assert doc["name"] == "raster"
features = doc["features"]
assert [f["properties"]["id"] for f in features] == list(range(len(want))), "GeoJSON features out of order"
assert all(shape(f["geometry"]).equals_exact(w, 0) for f, w in zip(features, want)), "GeoJSON differs from WKT's"
PY
then
    echo "FAIL: CSV or GeoJSON differ from WKT"
    failed=1
else
    echo "ok: CSV and GeoJSON as WKT, attributes and order kept"
fi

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
