#!/usr/bin/env bash
# Our service against the Go peer in ../shared/peer-go, side by side on one
# fresh PostgreSQL with the demo data: builds the peer, starts both with the
# same secret and pools, runs the peer's compare.sh (order/get,
# customer-list and login at several concurrencies, the order of the two
# flipped every repetition) and prints its analyze.sh summary.
#
#   bench/peer-compare.sh [REPS] [SECONDS]      (default: 3 15)
# CASES="order:8 customers:64 …" narrows the cases; KORVEL_SERVER=path runs
# another build of ours. Run it on a quiet machine.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ROOT/bench/lib.sh"

REPS=${1:-3}
SECS=${2:-15}
PEER=${PEER_DIR:-$ROOT/../shared/peer-go}
PORT=${BENCH_PG_PORT:-55472}
HTTP_PORT=${BENCH_HTTP_PORT:-18103}
PEER_PORT=${PEER_HTTP_PORT:-18113}
SERVER=${KORVEL_SERVER:-$ROOT/build/korvel-server}
DIR=/tmp/korvel-bench-pg-$PORT
WORK=$(mktemp -d)
chmod 755 "$WORK"

[ -d "$PEER" ] || { echo "no Go peer at $PEER (set PEER_DIR)" >&2; exit 1; }
[ -n "${KORVEL_SERVER:-}" ] || install_and_build "$ROOT"
if ! command -v go >/dev/null || [ ! -d /usr/share/gocode/src/github.com/lib/pq ]; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y golang-go golang-github-lib-pq-dev golang-golang-x-crypto-dev >/dev/null
fi
(cd "$ROOT" && GOPATH=/usr/share/gocode GO111MODULE=off GOCACHE=/tmp/gocache go build -o "$WORK/peer-go" "$(realpath --relative-to="$ROOT" "$PEER")")

bench_fresh_pg
pg_load "$PORT" 1
bench_env "$PORT" "$HTTP_PORT"
# Both services: the same pools (30 open, 30 idle).
export POSTGRES_MAX_OPEN_CONNS=30 POSTGRES_MAX_IDLE_CONNS=30
bench_start_server "$WORK" "$SERVER"  # registers the routes the peer reads

# The peer runs the ERP statements as they stood before our order-lines read
# lost its product-group join (we now take those groups from a cache), so it
# does per request the work the read was specified with.
PEER_SQL_REV=${PEER_SQL_REV:-187a652}
mkdir -p "$WORK/peer-sql"
git -C "$ROOT" archive "$PEER_SQL_REV" sql/erp | tar -x -C "$WORK/peer-sql"
(cd "$ROOT" && ERP_SQL_DIR=$WORK/peer-sql/sql/erp LISTEN_ADDR=127.0.0.1:$PEER_PORT exec "$WORK/peer-go" \
  >"$WORK/peer.out" 2>"$WORK/peer.err") &
PEER_PID=$!
FLOOD_PID=$PEER_PID  # stopped by bench_cleanup
for _ in $(seq 1 100); do
  curl -s -o /dev/null --max-time 2 "http://127.0.0.1:$PEER_PORT/" && break
  sleep 0.1
done

export BENCH_USER=${BENCH_USER:-ayse.demir}
export BENCH_PASS; BENCH_PASS=$(bench_password "$BENCH_USER")
wait_quiet
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
# Named before the call: its own WORK= below would change what $WORK means.
RESULTS=$WORK/results.txt RUN_DIR=$WORK/run
CPP_ADDR=$LISTEN_ADDR CPP_PID=$SERVER_PID GO_ADDR=127.0.0.1:$PEER_PORT GO_PID=$PEER_PID \
  PG_DATA=$DIR/data PG_PORT=$PORT WORK=$RUN_DIR OUT=$RESULTS \
  bash "$PEER/compare.sh" "$REPS" "$SECS"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
bash "$PEER/analyze.sh" "$RESULTS"
cp "$RESULTS" "${RESULTS_OUT:-/tmp/peer-compare-results.txt}"
