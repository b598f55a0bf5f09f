#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# lumask-smooth at data scale, whole runs timed by hyperfine in rounds (each
# round runs every command of a comparison once, in turn, so that a drift of
# the machine's speed reaches all of them alike; the medians are quoted):
#   - 10,000 hexagons at 3 passes in one run against 10,000 runs;
#   - a million hexagons at 3 passes, in the command's own format and in
#     WKT, with -j 1 and on every core, to /dev/null and to a file, each
#     against cat of the same output bytes to the same place;
#   - one polygon of 65,536 output points less the start of a run (a run
#     of one hexagon), per point, against the same work in process
#     (lumask_bench's BM_SmoothCommand, where it is built);
#   - the million in WKT on every core against PostGIS's ST_ChaikinSmoothing
#     over the same polygons in one query writing WKT to a file with COPY,
#     every parallel worker allowed (as many processes as processors; the
#     plan's and the run's workers are printed), on a throwaway server of
#     its own (a temporary directory, a unix socket there, no TCP), stopped
#     and removed at the end;
#   - the peak RSS of the million against ten polygons (/usr/bin/time -v).
# Usage: bash bench/batch_scale.sh [LUMASK_SMOOTH [PREVIOUS_LUMASK_SMOOTH]];
# without them the command and lumask_bench are built optimised in
# build-bench (with them, the build tree's lumask_bench beside the command
# serves, where there is one); with a previous build, its outputs of the
# million are compared with these byte for byte first. Needs hyperfine and Python 3;
# PostgreSQL and PostGIS (Debian: postgresql postgresql-15-postgis-3) for
# the comparison, which is left out without them.
set -euo pipefail
cd "$(dirname "$0")/.."
for tool in hyperfine python3; do
  command -v "$tool" >/dev/null || { echo "$0 needs $tool" >&2; exit 1; }
done
root=$PWD

bench_exe=
if [[ $# -ge 1 ]]; then
  smooth=$(realpath "$1")
  # The build tree's benchmark beside it, where there is one.
  candidate=$(dirname "$smooth")/../bench/lumask_bench
  [[ -x $candidate ]] && bench_exe=$(realpath "$candidate")
else
  cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMASK_BENCHMARKS=ON >/dev/null
  cmake --build build-bench -j"$(nproc)" --target lumask-smooth lumask_bench >/dev/null
  smooth=$root/build-bench/cli/lumask-smooth
  bench_exe=$root/build-bench/bench/lumask_bench
fi
previous=${2:+$(realpath "$2")}
cores=$(nproc)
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
million=$((1000000 * points_per_hexagon))

# The outputs whose bytes cat copies, and, against a previous build, the
# same bytes from it.
"$smooth" --blocks -o blocks.out hex1m.txt
"$smooth" --format wkt -o wkt.out hex1m.wkt
# The data written back first: the first round does not write beside it.
sync
if [[ -n $previous ]]; then
  "$previous" --blocks -j 1 hex1m.txt | cmp - blocks.out
  "$previous" --format wkt hex1m.wkt | cmp - wkt.out
  echo "the previous build's outputs of the million are the same bytes"
fi

# race NAME ROUNDS CMD...: each round runs every CMD once, in turn, through
# hyperfine (a shell each, its start subtracted); NAME.json holds every
# run's time, and the medians are printed.
race() {
  local name=$1 rounds=$2
  shift 2
  local round
  for ((round = 1; round <= rounds; ++round)); do
    hyperfine --runs 1 --style none --export-json "$name.$round.json" "$@" >/dev/null
  done
  python3 - "$name" "$rounds" <<'EOF'
import json, statistics, sys
name, rounds = sys.argv[1], int(sys.argv[2])
times = {}
for r in range(1, rounds + 1):
    for result in json.load(open(f"{name}.{r}.json"))["results"]:
        times.setdefault(result["command"], []).extend(result["times"])
medians = [statistics.median(t) for t in times.values()]
json.dump(medians, open(f"{name}.json", "w"))
for command, m in zip(times, medians):
    print(f"  {m:8.4f} s  {command}")
EOF
}
median() { python3 -c "import json, sys; print(json.load(open('$1.json'))[$2])"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", a / b }'; }
ns_per_point() { awk -v s="$1" -v n="$2" 'BEGIN { printf "%.1f", s * 1e9 / n }'; }

echo
echo "== 10,000 hexagons at 3 passes: one run against 10,000 runs"
race runs10k 3 "$smooth -o one10k.txt hex10k/*.txt" \
  "for f in hex10k/*.txt; do $smooth \"\$f\"; done > many10k.txt"

echo
echo "== a million hexagons at 3 passes, -j 1 and every core, against cat of the same bytes"
for f in blocks wkt; do
  [[ $f == blocks ]] && args="--blocks hex1m.txt" || args="--format wkt hex1m.wkt"
  race "$f-null" 5 "cat $f.out > /dev/null" "$smooth -j 1 $args > /dev/null" "$smooth $args > /dev/null"
  race "$f-file" 5 "rm -f copy.out; cat $f.out > copy.out" "rm -f run.out; $smooth -j 1 $args > run.out" \
    "rm -f run.out; $smooth $args > run.out"
done

echo
echo "== one polygon of 65,536 points against one hexagon (the start of a run)"
# A few milliseconds a run: many runs resolve them.
hyperfine -N --warmup 5 --runs 200 --export-json single.json "$smooth -o big.out big.txt" \
  "$smooth -o one.out one.txt" | grep -E 'Time|±' || true
read -r single_run single < <(python3 -c '
import json
r = json.load(open("single.json"))["results"]
print(r[0]["median"], r[0]["median"] - r[1]["median"])')
in_process=
if [[ -n $bench_exe ]]; then
  in_process=$(QT_QPA_PLATFORM=offscreen "$bench_exe" --benchmark_filter='BM_SmoothCommand/corners:8192/' \
    --benchmark_repetitions=5 --benchmark_format=json 2>/dev/null | python3 -c '
import json, sys
runs = [b for b in json.load(sys.stdin)["benchmarks"] if b.get("aggregate_name") == "median"]
print(runs[0]["per_point"] * 1e9)')
fi

pg_ratio=
if [[ -n $pg_bin ]] && as_postgres test -x "$pg_bin/initdb"; then
  echo
  echo "== the million in WKT, every core, against PostGIS ST_ChaikinSmoothing in one query, $cores processes"
  mkdir -p pg && chmod 777 pg
  port=$((20000 + RANDOM % 20000))  # names the socket; other servers may be on the default
  as_postgres "$pg_bin/initdb" -D "$work/pg/data" -A trust -U postgres >/dev/null
  # Every processor a process of the query: the leader and cores - 1
  # workers, whatever the table's size would give by itself.
  settings="-c listen_addresses='' -k $work/pg -p $port -c fsync=off -c shared_buffers=512MB"
  settings+=" -c max_worker_processes=$((cores + 8)) -c max_parallel_workers=$cores"
  settings+=" -c max_parallel_workers_per_gather=$cores -c parallel_setup_cost=0 -c parallel_tuple_cost=0"
  as_postgres "$pg_bin/pg_ctl" -D "$work/pg/data" -l "$work/pg/log" -w -o "$settings" start >/dev/null
  server_up=1
  psql=(psql -X -q -h "$work/pg" -p "$port" -U postgres -d postgres -v ON_ERROR_STOP=1)
  "${psql[@]}" -c "create extension postgis" \
    -c "create table hex(geom geometry)" -c "copy hex from '$work/hex1m.wkt'" -c "vacuum analyze hex" \
    -c "alter table hex set (parallel_workers = $((cores - 1)))"
  query="select ST_AsText(ST_ChaikinSmoothing(geom, 3)) from hex"
  "${psql[@]}" -At -c "explain $query" | grep -E 'Gather|Workers'
  # The COPY's own plan as it ran, with the workers it launched.
  "${psql[@]}" -c "load 'auto_explain'" -c "set auto_explain.log_min_duration = 0" \
    -c "set auto_explain.log_analyze = on" -c "copy ($query) to '$work/pg/check.wkt'"
  grep -oE 'Workers (Planned|Launched): [0-9]+' "$work/pg/log" | sort | uniq -c
  race postgis 5 "rm -f run.out; $smooth --format wkt -o run.out hex1m.wkt" \
    "rm -f pg/out.wkt; ${psql[*]} -c \"copy ($query) to '$work/pg/out.wkt'\""
  pg_ratio=$(ratio "$(median postgis 1)" "$(median postgis 0)")
  ls -l run.out pg/out.wkt | awk '{ print $5, $9 }'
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

echo
echo "== summary ($cores processors, $(date -u +%F), load average $(cut -d" " -f1-3 /proc/loadavg))"
printf '10,000 hexagons: one run %.3f s, 10,000 runs %.2f s: %s x\n' "$(median runs10k 0)" "$(median runs10k 1)" \
  "$(ratio "$(median runs10k 1)" "$(median runs10k 0)")"
for f in blocks wkt; do
  for to in null file; do
    cat_s=$(median "$f-$to" 0) one=$(median "$f-$to" 1) all=$(median "$f-$to" 2)
    printf 'a million hexagons, %s, to %s: cat %.3f s; -j 1 %.3f s (%s ns/point, %s x cat); every core %.3f s (%s ns/point, %s x cat)\n' \
      "$f" "$([[ $to == null ]] && echo /dev/null || echo a file)" "$cat_s" "$one" "$(ns_per_point "$one" $million)" \
      "$(ratio "$one" "$cat_s")" "$all" "$(ns_per_point "$all" $million)" "$(ratio "$all" "$cat_s")"
  done
done
printf 'one polygon of 65,536 points: %.4f s a run, %.4f s of it past the start: %s ns/point' \
  "$single_run" "$single" "$(ns_per_point "$single" 65536)"
if [[ -n $in_process ]]; then
  printf '; in process %.1f ns/point: %s x\n' "$in_process" \
    "$(awk -v c="$single" -v p="$in_process" 'BEGIN { printf "%.1f", c * 1e9 / 65536 / p }')"
else
  printf '\n'
fi
if [[ -n $pg_ratio ]]; then
  printf 'PostGIS one query %.2f s, lumask-smooth every core %.3f s: %s x faster\n' "$(median postgis 1)" \
    "$(median postgis 0)" "$pg_ratio"
fi
echo "peak RSS: ten polygons $rss_10 kB; a million $rss_1m kB (-j 1: $rss_1m_j1 kB, wkt: $rss_1m_wkt kB)"
