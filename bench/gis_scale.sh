#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# lumask-smooth on real coordinates at data scale, against PostGIS and turf:
# a million hexagons at longitude and latitude (bench/hexagons.py) at 3
# passes,
#   - in WKT with --arithmetic double and in GeoJSON text sequences, on
#     every core and with -j 1, to a file;
#   - PostGIS's ST_ChaikinSmoothing over the same table in one query,
#     COPY (SELECT ST_AsText(...)) to a file, every parallel worker allowed
#     (the plan is printed to show them), and once more with none (the
#     per-core cost beside -j 1's), on a throwaway server of its own
#     (a temporary directory, a unix socket there, no TCP), removed at the
#     end;
#   - cat of the same output bytes to a file, as the floor that writing
#     them sets;
#   - turf's polygonSmooth over the same hexagons as one FeatureCollection
#     under node, where turf is installed (NODE_PATH, or TURF_DIR naming an
#     npm prefix: npm install --prefix DIR @turf/turf);
# each command run once a round, the rounds in turn (A B C ... A B C ...,
# hyperfine), medians quoted and ratios taken round by round; and the peak
# RSS (/usr/bin/time -v) of the text sequences against ten hexagons, and of
# the FeatureCollection read whole against its size. Given an older
# build as well, its outputs of the million are first compared with these
# byte for byte, and its WKT and text-sequence runs join the rounds.
# Usage: bash bench/gis_scale.sh [LUMASK_SMOOTH [PREVIOUS_LUMASK_SMOOTH]];
# ROUNDS (5) sets the rounds. Needs hyperfine, python3 and GNU time; PostgreSQL with PostGIS
# (Debian: postgresql postgresql-15-postgis-3) and node with turf for the
# comparisons, each left out without them.
set -euo pipefail
cd "$(dirname "$0")/.."
for tool in hyperfine python3 /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "$0 needs $tool" >&2; exit 1; }
done
root=$PWD
rounds=${ROUNDS:-5}

if [[ $# -ge 1 ]]; then
  smooth=$(realpath "$1")
else
  cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMASK_BENCHMARKS=ON >/dev/null
  cmake --build build-bench -j"$(nproc)" --target lumask-smooth >/dev/null
  smooth=$root/build-bench/cli/lumask-smooth
fi
previous=${2:+$(realpath "$2")}
pg_bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 || true)
[[ -n ${TURF_DIR:-} ]] && export NODE_PATH=$TURF_DIR/node_modules
turf=
command -v node >/dev/null && node -e 'require("@turf/turf")' 2>/dev/null && turf=1

work=$(mktemp -d)
chmod 755 "$work"
server_up=
as_postgres() {
  if [[ $(id -u) -eq 0 ]]; then runuser -u postgres -- "$@"; else "$@"; fi
}
cleanup() {
  [[ -n $server_up ]] && as_postgres "$pg_bin/pg_ctl" -D "$work/pg/data" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"

echo "data in $work"
for form in wkt geojsonseq geojson; do
  python3 "$root/bench/hexagons.py" 1000000 "lonlat-$form" > "hex1m.$form"
  python3 "$root/bench/hexagons.py" 10 "lonlat-$form" > "hex10.$form"
done
chmod 644 hex1m.*
points=$((1000000 * 49))  # a hexagon's ring at 3 passes: 6 * 8 points and the closing one

names=(wkt wkt-j1 seq seq-j1)
commands=("$smooth --format wkt --arithmetic double -p 3 -o out.wkt hex1m.wkt"
          "$smooth --format wkt --arithmetic double -p 3 -j 1 -o out.wkt hex1m.wkt"
          "$smooth --format geojsonseq -p 3 -o out.seq hex1m.geojsonseq"
          "$smooth --format geojsonseq -p 3 -j 1 -o out.seq hex1m.geojsonseq")
# The bytes that cat writes, replacing its file each round as the runs do.
"$smooth" --format wkt --arithmetic double -p 3 -o ref.wkt hex1m.wkt
"$smooth" --format geojsonseq -p 3 -o ref.seq hex1m.geojsonseq
names+=(cat-wkt cat-seq)
commands+=("cat ref.wkt > cat.wkt" "cat ref.seq > cat.seq")
# The data written back first: the first round does not write beside it.
sync
if [[ -n $previous ]]; then
  for form in wkt geojsonseq geojson; do
    [[ $form == wkt ]] && args="--format wkt --arithmetic double" || args="--format $form"
    cmp <("$previous" $args -p 3 "hex1m.$form") <("$smooth" $args -p 3 "hex1m.$form")
  done
  echo "the previous build's outputs of the million are the same bytes"
  names+=(old-wkt old-wkt-j1 old-seq old-seq-j1)
  for c in "${commands[@]:0:4}"; do commands+=("${c//$smooth/$previous}"); done
fi

if [[ -n $pg_bin ]] && as_postgres test -x "$pg_bin/initdb"; then
  mkdir -p pg && chmod 777 pg
  as_postgres "$pg_bin/initdb" -D "$work/pg/data" -A trust -U postgres >/dev/null
  workers=$(nproc)
  as_postgres "$pg_bin/pg_ctl" -D "$work/pg/data" -l "$work/pg/log" -w \
    -o "-c listen_addresses='' -k $work/pg -c fsync=off -c shared_buffers=512MB -c max_worker_processes=$((workers + 8)) -c max_parallel_workers=$workers -c max_parallel_workers_per_gather=$workers -c parallel_setup_cost=0 -c parallel_tuple_cost=0" \
    start >/dev/null
  server_up=1
  psql=(psql -X -q -h "$work/pg" -U postgres -d postgres -v ON_ERROR_STOP=1)
  "${psql[@]}" -c "create extension postgis" -c "create table hex(geom geometry)" \
    -c "copy hex from '$work/hex1m.wkt'" -c "alter table hex set (parallel_workers = $workers)" -c "vacuum analyze hex"
  echo "PostGIS's plan:"
  "${psql[@]}" -At -c "explain select ST_AsText(ST_ChaikinSmoothing(geom, 3)) from hex" | sed 's/^/  /'
  # The COPY's own plan as it ran, with the workers it launched.
  "${psql[@]}" -c "load 'auto_explain'" -c "set auto_explain.log_min_duration = 0" \
    -c "set auto_explain.log_analyze = on" \
    -c "copy (select ST_AsText(ST_ChaikinSmoothing(geom, 3)) from hex) to '$work/pg/check.wkt'"
  grep -oE 'Workers (Planned|Launched): [0-9]+' "$work/pg/log" | sort | uniq -c
  # And on one core, the per-core cost beside -j 1's.
  names+=(postgis postgis-j1)
  commands+=("${psql[*]} -c \"copy (select ST_AsText(ST_ChaikinSmoothing(geom, 3)) from hex) to '$work/pg/out.wkt'\""
             "${psql[*]} -c 'set max_parallel_workers_per_gather = 0' -c \"copy (select ST_AsText(ST_ChaikinSmoothing(geom, 3)) from hex) to '$work/pg/out.wkt'\"")
else
  echo "PostgreSQL with PostGIS is not installed (Debian: postgresql postgresql-15-postgis-3): no comparison"
fi
if [[ -n $turf ]]; then
  names+=(turf)
  commands+=("node $root/bench/turf_smooth.js hex1m.geojson out-turf.geojson 3")
else
  echo "node with turf is not installed (npm install --prefix DIR @turf/turf, then TURF_DIR=DIR): no comparison"
fi

echo
echo "== $rounds rounds of ${names[*]}"
for ((r = 1; r <= rounds; r++)); do
  hyperfine --runs 1 --export-json "round$r.json" "${commands[@]}" >/dev/null
  printf 'round %d:' "$r"
  python3 -c '
import json, sys
print("".join(" %.2f" % x["median"] for x in json.load(open(sys.argv[1]))["results"]))' "round$r.json"
done

echo
echo "== peak RSS"
rss() { /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F': ' '/Maximum resident/ { print $2 }'; }
rss_seq10=$(rss "$smooth" --format geojsonseq -p 3 -o out10.seq hex10.geojsonseq)
rss_seq=$(rss "$smooth" --format geojsonseq -p 3 -o out.seq hex1m.geojsonseq)
rss_seq_j1=$(rss "$smooth" --format geojsonseq -p 3 -j 1 -o out.seq hex1m.geojsonseq)
rss_fc=$(rss "$smooth" --format geojson -p 3 -o out.geojson hex1m.geojson)
fc_kb=$(( $(stat -c %s hex1m.geojson) / 1024 ))

echo
echo "== summary ($(nproc) processors, $(date -u +%F), load average $(cut -d" " -f1-3 /proc/loadavg))"
python3 - "$rounds" "$points" "${names[@]}" <<'EOF'
import json, statistics, sys
rounds, points, names = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3:]
runs = [dict(zip(names, (x["median"] for x in json.load(open(f"round{r}.json"))["results"])))
        for r in range(1, rounds + 1)]
median = lambda name: statistics.median(run[name] for run in runs)
ratio = lambda a, b: statistics.median(run[b] / run[a] for run in runs)
for name in names:
    per = f", {median(name) * 1e9 / points:.1f} ns a point" if name.removeprefix("old-") in ("wkt", "wkt-j1", "seq", "seq-j1") else ""
    print(f"{name}: {median(name):.2f} s{per}")
for other in ("postgis", "turf"):
    if other in names:
        print(f"{other} against every core: WKT {ratio('wkt', other):.1f} x, text sequences {ratio('seq', other):.1f} x")
if "postgis-j1" in names:
    print(f"postgis on one core against -j 1: WKT {ratio('wkt-j1', 'postgis-j1'):.1f} x")
print(f"cat of the same bytes to a file: WKT {median('cat-wkt'):.2f} s, every core {ratio('cat-wkt', 'wkt'):.2f} x that; "
      f"text sequences {median('cat-seq'):.2f} s, every core {ratio('cat-seq', 'seq'):.2f} x that")
print(f"text sequences against WKT per point: every core {ratio('wkt', 'seq'):.2f} x, -j 1 {ratio('wkt-j1', 'seq-j1'):.2f} x")
if "old-wkt" in names:
    print("the previous build against this one: " + ", ".join(f"{name} {ratio(name, 'old-' + name):.2f} x"
                                                          for name in ("wkt", "wkt-j1", "seq", "seq-j1")))
EOF
echo "peak RSS: text sequences, ten hexagons $rss_seq10 kB, a million $rss_seq kB (-j 1: $rss_seq_j1 kB)"
echo "peak RSS: the FeatureCollection of $fc_kb kB read whole: $rss_fc kB"
