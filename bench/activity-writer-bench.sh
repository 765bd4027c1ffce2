#!/usr/bin/env bash
# How fast the activity writer stores entries: rows per second through COPY
# (new entries) and through the JSON statement (refused bursts, the spool),
# in bursts of BURST rows on a fresh database. Includes building each row
# (its id and times), as the writer does.
#
#   bench/activity-writer-bench.sh [SECONDS] [BURST]   (default: 5 1000)
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ROOT/bench/lib.sh"
SECS=${1:-5}
BURST=${2:-1000}
PORT=${BENCH_PG_PORT:-55473}
DIR=/tmp/korvel-bench-pg-$PORT
WORK=$(mktemp -d)
install_and_build "$ROOT"
bench_fresh_pg
pg_load "$PORT" 1
wait_quiet
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
"$ROOT/build/bench/korvel-bench-activity-store" "$(app_conn "$PORT")" "$SECS" "$BURST"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
