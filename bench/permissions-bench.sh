#!/usr/bin/env bash
# Measures GET /api/permissions/routes and GET /api/permissions/effective
# with wrk, then the same database work run directly
# (bench/direct_permissions.cpp) at the same concurrency, and prints both
# figures and their ratio. The service should reach at least 80%.
#
#   bench/permissions-bench.sh ["CONNECTIONS..."] [SECONDS]
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ROOT/bench/lib.sh"

CONNS_LIST=${1:-8}
SECS=${2:-20}
PORT=${BENCH_PG_PORT:-55470}
HTTP_PORT=${BENCH_HTTP_PORT:-18080}
DIR=/tmp/korvel-bench-pg-$PORT
WORK=$(mktemp -d)

install_and_build "$ROOT"

bench_fresh_pg
pg_load "$PORT" 1

bench_env "$PORT" "$HTTP_PORT"

# A sales user: a role, one department, and the route guard's full chain.
USER=${BENCH_USER:-ayse.demir}
bench_start_server "$WORK"
TOKEN=$(bench_login "$USER")
export BENCH_TOKEN=$TOKEN

run() {
  local name=$1 path=$2 mode=$3 CONNS=$4
  local out rps drps non2xx
  out=$(wrk -t2 -c"$CONNS" -d"${SECS}s" -H "Authorization: Bearer $TOKEN" "http://$LISTEN_ADDR$path")
  rps=$(printf '%s\n' "$out" | awk '/Requests\/sec/ {print $2}')
  non2xx=$(printf '%s\n' "$out" | awk '/Non-2xx/ {print $5}')
  drps=$("$ROOT/build/bench/korvel-bench-permissions" "$mode" "$CONNS" "$SECS" 2>/dev/null | sed -n 's/.*: \([0-9.]*\) requests\/s.*/\1/p')
  printf '%-22s c=%-3s service %10s req/s   direct %10s req/s   ratio %s%%   (non-2xx: %s)\n' "$name" \
    "$CONNS" "$rps" "$drps" "$(awk -v a="$rps" -v b="$drps" 'BEGIN { if (b > 0) printf "%.0f", 100 * a / b; else print "?" }')" "${non2xx:-0}"
}

echo "$SECS s each; user $USER"
for c in $CONNS_LIST; do
  run "permissions/routes" "/api/permissions/routes" routes "$c"
  run "permissions/effective" "/api/permissions/effective" effective "$c"
done
