#!/usr/bin/env bash
# Measures the catalogue routes on the scaled ERP stand-in:
#   1. the inventory statement's time at each scale (it must stay flat: only
#      the product's own stock rows are read, however large the stock grows);
#   2. at the last scale, GET /api/order-inventory (a product stocked in many
#      colours) and GET /api/products through the service with wrk, against
#      the same work run directly in-process (bench/catalog_direct.cpp) at the
#      same concurrency: the bare ERP statement, and all the database work of
#      the route (the route guard's look-up, the statement, the activity row)
#      with its JSON answer. Prints the rates and the service's share of each.
#
#   bench/catalog-bench.sh ["SCALES"] ["CONNECTIONS..."] [SECONDS]
# Defaults: scales "100 1000", connections "1 8", 15 s per run, each run
# repeated BENCH_ROUNDS times (default 3). Scale 1000 takes a few minutes to
# load.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ROOT/bench/lib.sh"

SCALES=${1:-100 1000}
CONNS_LIST=${2:-1 8}
SECS=${3:-15}
ROUNDS=${BENCH_ROUNDS:-3}
PORT=${BENCH_PG_PORT:-55471}
HTTP_PORT=${BENCH_HTTP_PORT:-18081}
DIR=/tmp/korvel-bench-pg-$PORT
WORK=$(mktemp -d)
CODE=VR25Y-GML-003   # ten colours, stock in all seven sales warehouses
COLOR=LCV
DIRECT=$ROOT/build/bench/korvel-bench-catalog

install_and_build "$ROOT"

bench_fresh_pg

bench_env "$PORT" "$HTTP_PORT"

# The inventory statement's execution time inside the database (EXPLAIN
# ANALYZE of the prepared statement, generic plan as a pooled connection
# uses it), nine runs, one figure in milliseconds per line.
explain_times() {
  {
    echo "SET search_path = dbo; SET plan_cache_mode = force_generic_plan;"
    echo "PREPARE inv AS"
    grep -v '^--' "$ROOT/sql/erp/order_inventory.pg.sql"
    echo ";"
    for _ in $(seq 1 9); do echo "EXPLAIN (ANALYZE, TIMING OFF) EXECUTE inv('$1', '$2', ' ');"; done
  } | pg_psql "$PORT" -d varne_v3 -At | sed -n 's/^Execution Time: \([0-9.]*\) ms$/\1/p'
}

for SCALE in $SCALES; do
  echo "loading demo data at scale $SCALE..."
  pg_load "$PORT" "$SCALE"
  rows=$(pg_psql "$PORT" -d varne_v3 -At -c "SELECT count(*) FROM dbo.trStock")
  printf 'scale %-5s trStock rows %-8s ' "$SCALE" "$rows"
  "$DIRECT" latency inventory 300 "$CODE" "$COLOR"
  printf '%-34s inventory statement in the database: median %s ms of 9 EXPLAIN ANALYZE runs\n' "" \
    "$(explain_times "$CODE" "$COLOR" | sort -n | sed -n 5p)"
done

USER=${BENCH_USER:-ayse.demir}
bench_start_server "$WORK"
TOKEN=$(bench_login "$USER")
export BENCH_TOKEN=$TOKEN

rate() { sed -n 's/.*: \([0-9.]*\) requests\/s.*/\1/p'; }
pct() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.0f%%", 100 * a / b; else print "?" }'; }

median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

# The three measurements alternate, ROUNDS times, and each figure is the
# median of its rounds: on a shared or virtual machine the speed drifts over
# minutes, and measuring each side in one block would compare two moments.
run() {
  local name=$1 path=$2 what=$3 conns=$4 out non2xx=0 n rps stmt hand
  local -a r_rps=() r_stmt=() r_hand=()
  for _ in $(seq 1 "$ROUNDS"); do
    out=$(wrk -t"$(( conns < 2 ? 1 : 2 ))" -c"$conns" -d"${SECS}s" -H "Authorization: Bearer $TOKEN" "http://$LISTEN_ADDR$path")
    r_rps+=("$(printf '%s\n' "$out" | awk '/Requests\/sec/ {print $2}')")
    n=$(printf '%s\n' "$out" | awk '/Non-2xx/ {print $5}')
    non2xx=$((non2xx + ${n:-0}))
    r_stmt+=("$("$DIRECT" statement "$what" "$conns" "$SECS" "$CODE" "$COLOR" | rate)")
    r_hand+=("$("$DIRECT" handler "$what" "$conns" "$SECS" "$CODE" "$COLOR" | rate)")
  done
  rps=$(printf '%s\n' "${r_rps[@]}" | median)
  stmt=$(printf '%s\n' "${r_stmt[@]}" | median)
  hand=$(printf '%s\n' "${r_hand[@]}" | median)
  printf '%-16s c=%-2s service %9s req/s | statement %9s req/s  ratio %5s | route database work %9s req/s  ratio %5s | non-2xx %s\n' \
    "$name" "$conns" "$rps" "$stmt" "$(pct "$rps" "$stmt")" "$hand" "$(pct "$rps" "$hand")" "$non2xx"
  printf '%-21s rounds: service %s | statement %s | route database work %s\n' "" \
    "${r_rps[*]}" "${r_stmt[*]}" "${r_hand[*]}"
}

echo "scale ${SCALE}, median of $ROUNDS alternating rounds of $SECS s each; inventory of $CODE colour $COLOR; user $USER"
for c in $CONNS_LIST; do
  run "order-inventory" "/api/order-inventory?code=$CODE&color=$COLOR" inventory "$c"
  run "products" "/api/products" products "$c"
done
