#!/usr/bin/env bash
# How long each page of the front-end takes from navigation to its first
# data painted, in headless Chromium over loopback against the service and
# the production build of ui/ (bench/ui-page-timing.mjs drives the browser
# and holds the list of pages). Prints p50, p90 and max per page, the
# gzipped size of the scripts index.html loads, and nproc and the load
# average before and after, since figures from a busy machine say little.
# Fails when a page's p50 is 1500 ms or more.
#
#   bench/ui-page-timing.sh [SCALE]
# Default 1000 (about 100,000 orders). BENCH_SAMPLES (default 20) samples
# per page after one warm-up; BENCH_USER (default ayse.demir, a sales user)
# and BENCH_PASSWORD (default: the demo password in sql/app/demo.sql).
# BENCH_PG_PORT and BENCH_HTTP_PORT choose the ports; BENCH_PG_READY=1 uses
# the databases already loaded on BENCH_PG_PORT.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ROOT/bench/lib.sh"
source "$ROOT/scripts/lib/ui.sh"

SCALE=${1:-1000}
PORT=${BENCH_PG_PORT:-55475}
HTTP_PORT=${BENCH_HTTP_PORT:-18085}
DIR=/tmp/korvel-bench-pg-$PORT
WORK=$(mktemp -d)
export BENCH_USER=${BENCH_USER:-ayse.demir}
export BENCH_PASSWORD=${BENCH_PASSWORD:-$(bench_password "$BENCH_USER")}
[ -n "$BENCH_PASSWORD" ] || { echo "no demo password for $BENCH_USER in sql/app/demo.sql: set BENCH_PASSWORD" >&2; exit 2; }

install_and_build "$ROOT"
# npm run build: the production bundle users get, rebuilt only when ui/
# changed since the last build.
build_ui "$ROOT"

KEEP_PG=${BENCH_PG_READY:-}
trap bench_cleanup EXIT
bench_env "$PORT" "$HTTP_PORT"
if [ -z "${BENCH_PG_READY:-}" ]; then
  pg_stop "$DIR"
  pg_start "$DIR" "$PORT"
  echo "loading demo data at scale $SCALE..."
  pg_load "$PORT" "$SCALE"
fi

# The service hosts ui/dist on its own origin, as in production: no
# development server, no cross-origin calls.
export UI_DIR=$ROOT/ui/dist
export FRONTEND_URL=http://$LISTEN_ADDR
bench_start_server "$WORK"

echo "scale $SCALE; user $BENCH_USER; nproc $(nproc); load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
status=0
BENCH_ORIGIN=http://$LISTEN_ADDR node "$ROOT/bench/ui-page-timing.mjs" || status=$?
echo "load average at end: $(cut -d' ' -f1-3 /proc/loadavg)"
exit "$status"
