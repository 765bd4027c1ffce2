#!/usr/bin/env bash
# Measures GET /api/orders/list (with and without a search) and
# GET /api/orders/export on a scaled ERP stand-in with wrk, then the same
# statement run directly on the ERP pool (bench/direct_order_list.cpp) at the
# same concurrency, and prints both figures and their ratio; then the
# statement's own time, and the service's peak resident memory after the
# exports of the whole list.
#
#   bench/orderlist-bench.sh [SCALE] ["CONNECTIONS..."] [SECONDS] [SEARCH]
# SCALE 1000 gives about 100,000 orders. Before it, the statements' own
# times are also taken at the scales in SMALL_SCALES (default 100), to show
# how they grow with the rows they return. BENCH_PG_READY=1 uses the
# databases already loaded on BENCH_PG_PORT instead of loading them (and
# skips the smaller scales).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ROOT/bench/lib.sh"

SCALE=${1:-1000}
CONNS_LIST=${2:-1 8}
SECS=${3:-30}
SEARCH=${4:-sezon}
PORT=${BENCH_PG_PORT:-55470}
HTTP_PORT=${BENCH_HTTP_PORT:-18080}
DIR=/tmp/korvel-bench-pg-$PORT
WORK=$(mktemp -d)

install_and_build "$ROOT"

KEEP_PG=${BENCH_PG_READY:-}
trap bench_cleanup EXIT
bench_env "$PORT" "$HTTP_PORT"
DIRECT="$ROOT/build/bench/korvel-bench-orderlist"

# Each statement alone, one at a time: its time and the rows it returns.
statement_times() {
  local what
  for what in list search export; do
    "$DIRECT" "$what" 1 10 "$SEARCH" 2>/dev/null | sed "s/^/scale $1, statement alone: /"
  done
}

if [ -z "${BENCH_PG_READY:-}" ]; then
  pg_stop "$DIR"
  pg_start "$DIR" "$PORT"
  for small in ${SMALL_SCALES-100}; do
    [ "$small" = "$SCALE" ] && continue
    echo "loading demo data at scale $small..."
    pg_load "$PORT" "$small"
    statement_times "$small"
  done
  echo "loading demo data at scale $SCALE..."
  pg_load "$PORT" "$SCALE"
fi
statement_times "$SCALE"

# An administrator: the list and the export of every market, the largest answers.
USER=${BENCH_USER:-admin}
bench_start_server "$WORK"

# A fresh access token (they live 15 minutes; a whole run takes longer).
TOKEN=$(bench_login "$USER")

# Memory first, on the freshly started service: its peak resident size
# after one export of the whole list is the peak of that export.
peak() { awk '/VmHWM/ {printf "%.1f MB", $2 / 1024}' "/proc/$SERVER_PID/status"; }
echo "service resident size after start: $(awk '/VmRSS/ {printf "%.1f MB", $2 / 1024}' "/proc/$SERVER_PID/status")"
curl -s -o "$WORK/orders.xlsx" -w 'export of the whole list: status %{http_code}, %{size_download} bytes, %{time_total} s\n' \
  -H "Authorization: Bearer $TOKEN" "http://$LISTEN_ADDR/api/orders/export"
echo "service peak RSS during that export: $(peak)"

run() {
  local name=$1 path=$2 direct=$3 conns=$4
  local out rps drps non2xx
  TOKEN=$(bench_login "$USER")
  out=$(wrk -t1 -c"$conns" -d"${SECS}s" --timeout 300s -H "Authorization: Bearer $TOKEN" "http://$LISTEN_ADDR$path")
  rps=$(printf '%s\n' "$out" | awk '/Requests\/sec/ {print $2}')
  non2xx=$(printf '%s\n' "$out" | awk '/Non-2xx/ {print $5}')
  drps=$("$DIRECT" "$direct" "$conns" "$SECS" "$SEARCH" 2>/dev/null | sed -n 's/.*: \([0-9.]*\) requests\/s.*/\1/p')
  printf '%-14s c=%-3s service %8s req/s   direct %8s req/s   ratio %s   (non-2xx: %s)\n' "$name" "$conns" \
    "$rps" "$drps" "$(awk -v a="$rps" -v b="$drps" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "?" }')" \
    "${non2xx:-0}"
}

ENC_SEARCH=$(printf '%s' "$SEARCH" | od -An -tx1 | tr -d ' \n' | sed 's/../%&/g')
echo "scale $SCALE, $SECS s each; user $USER; search \"$SEARCH\""
for c in $CONNS_LIST; do
  run "list" "/api/orders/list" list "$c"
  run "list?search" "/api/orders/list?search=$ENC_SEARCH" search "$c"
  run "export" "/api/orders/export" export "$c"
done
echo "service peak RSS over the whole run: $(peak)"
