#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# lumask-smooth --shared-edges at data scale, against the plain per-polygon
# run of the same polygons in the same sitting:
#   - a coverage of about a million polygons from a random 2150 x 2150
#     label raster (tests/support/label_raster), on the integer grid and the
#     same scaled to doubles (--arithmetic double), at 3 passes on every
#     core: wall time, the two runs taken in turn (A B A B ...) and the
#     ratio pair by pair, and peak RSS against the input's size;
#   - slivers: a 24 x 24 raster smoothed polygon by polygon and as a
#     coverage at 1 to 3 passes, counted by GEOS (overlapping neighbours,
#     new holes in the union: tests/cli/coverage_check.py);
#   - how many arcs the check gave fewer passes on 200 random 40 x 30
#     rasters, on the grid and with every corner moved a little.
# Usage: bash bench/coverage_scale.sh [BUILD_DIR]; without it the command
# and the raster are built optimised in build-bench. Needs hyperfine and,
# for the slivers, python3-shapely.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v hyperfine >/dev/null || { echo "$0 needs hyperfine" >&2; exit 1; }
root=$PWD
build=${1:-build-bench}
if [[ $# -lt 1 ]]; then
  cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMASK_BENCHMARKS=ON >/dev/null
  cmake --build build-bench -j"$(nproc)" --target lumask-smooth label_raster >/dev/null
fi
smooth=$(realpath "$build/cli/lumask-smooth")
raster=$(realpath "$build/tests/support/label_raster")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

"$raster" --width 2150 --height 2150 --labels 4 --seed 7 > grid.wkt
"$raster" --width 2150 --height 2150 --labels 4 --seed 7 --scale 0.001 > real.wkt
echo "grid: $(wc -l < grid.wkt) polygons, $(stat -c %s grid.wkt) bytes; doubles: $(stat -c %s real.wkt) bytes"

# Wall seconds of one run, from hyperfine's JSON.
wall() { python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["results"][0]["mean"])' "$1"; }
peak() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1; }
compare() {  # NAME INPUT [OPTION...]: 5 pairs, per-polygon then coverage
  local name=$1 input=$2
  shift 2
  local ratios=() a b
  for i in 1 2 3 4 5; do
    hyperfine -N --runs 1 --export-json a.json "$smooth --format wkt -p 3 $* -o out.wkt $input" >/dev/null 2>&1
    hyperfine -N --runs 1 --export-json b.json "$smooth --format wkt -p 3 --shared-edges $* -o out.wkt $input" >/dev/null 2>&1
    a=$(wall a.json) b=$(wall b.json)
    ratios+=("$(python3 -c "print($b / $a)")")
    echo "  pair $i: per polygon $a s, shared edges $b s"
  done
  local plain shared
  plain=$(peak "$smooth" --format wkt -p 3 "$@" -o out.wkt "$input")
  shared=$(peak "$smooth" --format wkt -p 3 --shared-edges "$@" -o out.wkt "$input")
  python3 - "$name" "$(stat -c %s "$input")" "$plain" "$shared" "${ratios[@]}" <<'PY'
import statistics, sys
name, size, plain, shared = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
ratios = [float(r) for r in sys.argv[5:]]
print(f"{name}: time {statistics.median(ratios):.2f} x the per-polygon run's (median of {len(ratios)} pairs, "
      f"{min(ratios):.2f} to {max(ratios):.2f}); peak RSS {shared / 1024:.0f} MiB against "
      f"{plain / 1024:.1f} MiB per polygon, {shared * 1024 / size:.2f} x the input's {size / 2**20:.0f} MiB")
PY
}
echo "== a million polygons at 3 passes, every core ($(nproc) processors, load $(cut -d' ' -f1-3 /proc/loadavg))"
compare grid grid.wkt
compare doubles real.wkt --arithmetic double

if /usr/bin/python3 -c 'import shapely' 2>/dev/null; then
  echo "== slivers on a 24 x 24 raster (GEOS)"
  "$raster" --width 24 --height 24 --labels 4 --seed 1 > small.wkt
  for passes in 1 2 3; do
    "$smooth" --format wkt -p "$passes" small.wkt > plain.wkt
    "$smooth" --format wkt -p "$passes" --shared-edges small.wkt > shared.wkt
    echo "  $passes passes, per polygon: $(/usr/bin/python3 "$root/tests/cli/coverage_check.py" --report small.wkt plain.wkt)"
    echo "  $passes passes, shared edges: $(/usr/bin/python3 "$root/tests/cli/coverage_check.py" --report small.wkt shared.wkt)"
  done
fi

echo "== arcs given fewer passes on 200 random 40 x 30 rasters at 3 passes"
for jitter in 0 2; do
  reduced=0 rasters=0
  for seed in $(seq 1 200); do
    "$raster" --width 40 --height 30 --labels 3 --seed "$seed" --jitter "$jitter" > r.wkt
    said=$("$smooth" --format wkt -p 3 --shared-edges r.wkt 2>&1 >/dev/null || true)
    n=$(sed -n 's/^lumask-smooth: \([0-9]*\) boundar.*/\1/p' <<<"$said")
    if [[ -n $n ]]; then reduced=$((reduced + n)) rasters=$((rasters + 1)); fi
  done
  echo "  corners moved by up to $jitter: $reduced arcs on $rasters of 200 rasters"
done
