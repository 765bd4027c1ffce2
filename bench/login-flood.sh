#!/usr/bin/env bash
# An authorised read while logins flood the service: p99 latency of
# GET /api/today-currency?code=USD (READ_PATH) at 8 connections, kept alive
# and on a new connection per request, alone and then during a flood of
# successful POST /api/auth/login from many client addresses (wrk with
# bench/login-flood.lua) at each given number of connections; the ratio of
# the p99s, how the logins were answered, and whether every answered read
# left its activity row. Run it as is and under `taskset -c 0-1` to see a
# large and a small machine.
#
#   bench/login-flood.sh [SECONDS] [FLOOD_CONNECTIONS...]   (default: 20 64 256)
# KORVEL_SERVER=path runs another build of the service (to compare).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ROOT/bench/lib.sh"

SECS=${1:-20}
shift || true
FLOODS=("$@")
[ ${#FLOODS[@]} -gt 0 ] || FLOODS=(64 256)
PORT=${BENCH_PG_PORT:-55470}
HTTP_PORT=${BENCH_HTTP_PORT:-18080}
SERVER=${KORVEL_SERVER:-$ROOT/build/korvel-server}
DIR=/tmp/korvel-bench-pg-$PORT
WORK=$(mktemp -d)

[ -n "${KORVEL_SERVER:-}" ] || install_and_build "$ROOT"

bench_fresh_pg
pg_load "$PORT" 1

bench_env "$PORT" "$HTTP_PORT"
# The flood's X-Forwarded-For names its clients.
export TRUSTED_PROXIES=127.0.0.1,::1
URL=http://$LISTEN_ADDR

READER=${BENCH_USER:-zeynep.arslan}
export FLOOD_USER=${FLOOD_USER:-mehmet.kaya}
export FLOOD_PASS; FLOOD_PASS=$(bench_password "$FLOOD_USER")

bench_start_server "$WORK" "$SERVER"
TOKEN=$(bench_login "$READER")
READ_PATH=${READ_PATH:-/api/today-currency?code=USD}
code=$(curl -s -o "$WORK/read.txt" -w '%{http_code}' -H "Authorization: Bearer $TOKEN" "$URL$READ_PATH")
[ "$code" = 200 ] || { echo "$READ_PATH answers $code for $READER: $(head -c 300 "$WORK/read.txt")" >&2; exit 1; }

# read WRK_OUTPUT_FILE: runs the reads; prints "p99_ms requests" and keeps
# wrk's summary in the file.
# Two wrk threads: with one thread serving all 8 connections the client's
# own turnaround shows up in the tail (p99 44 ms against 4.7 ms with two,
# same warm service, same second).
# A name starting with "new" reads on a new connection per request.
read_run() {
  local fresh=()
  [[ $1 == new* ]] && fresh=(-H "Connection: close")
  wrk -t2 -c8 -d"${SECS}s" --timeout 30s --latency -H "Authorization: Bearer $TOKEN" "${fresh[@]}" \
    -H "User-Agent: $1" "$URL$READ_PATH" >"$WORK/$1.txt"
  awk '/^ +99%/ {v=$2; if (v ~ /us$/) {sub(/us/,"",v); v/=1000} else if (v ~ /ms$/) {sub(/ms/,"",v)}
                 else if (v ~ /s$/) {sub(/s/,"",v); v*=1000}; p99=v}
       / requests in / {n=$1}
       END {printf "%.2f %d\n", p99, n}' "$WORK/$1.txt"
}
rows_of() {
  psql_app "SELECT count(*) FROM mk_user_activity_log WHERE user_agent = '$1'"
}
psql_app() { pg_psql "$PORT" -d reruva2v -Atc "$1"; }

echo "read $READ_PATH as $READER, 8 connections, ${SECS}s; floods: ${FLOODS[*]} connections logging in as $FLOOD_USER"
echo "nproc $(nproc), CPUs allowed $(taskset -pc $$ 2>/dev/null | awk '{print $NF}'), load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
# The first seconds of a fresh service and database (connections opened,
# caches of both filled) are not what the flood is compared with.
read_run warmup >/dev/null
wait_quiet
declare -A base_p99
for mode in kept new; do
  read -r p99 n < <(read_run "${mode}quiet")
  base_p99[$mode]=$p99
  echo "without flood, $mode connections: p99 ${p99} ms, ${n} reads"
done

for FLOOD_CONNS in "${FLOODS[@]}"; do
  wait_quiet
  wrk -t2 -c"$FLOOD_CONNS" -d"$((2 * SECS + 4))s" --timeout 30s -s "$ROOT/bench/login-flood.lua" \
    "$URL/api/auth/login" >"$WORK/flood.txt" 2>&1 &
  FLOOD_PID=$!
  sleep 2
  declare -A p99s ns
  for mode in kept new; do
    read -r p99s[$mode] ns[$mode] < <(read_run "${mode}flood$FLOOD_CONNS")
  done
  wait "$FLOOD_PID" || true
  FLOOD_PID=
  # The activity writer catches up: bursts spooled while it was slow are
  # written back within seconds.
  for _ in $(seq 1 60); do
    spooled=$(curl -s "$URL/metrics" | awk '/^korvel_activity_spool_bytes/ {print $2}')
    [ "${spooled:-0}" = 0 ] && break
    sleep 0.5
  done
  sleep 2
  for mode in kept new; do
    stored=$(rows_of "${mode}flood$FLOOD_CONNS")
    echo "flood of $FLOOD_CONNS, $mode connections: read p99 ${p99s[$mode]} ms ($(awk -v a="${p99s[$mode]}" -v b="${base_p99[$mode]}" 'BEGIN {printf "%.1f", a / b}')x), ${ns[$mode]} reads answered, ${stored} activity rows, lost $((ns[$mode] - stored))"
  done
  grep -E "login answers|Requests/sec" "$WORK/flood.txt" | sed 's/^/  flood /'
done
curl -s "$URL/metrics" | grep -E '^korvel_activity_dropped' | sed 's/^/  /' || true
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"

# How long after the flood a read is served again.
start=$(date +%s.%N)
curl -s -o /dev/null --max-time 60 -H "Authorization: Bearer $TOKEN" "$URL$READ_PATH"
echo "first read after the flood: $(awk -v s="$start" -v e="$(date +%s.%N)" 'BEGIN {printf "%.2f s", e - s}')"
