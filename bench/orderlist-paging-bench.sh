#!/usr/bin/env bash
# Latency of GET /api/orders/list read in pages against the whole list, on
# a scaled ERP stand-in, as the demo administrator (every market: the
# longest list): the first page (limit 50), a late page (the cursor after
# LATE_PAGES pages of 50) and the whole list, each with wrk --latency on
# CONNECTIONS connections. Prints p50 and p99 of each and fails when the
# first page's p50 is 100 ms or more: a page must cost what its rows cost,
# not what the whole list does.
#
#   bench/orderlist-paging-bench.sh [SCALE] [CONNECTIONS] [SECONDS]
# Defaults 1000 (about 100,000 orders), 1, 20. LATE_PAGES (default 20),
# LIMIT (default 50). BENCH_PG_PORT and BENCH_HTTP_PORT choose the ports;
# BENCH_PG_READY=1 uses the databases already loaded on BENCH_PG_PORT.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ROOT/bench/lib.sh"

SCALE=${1:-1000}
CONNS=${2:-1}
SECS=${3:-20}
LIMIT=${LIMIT:-50}
LATE_PAGES=${LATE_PAGES:-20}
PORT=${BENCH_PG_PORT:-55471}
HTTP_PORT=${BENCH_HTTP_PORT:-18081}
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

USER=${BENCH_USER:-admin}
bench_start_server "$WORK"
TOKEN=$(bench_login "$USER")
API="http://$LISTEN_ADDR/api/orders/list"

# The cursor of the page after the first N pages, followed as a client
# does; on a shorter list, that of its last page. Sets LATE and LATE_PAGE.
cursor_after() {
  local pages=$1 cursor="" next headers
  LATE_PAGE=1
  while [ "$LATE_PAGE" -le "$pages" ]; do
    headers=$(curl -s -D - -o /dev/null -H "Authorization: Bearer $TOKEN" \
      "$API?limit=$LIMIT${cursor:+&cursor=$cursor}")
    next=$(printf '%s' "$headers" | tr -d '\r' | sed -n 's/^[Xx]-[Nn]ext-[Cc]ursor: //p')
    [ -n "$next" ] || break
    cursor=$next
    LATE_PAGE=$((LATE_PAGE + 1))
  done
  LATE=$cursor
}

# wrk's latency distribution in milliseconds: "p50 p99".
percentiles() {
  awk '
    function ms(v) {
      if (v ~ /us$/) return substr(v, 1, length(v) - 2) / 1000
      if (v ~ /ms$/) return substr(v, 1, length(v) - 2) + 0
      if (v ~ /s$/) return substr(v, 1, length(v) - 1) * 1000
      return v
    }
    $1 == "50%" { p50 = ms($2) }
    $1 == "99%" { p99 = ms($2) }
    END { printf "%.1f %.1f\n", p50, p99 }'
}

run() {
  local name=$1 path=$2 out non2xx p
  TOKEN=$(bench_login "$USER")
  out=$(wrk -t1 -c"$CONNS" -d"${SECS}s" --latency --timeout 300s -H "Authorization: Bearer $TOKEN" "$path")
  non2xx=$(printf '%s\n' "$out" | awk '/Non-2xx/ {print $5}')
  p=$(printf '%s\n' "$out" | percentiles)
  printf '%-22s c=%-3s p50 %8s ms   p99 %8s ms   (non-2xx: %s)\n' "$name" "$CONNS" "${p% *}" "${p#* }" "${non2xx:-0}" >&2
  printf '%s\n' "${p% *}"
}

rows=$(curl -s -H "Authorization: Bearer $TOKEN" "$API" | grep -o '"OrderHeaderID"' | wc -l)
echo "scale $SCALE: $rows orders in the whole list; user $USER; $SECS s each"
cursor_after "$LATE_PAGES"
first=$(run "first page (limit $LIMIT)" "$API?limit=$LIMIT")
run "page $LATE_PAGE (limit $LIMIT)" "$API?limit=$LIMIT${LATE:+&cursor=$LATE}" >/dev/null
run "whole list" "$API" >/dev/null

if awk -v p="$first" 'BEGIN { exit !(p >= 100) }'; then
  echo "FAIL: the first page's p50 is $first ms, the target is under 100 ms"
  exit 1
fi
echo "first page p50 $first ms: under the 100 ms target"
