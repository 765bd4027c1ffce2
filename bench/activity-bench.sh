#!/usr/bin/env bash
# Loads one route with wrk at many connections and checks that the activity
# log kept up: every answered request must have left its route_access row
# (the queue holds 1000 entries and drops what does not fit).
#
#   bench/activity-bench.sh [CONNECTIONS] [SECONDS] [PATH...]
# Defaults: 256 connections, 60 s, the cheapest routes (exchange rate from
# its cache, and one order).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ROOT/bench/lib.sh"

CONNS=${1:-256}
SECS=${2:-60}
shift $(($# < 2 ? $# : 2))
PORT=${BENCH_PG_PORT:-55470}
HTTP_PORT=${BENCH_HTTP_PORT:-18080}
DIR=/tmp/korvel-bench-pg-$PORT
WORK=$(mktemp -d)

install_and_build "$ROOT"

bench_fresh_pg
pg_load "$PORT" 1

bench_env "$PORT" "$HTTP_PORT"

USER=${BENCH_USER:-ayse.demir}
ORDER_ID=$(pg_psql "$PORT" -d varne_v3 -At -c \
  "SELECT OrderHeaderID FROM dbo.trOrderHeader ORDER BY OrderNumber DESC LIMIT 1")
if [ $# -gt 0 ]; then PATHS=("$@"); else PATHS=("/api/today-currency?code=USD" "/api/order/get/$ORDER_ID"); fi

# Every route runs on a freshly started service (each run ends with its
# orderly stop); the log is appended to, so each stop's report stays in it.
bench_start_server "$WORK"
TOKEN=$(bench_login "$USER")

echo "$CONNS connections, $SECS s per route"
for path in "${PATHS[@]}"; do
  [ -n "${SERVER_PID:-}" ] || bench_start_server "$WORK"
  target=${path%%\?*}
  pg_psql "$PORT" -d reruva2v -c "DELETE FROM mk_user_activity_log"
  out=$(wrk -t2 -c"$CONNS" -d"${SECS}s" --timeout 10s -H "Authorization: Bearer $TOKEN" "http://$LISTEN_ADDR$path")
  answered=$(printf '%s\n' "$out" | awk '/requests in/ {print $1}')
  rps=$(printf '%s\n' "$out" | awk '/Requests\/sec/ {print $2}')
  non2xx=$(printf '%s\n' "$out" | awk '/Non-2xx/ {print $5}')
  # An orderly stop writes what is still queued; what was dropped is gone.
  kill -TERM "$SERVER_PID"; wait "$SERVER_PID" 2>/dev/null || true; SERVER_PID=
  rows=$(pg_psql "$PORT" -d reruva2v -At -c \
    "SELECT count(*) FROM mk_user_activity_log WHERE action_type = 'route_access' AND action_target = '$target'")
  # wrk does not count the requests still open when it stops, which the
  # service may still answer and log: rows may exceed answered by up to
  # one per connection.
  printf '%-28s %9s req/s  answered %8s  activity rows %8s  missing %s  (non-2xx: %s)\n' "$target" "$rps" \
    "$answered" "$rows" "$(( answered > rows ? answered - rows : 0 ))" "${non2xx:-0}"
  # What the orderly stop reported: entries still queued are written then,
  # so anything missing was dropped by a full queue while the load ran.
  grep -a -E "auditlog kuyruğu|auditlog: " "$WORK/server.log" | tail -n 1
done
