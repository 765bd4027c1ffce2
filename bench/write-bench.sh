#!/usr/bin/env bash
# Measures POST /api/order/create (a new order of LINES lines) and
# POST /api/order/update (the same order sent back, every line updated in
# place) with wrk at each number of clients, then the same ERP statements run
# directly from C++ in one transaction per order at the same concurrency
# (bench/direct_writes.cpp), and prints orders/s of both and their ratio.
#
#   bench/write-bench.sh ["CLIENTS..."] [SECONDS] [LINES]
# Defaults: clients "1 8 32", 15 s per run, 10 lines, REPEAT=3 turns of each
# side (medians compared). Each update client updates an order of its own,
# so clients do not wait on each other's lock.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ROOT/bench/lib.sh"

CLIENTS_LIST=${1:-1 8 32}
SECS=${2:-15}
LINES=${3:-10}
REPEAT=${REPEAT:-3}
PORT=${BENCH_PG_PORT:-55471}
HTTP_PORT=${BENCH_HTTP_PORT:-18081}
DIR=/tmp/korvel-write-bench-pg-$PORT
WORK=$(mktemp -d)

install_and_build "$ROOT"

bench_fresh_pg
pg_load "$PORT" 1

bench_env "$PORT" "$HTTP_PORT"
# As a busy installation would run it: the application pool keeps a
# connection per client instead of closing and reopening them.
export POSTGRES_MAX_IDLE_CONNS=${POSTGRES_MAX_IDLE_CONNS:-32}

bench_start_server "$WORK"

USER=${BENCH_USER:-ayse.demir}
# Access tokens live 15 minutes, less than a whole benchmark: a fresh one
# for every measurement.
TOKEN=$(bench_login "$USER")

# The order the create runs post: VR25Y-GML-001 in two colours and six sizes.
python3 - "$LINES" >"$WORK/create.json" <<'PY'
import json, sys
n = int(sys.argv[1])
sizes, colors = ["XS", "S", "M", "L", "XL", "XXL"], ["BYZ", "MAV"]
lines = [{"clientKey": f"k{i}", "SortOrder": i + 1, "ItemCode": "VR25Y-GML-001", "ColorCode": colors[(i // 6) % 2],
          "ItemDim1Code": sizes[i % 6], "Qty1": i + 1, "Price": 10, "VatRate": 10} for i in range(n)]
print(json.dumps({"header": {"OrderNumber": "LOCAL-1", "CurrAccCode": "IST 1001", "Description": "write benchmark"},
                  "lines": lines}))
PY

# make_orders N NAME: stores N orders and writes, for each, the body that
# sends it back ($WORK/NAME-i.json); sets ORDER_IDS to their ids. Every run
# gets fresh orders, so no run works on rows an earlier run has churned.
make_orders() {
  local n=$1 name=$2 i answer
  ORDER_IDS=()
  for i in $(seq 1 "$n"); do
    answer=$(curl -s -X POST "http://$LISTEN_ADDR/api/order/create" -H "Authorization: Bearer $TOKEN" \
      --data-binary @"$WORK/create.json")
    ORDER_IDS+=("$(python3 - "$WORK/create.json" "$answer" "$WORK/$name-$i.json" <<'PY'
import json, sys
order = json.load(open(sys.argv[1]))
answer = json.loads(sys.argv[2])
ids = {r["clientKey"]: r["orderLineID"] for r in answer["lineResults"]}
order["header"]["OrderHeaderID"] = answer["orderID"]
for line in order["lines"]:
    line["OrderLineID"] = ids[line["clientKey"]]
json.dump(order, open(sys.argv[3], "w"))
print(answer["orderID"])
PY
)")
  done
}

cat >"$WORK/post.lua" <<'LUA'
-- One connection per wrk thread; thread n posts body file n (or the one file).
local count = 0
function setup(thread)
  count = count + 1
  thread:set("n", count)
end
function init(args)
  local path = args[1]:gsub("%%d", tostring(n))
  local f = assert(io.open(path, "rb"))
  body = f:read("*a")
  f:close()
  wrk.method = "POST"
  wrk.headers["Content-Type"] = "application/json"
end
function request()
  return wrk.format(nil, nil, nil, body)
end
LUA

# One measurement of each side; ORDER_IDS are fresh orders for an update run.
service_rate() {
  local op=$1 clients=$2 body="$WORK/create.json"
  if [ "$op" = update ]; then
    make_orders "$clients" "http$clients"
    body="$WORK/http$clients-%d.json"
  fi
  wrk -t"$clients" -c"$clients" -d"${SECS}s" -H "Authorization: Bearer $TOKEN" -s "$WORK/post.lua" \
    "http://$LISTEN_ADDR/api/order/$op" -- "$body" >"$WORK/wrk.out"
  awk '/Non-2xx/ {print $5}' "$WORK/wrk.out" >>"$WORK/non2xx"
  awk '/Requests\/sec/ {print $2}' "$WORK/wrk.out"
}
direct_rate() {
  local op=$1 clients=$2
  ORDER_IDS=()
  [ "$op" = update ] && make_orders "$clients" "direct$clients"
  "$ROOT/build/bench/korvel-bench-write-direct" "$op" "$clients" "$SECS" "$LINES" "${ORDER_IDS[@]}" \
    | sed -n 's/.*: \([0-9.]*\) orders\/s.*/\1/p'
}
median() { printf '%s\n' "$@" | sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

# The two sides take turns REPEAT times and the medians are compared, so a
# change of load on the machine does not fall on one side only.
run() {
  local op=$1 clients=$2 i services=() directs=() s d
  : >"$WORK/non2xx"
  for i in $(seq 1 "$REPEAT"); do
    TOKEN=$(bench_login "$USER")
    services+=("$(service_rate "$op" "$clients")")
    directs+=("$(direct_rate "$op" "$clients")")
  done
  s=$(median "${services[@]}")
  d=$(median "${directs[@]}")
  printf '%-7s c=%-3s service %8s orders/s   direct %8s orders/s   ratio %s   (runs: %s / %s; non-2xx: %s)\n' \
    "$op" "$clients" "$s" "$d" "$(awk -v a="$s" -v b="$d" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "?" }')" \
    "${services[*]}" "${directs[*]}" "$(awk '{n += $1} END {print n + 0}' "$WORK/non2xx")"
}

echo "$LINES lines per order, $SECS s per run, median of $REPEAT runs, user $USER"
for c in $CLIENTS_LIST; do
  run create "$c"
  run update "$c"
done
