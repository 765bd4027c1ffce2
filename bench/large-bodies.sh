#!/usr/bin/env bash
# Memory under large requests: eight concurrent POST /api/order/validate
# with a body of about 10 MB each (an order of ~46,000 lines, far above the
# line limit), then the service's resident memory: its peak, and 5 s later.
# A second round sends eight orders just under the line limit (checked in
# full), to show what a legitimate large order costs.
#
#   bench/large-bodies.sh
# KORVEL_SERVER=path runs another build; MALLOC settings pass through.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ROOT/bench/lib.sh"

PORT=${BENCH_PG_PORT:-55472}
HTTP_PORT=${BENCH_HTTP_PORT:-18082}
SERVER=${KORVEL_SERVER:-$ROOT/build/korvel-server}
DIR=/tmp/korvel-bench-pg-$PORT
WORK=$(mktemp -d)

[ -n "${KORVEL_SERVER:-}" ] || install_and_build "$ROOT"
bench_fresh_pg
pg_load "$PORT" 1
bench_env "$PORT" "$HTTP_PORT"
export LOG_LEVEL=info
URL=http://$LISTEN_ADDR
bench_start_server "$WORK" "$SERVER"
TOKEN=$(bench_login "${BENCH_USER:-admin}")

# body LINES FILE: an order of LINES lines of demo variants.
body() {
  python3 - "$1" >"$2" <<'PY'
import json, sys
n = int(sys.argv[1])
sizes = ["XS", "S", "M", "L", "XL", "XXL"]
lines = [{"ItemCode": "VR25Y-GML-001", "ColorCode": "BYZ", "ItemDim1Code": sizes[i % 6], "Qty1": 1 + i % 5,
          "Price": 10.5, "VatRate": 10, "LineDescription": "bench line %d" % i, "clientKey": "k%d" % i,
          "ComboKey": "VR25Y-GML-001||BYZ||%s||" % sizes[i % 6]} for i in range(n)]
print(json.dumps({"header": {"CurrAccCode": "IST 1001", "Description": "bench"}, "lines": lines}))
PY
}
rss_kb() { awk '/^VmRSS/ {print $2}' "/proc/$SERVER_PID/status"; }
peak_kb() { awk '/^VmHWM/ {print $2}' "/proc/$SERVER_PID/status"; }

round() {  # round NAME FILE
  local name=$1 file=$2 start pids=()
  start=$(date +%s.%N)
  for _ in $(seq 1 8); do
    curl -s -o /dev/null -w '%{http_code} ' -X POST -H "Authorization: Bearer $TOKEN" \
      -H 'Content-Type: application/json' --data-binary "@$file" "$URL/api/order/validate" &
    pids+=($!)
  done
  wait "${pids[@]}"  # not the service, which runs in the background too
  echo
  echo "$name: $(du -h "$file" | cut -f1) body x 8 in $(awk -v s="$start" -v e="$(date +%s.%N)" 'BEGIN {printf "%.2f", e - s}') s;" \
    "RSS peak so far $(($(peak_kb) / 1024)) MB, now $(($(rss_kb) / 1024)) MB"
  sleep 5
  echo "  5 s later: RSS $(($(rss_kb) / 1024)) MB"
}

wait_quiet
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "RSS at rest: $(($(rss_kb) / 1024)) MB"
body 46000 "$WORK/huge.json"
body 1990 "$WORK/large.json"
round "over the line limit" "$WORK/huge.json"
round "just under the line limit" "$WORK/large.json"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
