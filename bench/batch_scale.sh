#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# lumask-smooth at data scale, whole runs timed side by side by farm-bench
# (each pair run in turn, A B A B ..., the ratio taken pair by pair):
#   - 10,000 hexagons at 3 passes in one run against 10,000 runs;
#   - a million hexagons at 3 passes in one run to a file, every core
#     against -j 1, in the command's own format and in WKT, in ns per output
#     point; and the single-polygon figure beside them: one polygon of
#     65,536 output points, less the start of a run;
#   - the million in WKT on every core against PostGIS's ST_ChaikinSmoothing
#     over the same polygons in one query writing WKT to a file, on a
#     throwaway server of its own (a temporary directory, a unix socket
#     there, no TCP), stopped and removed at the end;
#   - the peak RSS of the million against ten polygons (/usr/bin/time -v).
# Usage: bash bench/batch_scale.sh [LUMASK_SMOOTH]; without it the command
# is built optimised in build-bench. Needs farm-bench and hyperfine;
# PostgreSQL and PostGIS (Debian: postgresql postgresql-15-postgis-3) for
# the comparison, which is left out without them.
set -euo pipefail
cd "$(dirname "$0")/.."
for tool in farm-bench hyperfine python3; do
  command -v "$tool" >/dev/null || { echo "$0 needs $tool" >&2; exit 1; }
done
root=$PWD

if [[ $# -ge 1 ]]; then
  smooth=$(realpath "$1")
else
  cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMASK_BENCHMARKS=ON >/dev/null
  cmake --build build-bench -j"$(nproc)" --target lumask-smooth >/dev/null
  smooth=$root/build-bench/cli/lumask-smooth
fi
pg_bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 || true)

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
python3 "$root/bench/hexagons.py" 10000 files hex10k
python3 "$root/bench/hexagons.py" 1000000 blocks > hex1m.txt
python3 "$root/bench/hexagons.py" 1000000 wkt > hex1m.wkt
python3 "$root/bench/hexagons.py" 10 blocks > hex10.txt
# One polygon of 8192 corners round a circle: 65,536 points at 3 passes.
python3 -c '
import math
for k in range(8192):
    a = 2 * math.pi * k / 8192
    print(round(20000 * math.cos(a)), round(20000 * math.sin(a)))' > big.txt
cp hex10k/0000000.txt one.txt
points_per_hexagon=48

# The median of a figure from farm-bench's table: "A wall s" or "A/B wall".
median() { awk -v who="$2" -v what="$3" '$1 == who && $2 == what { print (who ~ /\// ? $4 : $5); exit }' "$1"; }
pair() {  # pair NAME RUNS A B: each a shell command; farm-bench's table in NAME.txt
  local name=$1 runs=$2
  printf '%s\n' "$3" > "$name-a.sh"
  printf '%s\n' "$4" > "$name-b.sh"
  farm-bench -n "$runs" --timeout 1200 --vs "sh $work/$name-b.sh" -- sh "$work/$name-a.sh" > "$name.txt" 2>&1
  sed -n '1,3p;/wall/p' "$name.txt"
}
ns_per_point() { awk -v s="$1" -v n="$2" 'BEGIN { printf "%.2f", s * 1e9 / n }'; }

echo
echo "== 10,000 hexagons at 3 passes: one run against 10,000 runs"
pair runs10k 3 "$smooth -o one10k.txt hex10k/*.txt" \
  "for f in hex10k/*.txt; do $smooth \"\$f\"; done > many10k.txt"

echo
echo "== a million hexagons at 3 passes to a file, every core against -j 1"
pair blocks 5 "rm -f out.txt; $smooth --blocks -o out.txt hex1m.txt" \
  "rm -f out.txt; $smooth --blocks -j 1 -o out.txt hex1m.txt"
pair wkt 5 "rm -f out.wkt; $smooth --format wkt -o out.wkt hex1m.wkt" \
  "rm -f out.wkt; $smooth --format wkt -j 1 -o out.wkt hex1m.wkt"

echo
echo "== one polygon of 65,536 points against one hexagon (the start of a run)"
# A few milliseconds a run: hyperfine's many runs resolve them better.
hyperfine -N --warmup 5 --runs 200 --export-json single.json "$smooth -o big.out big.txt" \
  "$smooth -o one.out one.txt" | grep -E 'Time|±' || true
read -r single_run single < <(python3 -c '
import json
r = json.load(open("single.json"))["results"]
print(r[0]["median"], r[0]["median"] - r[1]["median"])')

pg_ratio=
if [[ -n $pg_bin ]] && as_postgres test -x "$pg_bin/initdb"; then
  echo
  echo "== the million in WKT, every core, against PostGIS ST_ChaikinSmoothing in one query"
  mkdir -p pg && chmod 777 pg
  port=$((20000 + RANDOM % 20000))  # names the socket; other servers may be on the default
  as_postgres "$pg_bin/initdb" -D "$work/pg/data" -A trust -U postgres >/dev/null
  as_postgres "$pg_bin/pg_ctl" -D "$work/pg/data" -l "$work/pg/log" -w \
    -o "-c listen_addresses='' -k $work/pg -p $port -c fsync=off -c shared_buffers=512MB" start >/dev/null
  server_up=1
  psql=(psql -X -q -h "$work/pg" -p "$port" -U postgres -d postgres -v ON_ERROR_STOP=1)
  "${psql[@]}" -c "create extension postgis" \
    -c "create table hex(geom geometry)" -c "copy hex from '$work/hex1m.wkt'" -c "vacuum analyze hex"
  "${psql[@]}" -At -c "select ST_AsText(ST_ChaikinSmoothing(geom, 3)) from hex limit 1" | head -c 120
  echo " ..."
  pair postgis 5 "rm -f out.wkt; $smooth --format wkt -o out.wkt hex1m.wkt" \
    "rm -f pg/out.wkt; ${psql[*]} -c \"copy (select ST_AsText(ST_ChaikinSmoothing(geom, 3)) from hex) to '$work/pg/out.wkt'\""
  pg_ratio=$(median postgis.txt A/B wall)
  ls -l out.wkt pg/out.wkt | awk '{ print $5, $9 }'
else
  echo "PostgreSQL with PostGIS is not installed (Debian: postgresql postgresql-15-postgis-3): no comparison"
fi

echo
echo "== peak RSS"
rss() { /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F': ' '/Maximum resident/ { print $2 }'; }
rss_10=$(rss "$smooth" --blocks -o out10.txt hex10.txt)
rss_1m=$(rss "$smooth" --blocks -o out.txt hex1m.txt)
rss_1m_j1=$(rss "$smooth" --blocks -j 1 -o out.txt hex1m.txt)
rss_1m_wkt=$(rss "$smooth" --format wkt -o out.wkt hex1m.wkt)

million=$((1000000 * points_per_hexagon))
echo
echo "== summary ($(nproc) processors, $(date -u +%F), load average $(cut -d" " -f1-3 /proc/loadavg))"
printf '10,000 hexagons: one run %s s, 10,000 runs %s s: %.0f x\n' "$(median runs10k.txt A wall)" \
  "$(median runs10k.txt B wall)" "$(awk -v r="$(median runs10k.txt A/B wall)" 'BEGIN { print 1 / r }')"
for f in blocks wkt; do
  printf 'a million hexagons, %s: every core %s s (%s ns/point), -j 1 %s s (%s ns/point)\n' "$f" \
    "$(median $f.txt A wall)" "$(ns_per_point "$(median $f.txt A wall)" $million)" \
    "$(median $f.txt B wall)" "$(ns_per_point "$(median $f.txt B wall)" $million)"
done
printf 'one polygon of 65,536 points: %.4f s a run, %.4f s of it past the start: %s ns/point\n' \
  "$single_run" "$single" "$(ns_per_point "$single" 65536)"
printf -- '-j 1 per point against one polygon: blocks %.2f x, wkt %.2f x\n' \
  "$(awk -v a="$(median blocks.txt B wall)" -v s="$single" -v n=$million 'BEGIN { print (a / n) / (s / 65536) }')" \
  "$(awk -v a="$(median wkt.txt B wall)" -v s="$single" -v n=$million 'BEGIN { print (a / n) / (s / 65536) }')"
if [[ -n $pg_ratio ]]; then
  printf 'PostGIS one query %s s, lumask-smooth every core %s s: %.1f x faster\n' "$(median postgis.txt B wall)" \
    "$(median postgis.txt A wall)" "$(awk -v r="$pg_ratio" 'BEGIN { print 1 / r }')"
fi
echo "peak RSS: ten polygons $rss_10 kB; a million $rss_1m kB (-j 1: $rss_1m_j1 kB, wkt: $rss_1m_wkt kB)"
