#!/usr/bin/env bash
# An authorised read while logins flood the service: p99 latency of
# GET /api/today-currency?code=USD at 8 connections, alone and then during a
# 256-connection flood of POST /api/auth/login (wrk with
# bench/login-flood.lua), and how the logins were answered.
#
#   bench/login-flood.sh [SECONDS] [FLOOD_CONNECTIONS]
# KORVEL_SERVER=path runs another build of the service (to compare).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ROOT/bench/lib.sh"

SECS=${1:-20}
FLOOD_CONNS=${2:-256}
PORT=${BENCH_PG_PORT:-55470}
HTTP_PORT=${BENCH_HTTP_PORT:-18080}
SERVER=${KORVEL_SERVER:-$ROOT/build/korvel-server}
DIR=/tmp/korvel-bench-pg-$PORT
WORK=$(mktemp -d)

[ -n "${KORVEL_SERVER:-}" ] || install_and_build "$ROOT"

bench_fresh_pg
pg_load "$PORT" 1

bench_env "$PORT" "$HTTP_PORT"
URL=http://$LISTEN_ADDR

READER=${BENCH_USER:-zeynep.arslan}
export FLOOD_USER=${FLOOD_USER:-mehmet.kaya}
export FLOOD_PASS; FLOOD_PASS=$(bench_password "$FLOOD_USER")

bench_start_server "$WORK" "$SERVER"
TOKEN=$(bench_login "$READER")
READ_PATH=${READ_PATH:-/api/today-currency?code=USD}
code=$(curl -s -o "$WORK/read.txt" -w '%{http_code}' -H "Authorization: Bearer $TOKEN" "$URL$READ_PATH")
[ "$code" = 200 ] || { echo "$READ_PATH answers $code for $READER: $(head -c 300 "$WORK/read.txt")" >&2; exit 1; }

read_p99() {
  wrk -t1 -c8 -d"${SECS}s" --timeout 30s --latency -H "Authorization: Bearer $TOKEN" "$URL$READ_PATH" |
    awk '/^ +99%/ {p99=$2} /Requests\/sec/ {rps=$2} /Non-2xx/ {bad=$5} /Socket errors/ {err=$0}
         END {printf "p99 %s, %s req/s, non-2xx %s %s\n", p99, rps, bad+0, err}'
}

echo "read $READ_PATH as $READER, 8 connections, ${SECS}s; flood: $FLOOD_CONNS connections logging in as $FLOOD_USER"
echo "without flood: $(read_p99)"

wrk -t1 -c"$FLOOD_CONNS" -d"$((SECS + 4))s" --timeout 30s -s "$ROOT/bench/login-flood.lua" "$URL/api/auth/login" \
  >"$WORK/flood.txt" 2>&1 &
FLOOD_PID=$!
sleep 2
echo "during flood:  $(read_p99)"
wait "$FLOOD_PID" || true
FLOOD_PID=
grep -E "login answers|Requests/sec" "$WORK/flood.txt" | sed 's/^/  flood /'

# How long after the flood a read is served again.
start=$(date +%s.%N)
curl -s -o /dev/null --max-time 60 -H "Authorization: Bearer $TOKEN" "$URL$READ_PATH"
echo "first read after the flood: $(awk -v s="$start" -v e="$(date +%s.%N)" 'BEGIN {printf "%.2f s", e - s}')"
