#!/usr/bin/env bash
# PostgreSQL stopped for a while under load, and nothing lost: authorised
# reads of GET /api/today-currency (wrk, 8 connections) for SECONDS while
# the application database is stopped for OUTAGE seconds in the middle.
# Reports what the clients got, how long the service took to answer
# normally after the restart, the activity rows against the answered
# requests, the entries the service counted as lost, and how many lines
# it logged about the outage.
#
# Then the full-load case: order reads (GET /api/order/get/{id}, wrk
# -c256) while PostgreSQL is stopped for OUTAGE seconds again. It reports
# the activity rows of requests made after PostgreSQL came back against the
# requests answered then, second by second of request time (none may be
# missing), and how long the spool took to empty
# (korvel_activity_spool_bytes back to 0).
#
#   bench/outage.sh [SECONDS] [OUTAGE]   (default: 45 20)
#   FULL_LOAD=0 skips the second case, FULL_LOAD_ONLY=1 the first.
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

pg_stop_for() {
  as_postgres "$PG_BIN/pg_ctl" -D "$DIR/data" -m fast -w stop >/dev/null
  echo "PostgreSQL stopped for ${1}s"
  sleep "$1"
  as_postgres "$PG_BIN/pg_ctl" -D "$DIR/data" -l "$DIR/server.log" -w -t 60 \
    -o "-p $PORT -k $DIR -c listen_addresses=127.0.0.1 -c max_connections=200 -c fsync=off" start >/dev/null \
    || { tail -n 20 "$DIR/server.log" >&2; return 1; }
}

# Waits (at most a minute) until the spool is empty and the queue drained.
wait_written() {
  for _ in $(seq 1 120); do
    curl -s "$URL/metrics" | awk '/^korvel_activity_(spool_bytes|queue_depth) / {s += $2} END {exit !(s == 0)}' && break
    sleep 0.5
  done
}

if [ "${FULL_LOAD_ONLY:-0}" != 1 ]; then
wait_quiet
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
wrk -t1 -c8 -d"${SECS}s" --timeout 30s -H "Authorization: Bearer $TOKEN" -H "User-Agent: $AGENT" \
  -s "$ROOT/bench/status-count.lua" "$URL$READ_PATH" >"$WORK/wrk.txt" 2>&1 &
FLOOD_PID=$!
lines_before=$(wc -l <"$WORK/server.log")
sleep $(((SECS - OUTAGE) / 2))
pg_stop_for "$OUTAGE"
started=$(date +%s.%N)
until [ "$(curl -s -o /dev/null -w '%{http_code}' -H "Authorization: Bearer $TOKEN" -H "User-Agent: $AGENT-probe" "$URL$READ_PATH")" = 200 ]; do
  sleep 0.05
done
echo "answering normally $(awk -v s="$started" -v e="$(date +%s.%N)" 'BEGIN {printf "%.2f", e - s}') s after the restart"
wait "$FLOOD_PID" || true
FLOOD_PID=
# The entries kept during the outage are written now.
wait_written
sleep 1
answered=$(awk '/ requests in / {print $1}' "$WORK/wrk.txt")
rows=$(pg_psql "$PORT" -d reruva2v -Atc "SELECT count(*) FROM mk_user_activity_log WHERE user_agent = '$AGENT'")
grep -E "answers:" "$WORK/wrk.txt" | sed 's/^/  /'
echo "answered requests: $answered, activity rows: $rows, missing: $((answered - rows))"
curl -s "$URL/metrics" | grep -E '^korvel_activity_dropped' | sed 's/^/  /' || true
echo "service log lines during the run: $(($(wc -l <"$WORK/server.log") - lines_before)), of which about the activity log: $(tail -n +"$lines_before" "$WORK/server.log" | grep -c 'auditlog' || true) (without the per-entry INSERT lines: $(tail -n +"$lines_before" "$WORK/server.log" | grep 'auditlog' | grep -vc 'auditlog INSERT' || true))"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
fi

[ "${FULL_LOAD:-1}" = 1 ] || exit 0
echo
echo "full load: order reads, 256 connections, PostgreSQL stopped for ${OUTAGE}s"
ORDER_ID=$(pg_psql "$PORT" -d varne_v3 -At -c \
  "SELECT OrderHeaderID FROM dbo.trOrderHeader h WHERE EXISTS (SELECT 1 FROM dbo.trOrderLine l WHERE l.OrderHeaderID = h.OrderHeaderID) ORDER BY OrderNumber DESC LIMIT 1")
FULL_AGENT=outage-full-$$
wait_quiet
wrk -t4 -c256 -d"${SECS}s" --timeout 30s -H "Authorization: Bearer $TOKEN" -H "User-Agent: $FULL_AGENT" \
  -s "$ROOT/bench/per-second-count.lua" "$URL/api/order/get/$ORDER_ID" >"$WORK/wrk-full.txt" 2>&1 &
FLOOD_PID=$!
sleep $(((SECS - OUTAGE) / 2))
pg_stop_for "$OUTAGE"
back=$(date +%s.%N)
# Until the spool is empty, sampled five times a second.
while [ "$(curl -s "$URL/metrics" | awk '/^korvel_activity_spool_bytes / {print $2}')" != 0 ]; do
  sleep 0.2
  awk -v s="$back" -v e="$(date +%s.%N)" 'BEGIN {exit !(e - s < 300)}' || { echo "spool not empty after 300 s"; break; }
done
echo "spool empty $(awk -v s="$back" -v e="$(date +%s.%N)" 'BEGIN {printf "%.2f", e - s}') s after PostgreSQL was started again"
wait "$FLOOD_PID" || true
FLOOD_PID=
wait_written
sleep 1
grep -E "answers:" "$WORK/wrk-full.txt" | sed 's/^/  /'
# Answers and rows per second; a request answered in the second after the
# one it started in counts a second late, so the seconds are summed from
# the first whole second after the restart on.
first=$(awk -v b="$back" 'BEGIN {printf "%d", b + 1}')
awk '/^second / {print $2, $3}' "$WORK/wrk-full.txt" | sort -n >"$WORK/answered.txt"
pg_psql "$PORT" -d reruva2v -At -F ' ' -c "SELECT extract(epoch FROM date_trunc('second', request_started_at))::bigint, count(*)
  FROM mk_user_activity_log WHERE user_agent = '$FULL_AGENT' GROUP BY 1 ORDER BY 1" >"$WORK/rows.txt"
join -a1 -e 0 -o 0,1.2,2.2 "$WORK/answered.txt" "$WORK/rows.txt" | awk -v first="$first" '
  {printf "  %s answered %6d rows %6d%s\n", $1, $2, $3, ($1 >= first ? "" : "  (before or during the outage)")}
  $1 >= first {answered += $2; rows += $3}
  END {printf "after recovery: answered %d, activity rows %d, lost %d\n", answered, rows, (answered > rows ? answered - rows : 0)}'
curl -s "$URL/metrics" | grep -E '^korvel_activity_dropped' | sed 's/^/  /' || true
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
