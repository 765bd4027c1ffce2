#!/usr/bin/env bash
# Installs what is missing, builds, starts throwaway databases and runs
# every test: the C++ unit and integration tests and the check that every
# ERP statement pair is complete and its T-SQL half parses.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
export REPO_ROOT=$ROOT
source "$ROOT/scripts/lib/pg.sh"
source "$ROOT/scripts/lib/build.sh"
source "$ROOT/scripts/lib/assets.sh"

install_and_build "$ROOT"
provide_fonts "$ROOT"

PORT=${TEST_PG_PORT:-55433}
DIR=/tmp/korvel-test-pg-$PORT
pg_stop "$DIR"
trap 'pg_stop "$DIR"' EXIT
pg_start "$DIR" "$PORT"
pg_load "$PORT" 1

export TEST_POSTGRES_CONN; TEST_POSTGRES_CONN=$(app_conn "$PORT")
export TEST_ERP_CONN; TEST_ERP_CONN=$(erp_conn "$PORT")
export TEST_PG_ADMIN_CONN="host=127.0.0.1 port=$PORT user=postgres dbname=postgres sslmode=disable"

status=0
(cd "$ROOT/tests/erp/tsql-parse" && { [ -d node_modules ] || npm ci --no-audit --no-fund --silent; } && node check.mjs) || status=1
(cd "$ROOT/build" && ctest --output-on-failure) || status=1
exit $status
