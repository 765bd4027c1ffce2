#!/usr/bin/env bash
# PostgreSQL stopped for a while under load, and nothing lost: authorised
# reads of GET /api/today-currency (wrk, 8 connections) for SECONDS while
# the application database is stopped for OUTAGE seconds in the middle.
# Reports what the clients got, how long the service took to answer
# normally after the restart, the activity rows against the answered
# requests, the entries the service counted as lost, and how many lines
# it logged about the outage.
#
#   bench/outage.sh [SECONDS] [OUTAGE]   (default: 45 20)
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ROOT/bench/lib.sh"

SECS=${1:-45}
OUTAGE=${2:-20}
PORT=${BENCH_PG_PORT:-55471}
HTTP_PORT=${BENCH_HTTP_PORT:-18081}
SERVER=${KORVEL_SERVER:-$ROOT/build/korvel-server}
DIR=/tmp/korvel-bench-pg-$PORT
WORK=$(mktemp -d)
chmod 755 "$WORK"

[ -n "${KORVEL_SERVER:-}" ] || install_and_build "$ROOT"
bench_fresh_pg
pg_load "$PORT" 1
bench_env "$PORT" "$HTTP_PORT"
export ACTIVITY_SPOOL_DIR=$WORK/spool LOG_LEVEL=info
URL=http://$LISTEN_ADDR
bench_start_server "$WORK" "$SERVER"
TOKEN=$(bench_login "${BENCH_USER:-zeynep.arslan}")
READ_PATH=${READ_PATH:-/api/today-currency?code=USD}
AGENT=outage-bench-$$

wait_quiet
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
wrk -t1 -c8 -d"${SECS}s" --timeout 30s -H "Authorization: Bearer $TOKEN" -H "User-Agent: $AGENT" \
  -s "$ROOT/bench/status-count.lua" "$URL$READ_PATH" >"$WORK/wrk.txt" 2>&1 &
FLOOD_PID=$!
lines_before=$(wc -l <"$WORK/server.log")
sleep $(((SECS - OUTAGE) / 2))
as_postgres "$PG_BIN/pg_ctl" -D "$DIR/data" -m fast -w stop >/dev/null
echo "PostgreSQL stopped for ${OUTAGE}s"
sleep "$OUTAGE"
as_postgres "$PG_BIN/pg_ctl" -D "$DIR/data" -l "$DIR/server.log" -w -t 60 \
  -o "-p $PORT -k $DIR -c listen_addresses=127.0.0.1 -c max_connections=200 -c fsync=off" start >/dev/null
started=$(date +%s.%N)
until [ "$(curl -s -o /dev/null -w '%{http_code}' -H "Authorization: Bearer $TOKEN" -H "User-Agent: $AGENT-probe" "$URL$READ_PATH")" = 200 ]; do
  sleep 0.05
done
echo "answering normally $(awk -v s="$started" -v e="$(date +%s.%N)" 'BEGIN {printf "%.2f", e - s}') s after the restart"
wait "$FLOOD_PID" || true
FLOOD_PID=
# The entries kept during the outage are written now: wait until the spool
# is empty and the queue drained (at most a minute).
for _ in $(seq 1 120); do
  curl -s "$URL/metrics" | awk '/^korvel_activity_(spool_bytes|queue_depth) / {s += $2} END {exit !(s == 0)}' && break
  sleep 0.5
done
sleep 1
answered=$(awk '/ requests in / {print $1}' "$WORK/wrk.txt")
rows=$(pg_psql "$PORT" -d reruva2v -Atc "SELECT count(*) FROM mk_user_activity_log WHERE user_agent = '$AGENT'")
grep -E "answers:" "$WORK/wrk.txt" | sed 's/^/  /'
echo "answered requests: $answered, activity rows: $rows, missing: $((answered - rows))"
curl -s "$URL/metrics" | grep -E '^korvel_activity_dropped' | sed 's/^/  /' || true
echo "service log lines during the run: $(($(wc -l <"$WORK/server.log") - lines_before)), of which about the activity log: $(tail -n +"$lines_before" "$WORK/server.log" | grep -c 'auditlog' || true) (without the per-entry INSERT lines: $(tail -n +"$lines_before" "$WORK/server.log" | grep 'auditlog' | grep -vc 'auditlog INSERT' || true))"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
