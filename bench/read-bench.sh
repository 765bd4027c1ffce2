#!/usr/bin/env bash
# Measures GET /api/order/get/{id} and GET /api/customer-list on a scaled
# ERP stand-in with wrk, then the same database work run directly
# (bench/direct_reads.cpp) with the same concurrency, and prints both
# figures and their ratio.
#
#   bench/read-bench.sh [SCALE] ["CONNECTIONS..."] [SECONDS]
# SCALE 1000 gives about 100,000 orders (the load takes about two minutes).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ROOT/bench/lib.sh"

SCALE=${1:-1000}
CONNS_LIST=${2:-8 16}
SECS=${3:-20}
PORT=${BENCH_PG_PORT:-55470}
HTTP_PORT=${BENCH_HTTP_PORT:-18080}
DIR=/tmp/korvel-bench-pg-$PORT
WORK=$(mktemp -d)

install_and_build "$ROOT"

bench_fresh_pg
echo "loading demo data at scale $SCALE..."
pg_load "$PORT" "$SCALE"

bench_env "$PORT" "$HTTP_PORT"

USER=${BENCH_USER:-ayse.demir}
ORDER_ID=$(pg_psql "$PORT" -d varne_v3 -At -c \
  "SELECT OrderHeaderID FROM dbo.trOrderHeader h WHERE EXISTS (SELECT 1 FROM dbo.trOrderLine l WHERE l.OrderHeaderID = h.OrderHeaderID) ORDER BY OrderNumber DESC LIMIT 1")

bench_start_server "$WORK"
TOKEN=$(bench_login "$USER")
export BENCH_TOKEN=$TOKEN

run() {
  local name=$1 path=$2 direct=$3 CONNS=$4
  local out rps drps non2xx
  out=$(wrk -t2 -c"$CONNS" -d"${SECS}s" -H "Authorization: Bearer $TOKEN" "http://$LISTEN_ADDR$path")
  rps=$(printf '%s\n' "$out" | awk '/Requests\/sec/ {print $2}')
  non2xx=$(printf '%s\n' "$out" | awk '/Non-2xx/ {print $5}')
  drps=$("$ROOT/build/bench/korvel-bench-direct" $direct "$CONNS" "$SECS" "$ORDER_ID" 2>/dev/null | sed -n 's/.*: \([0-9.]*\) requests\/s.*/\1/p')
  printf '%-16s c=%-3s service %10s req/s   direct %10s req/s   ratio %s%%   (non-2xx: %s)\n' "$name" \
    "$CONNS" "$rps" "$drps" "$(awk -v a="$rps" -v b="$drps" 'BEGIN { if (b > 0) printf "%.0f", 100 * a / b; else print "?" }')" "${non2xx:-0}"
}

echo "scale $SCALE, $SECS s each; order $ORDER_ID; user $USER"
for c in $CONNS_LIST; do
  run "order/get" "/api/order/get/$ORDER_ID" order "$c"
  run "customer-list" "/api/customer-list" customers "$c"
done
