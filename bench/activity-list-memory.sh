#!/usr/bin/env bash
# The service's resident memory while it answers the routes whose answers
# grow with the database. The activity list (GET /api/activity-logs without
# a limit: every entry) over ROWS entries, alone and four at once, must stay
# under LIMIT_MB above the service's idle size each, since it is streamed;
# then one answer each of the order list, its export, the statements of the
# account with the most entries and the customer list, at the demo SCALE,
# for comparison (those build their answers whole).
#
# Each figure is the highest resident size sampled every 10 ms during the
# answer, less the size just before it. The answers are read at full speed.
#
#   bench/activity-list-memory.sh [ROWS] [SCALE]   (default: 100000 1000)
#   BENCH_PG_PORT, BENCH_HTTP_PORT: private ports; BENCH_PG_READY=1 uses the
#   databases already loaded on BENCH_PG_PORT; LIMIT_MB (default 20).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ROOT/bench/lib.sh"

ROWS=${1:-100000}
SCALE=${2:-1000}
LIMIT_MB=${LIMIT_MB:-20}
PORT=${BENCH_PG_PORT:-55472}
HTTP_PORT=${BENCH_HTTP_PORT:-18082}
DIR=/tmp/korvel-bench-pg-$PORT
WORK=$(mktemp -d)

install_and_build "$ROOT"
KEEP_PG=${BENCH_PG_READY:-}
trap bench_cleanup EXIT
bench_env "$PORT" "$HTTP_PORT"
if [ -z "${BENCH_PG_READY:-}" ]; then
  pg_stop "$DIR"
  pg_start "$DIR" "$PORT"
  echo "loading demo data at scale $SCALE..."
  pg_load "$PORT" "$SCALE"
fi
CATEGORY=bench_memory
pg_psql "$PORT" -d reruva2v -q -c "DELETE FROM mk_user_activity_log WHERE action_category = '$CATEGORY'"
pg_psql "$PORT" -d reruva2v -q -c "INSERT INTO mk_user_activity_log (username, action_category, action_type,
  action_target, description, ip_address, user_agent, http_status, is_success, created_at, request_started_at,
  request_finished_at, duration_ms)
  SELECT 'bench.user' || (g % 50), '$CATEGORY', 'route_access', '/api/order/get/' || g, 'GET /api/order/get/' || g,
    '10.0.' || (g % 250) || '.' || (g % 200), 'Mozilla/5.0 (X11; Linux x86_64) bench', 200, true,
    now() - g * interval '1 second', now() - g * interval '1 second', now() - g * interval '1 second', 3
  FROM generate_series(1, $ROWS) g"
ACCOUNT=$(pg_psql "$PORT" -d varne_v3 -At -c \
  "SELECT CurrAccCode FROM dbo.trCurrAccBook GROUP BY CurrAccCode ORDER BY count(*) DESC LIMIT 1")

bench_start_server "$WORK"
TOKEN=$(bench_login "${BENCH_USER:-admin}")
URL=http://$LISTEN_ADDR
rss_kb() { awk '/VmRSS/ {print $2}' "/proc/$SERVER_PID/status"; }

# answer_mb N PATH: N answers of PATH at once; prints the highest resident
# size above the size before them (MB), then the statuses and sizes.
answer_mb() {
  local n=$1 path=$2 before peak now i pids=()
  sleep 1  # freed memory of the previous answer goes back first
  before=$(rss_kb)
  peak=$before
  for i in $(seq 1 "$n"); do
    curl -s -o /dev/null -w '%{http_code} %{size_download}\n' -H "Authorization: Bearer $TOKEN" "$URL$path" \
      >"$WORK/answer.$i" &
    pids+=($!)
  done
  while kill -0 "${pids[@]}" 2>/dev/null; do
    now=$(rss_kb)
    [ "$now" -gt "$peak" ] && peak=$now
    sleep 0.01
  done
  wait "${pids[@]}" || true
  awk -v b="$before" -v p="$peak" 'BEGIN {printf "%.1f", (p - b) / 1024}'
  printf ' MB above %.1f MB idle; answers:' "$(awk -v b="$before" 'BEGIN {print b / 1024}')"
  for i in $(seq 1 "$n"); do printf ' %s' "$(cat "$WORK/answer.$i")"; done
  echo
}

# Warm-up: the pools' sessions, the caches and the allocator's arenas.
for path in "/api/activity-logs?limit=5" "/api/orders/list" "/api/customer-list"; do
  curl -s -o /dev/null -H "Authorization: Bearer $TOKEN" "$URL$path"
done

ACTIVITY="/api/activity-logs?action_category=$CATEGORY"
echo "scale $SCALE, $ROWS activity entries, account $ACCOUNT"
one=$(answer_mb 1 "$ACTIVITY")
echo "activity list, one answer:      $one"
four=$(answer_mb 4 "$ACTIVITY")
echo "activity list, four at once:    $four"
echo "order list:                     $(answer_mb 1 /api/orders/list)"
echo "order export:                   $(answer_mb 1 /api/orders/export)"
echo "statements:                     $(answer_mb 1 "/api/statements?accountcode=${ACCOUNT// /%20}&startdate=2000-01-01&enddate=2099-12-31&parislemler=SATIS&parislemler=IADE&parislemler=TAHSILAT&parislemler=CEK&parislemler=")"
echo "customer list:                  $(answer_mb 1 /api/customer-list)"

status=0
awk -v v="${one%% *}" -v l="$LIMIT_MB" 'BEGIN {exit !(v < l)}' || { echo "FAIL: one activity list answer took ${one%% *} MB (limit $LIMIT_MB)"; status=1; }
awk -v v="${four%% *}" -v l="$((4 * LIMIT_MB))" 'BEGIN {exit !(v < l)}' || { echo "FAIL: four activity list answers took ${four%% *} MB (limit $((4 * LIMIT_MB)))"; status=1; }
exit $status
